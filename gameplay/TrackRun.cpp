/*
 * Measures the run along z alone: Find caches both objects and the tube's z at that moment, so it
 * has to run before the tube moves, and Share turns the present positions into a fraction of the
 * way.
 */
#include "gameplay/TrackRun.h"

#include <algorithm>

namespace Project::Scripts::Feedback {

void TrackRun::Find(const Platform::Object* owner) {
    _tube.Reset(Platform::Scenes::FindFirstActive<ToothPaste::PasteAnimation>());
    _tube.SetFieldName("the level's tube (PasteAnimation)", owner);
    _finish.Reset(Platform::Scenes::FindWithTag(ToothPaste::PasteAnimation::FinishTag));
    _finish.SetFieldName("the level's finish line (tag FinishLevel)", owner);
    if (_tube) _startZ = _tube->GetTransform().Position().z;
}

float TrackRun::Share() const {
    return Share(_startZ, _finish->GetTransform().Position().z, _tube->GetTransform().Position().z);
}

float TrackRun::Share(float startZ, float finishZ, float tubeZ) {
    float length = finishZ - startZ;
    // The negated test also turns away a NaN length, which would pass a plain length <= 0 check
    // and reach the division.
    if (!(length > 0)) return 0;
    return std::clamp((tubeZ - startZ) / length, 0.0f, 1.0f);
}

}  // namespace Project::Scripts::Feedback
