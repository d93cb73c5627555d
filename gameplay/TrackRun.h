#pragma once
// How far the level's tube has run towards its finish line, for what shows
// the run: the tube and the line are found in the level once, by the tube's
// component and the finish line's tag, and the tube's start is remembered.
#include "gameplay/PasteAnimation.h"
#include "platform/scene.h"

namespace Project::Scripts::Feedback {

class TrackRun {
public:
    // Looks the tube and the finish line up; `owner` is named when either
    // is missing at use.
    void Find(const Platform::Object* owner);
    // 0 at the start to 1 at the finish line, clamped; the references throw
    // the missing-reference error when the level has no tube or no line.
    float Share() const;
    ToothPaste::PasteAnimation& Tube() const { return *_tube; }

    // The share of the way from startZ to finishZ at tubeZ, clamped; 0 when
    // the line is not in front of the start.
    static float Share(float startZ, float finishZ, float tubeZ);

private:
    Platform::Ref<ToothPaste::PasteAnimation> _tube;
    Platform::Ref<Platform::GameObject> _finish;
    float _startZ = 0;
};

}  // namespace Project::Scripts::Feedback
