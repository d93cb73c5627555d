#pragma once
// A counting text from start to end in steps, bound to a text widget. Its
// step does nothing yet; nothing in the game creates one.
#include <cstdint>
#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace Template::Scripts::Utils::Animation {

class CounterAnimationWithStep {
public:
    CounterAnimationWithStep(std::int32_t start, std::int32_t end, std::int32_t step, Platform::Text& text);

    void UpdateStep();

private:
    [[maybe_unused]] std::int32_t _start;
    [[maybe_unused]] std::int32_t _end;
    [[maybe_unused]] std::int32_t _time;  // the step
    Platform::Ref<Platform::Text> _text;
    // Reused for every text the counter writes.
    std::string _builder;
};

}  // namespace Template::Scripts::Utils::Animation
