#pragma once
// A number label that counts up to whatever number is written into it, from
// the one it showed before, so that a total growing by steps (the lottery's,
// pick by pick) is seen adding up and never seen going back. A smaller
// number written into it shows at once.
#include <cstdint>

#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Project::Scripts::Feedback {

class CountUpText : public Platform::Component {
public:
    void Start() override;
    void LateUpdate() override;

    // How long each count up takes, in seconds of game time.
    float seconds = 0.45f;

    static void Describe(Platform::ClassBuilder<CountUpText>& c);

private:
    // The label's number, if it holds one (digits, an optional minus sign).
    static bool Read(const Platform::Text& text, std::int32_t& number);

    Platform::Text* _text = nullptr;
    std::int32_t _shown = 0, _from = 0, _target = 0;
    float _time = -1;
};

}  // namespace Project::Scripts::Feedback
