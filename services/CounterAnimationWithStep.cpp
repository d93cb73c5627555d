/*
 * The constructor only records its arguments, keeping step in _time, and leaves the widget's
 * current text as it is.
 */
#include "services/CounterAnimationWithStep.h"

namespace Template::Scripts::Utils::Animation {

CounterAnimationWithStep::CounterAnimationWithStep(std::int32_t start, std::int32_t end, std::int32_t step,
                                                   Platform::Text& text)
    : _start(start), _end(end), _time(step), _text(&text) {}

void CounterAnimationWithStep::UpdateStep() {}

}  // namespace Template::Scripts::Utils::Animation
