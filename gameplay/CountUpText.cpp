/*
 * Watches the text on its own object for a number that it did not write itself. LateUpdate takes a
 * larger one as the new target and overwrites it with eased steps from the number last shown.
 * _shown holds that last number, which is how its own output is told from someone else's.
 */
#include "gameplay/CountUpText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/time.h"

namespace Project::Scripts::Feedback {

void CountUpText::Describe(Platform::ClassBuilder<CountUpText>& c) { c.Field<&CountUpText::seconds>("seconds"); }

bool CountUpText::Read(const Platform::Text& text, std::int32_t& number) {
    const std::string& s = text.GetText();
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), number);
    // The whole text must be a number: "12" passes, "12 coins" does not.
    return error == std::errc() && end == s.data() + s.size() && !s.empty();
}

void CountUpText::Start() {
    _text = GetGameObject().GetComponent<Platform::Text>();
    if (_text) Read(*_text, _shown);
    _target = _shown;
}

void CountUpText::LateUpdate() {
    if (!_text) return;
    std::int32_t written = 0;
    // Someone wrote a number other than the one shown: count up to it from
    // there (a smaller one is shown as it is).
    if (Read(*_text, written) && written != _shown && written != _target) {
        if (written > _shown) {
            _from = _shown;
            _target = written;
            _time = 0;
        } else {
            _shown = _target = written;
            _time = -1;
        }
    }
    if (_time < 0) return;
    _time += Platform::Time::DeltaTime();
    float p = seconds > 0 ? std::min(1.0f, _time / seconds) : 1;
    // Fast at first, then slowing: half way through, eased is 0.75, so a count from 100 to 200
    // shows 175.
    float eased = 1 - (1 - p) * (1 - p);
    _shown = _from + static_cast<std::int32_t>(std::lround(static_cast<double>(_target - _from) * eased));
    if (p >= 1) {
        _shown = _target;
        _time = -1;
    }
    _text->SetNumber(_shown);
}

}  // namespace Project::Scripts::Feedback
