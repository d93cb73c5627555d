#include "flow/SettingsHandler.h"

#include <cstdio>

#include "flow/UiHelper.h"
#include "platform/audio.h"
#include "platform/browser.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/time.h"

namespace Template::Scripts::Utils::SettingsTemplate {

namespace {

// Only the first argument is folded, so the second must already be lower case. Folding covers
// ASCII letters alone and does not depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view lowerCase) {
    if (a.size() != lowerCase.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerCase[i]) return false;
    }
    return true;
}

// The address in quotes with control characters escaped, so that a refused
// address stays on one log line and shows what it really held.
std::string Printable(std::string_view text) {
    std::string out = "\"";
    // Where char is signed, bytes from 0x80 up would count as below 0x20 and be escaped; unsigned,
    // they are copied through and UTF-8 text stays readable.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            // An escape takes four characters plus the terminator; a line feed becomes \x0a.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

void SettingsHandler::Describe(Platform::ClassBuilder<SettingsHandler>& c) {
    c.Field<&SettingsHandler::_url>("_url");
    c.Field<&SettingsHandler::_view>("_view");
    c.Field<&SettingsHandler::_hapticOn>("_hapticOn");
    c.Field<&SettingsHandler::_hapticOff>("_hapticOff");
    c.Field<&SettingsHandler::_soundOn>("_soundOn");
    c.Field<&SettingsHandler::_soundOff>("_soundOff");
    c.Field<&SettingsHandler::_ghostOn>("_ghostOn");
    c.Field<&SettingsHandler::_ghostOff>("_ghostOff");
    c.Field<&SettingsHandler::_countIn>("_countIn");
    c.Field<&SettingsHandler::_countInText>("_countInText");
}

bool SettingsHandler::IsHaptic() { return Platform::Preferences::GetInt(HapticId, 0) != 1; }

void SettingsHandler::IsHaptic(bool value) { Platform::Preferences::SetInt(HapticId, value ? 0 : 1); }

bool SettingsHandler::IsSound() { return Platform::Preferences::GetInt(SoundId, 0) != 1; }

void SettingsHandler::IsSound(bool value) {
    Platform::Preferences::SetInt(SoundId, value ? 0 : 1);
    Platform::Audio::SetMuted(!value);
}

bool SettingsHandler::IsWebAddress(std::string_view url) {
    // A well-formed address carries its blanks percent-encoded; a raw blank or
    // control character is a sign of a tampered or broken value.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return false;
    std::string_view scheme = url.substr(0, schemeEnd);
    if (!EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https")) return false;
    std::string_view rest = url.substr(schemeEnd + 3);
    // The authority ends at the first slash, question mark or hash; without one, the search gives
    // npos and substr keeps the whole rest.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Credentials ("https://trusted.example@elsewhere") only disguise where an
    // address leads; a privacy policy never needs them.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host;
    // A bracketed host may hold colons itself, so it is cut at the closing bracket: "[a:b]:80"
    // gives "a:b", where the first colon would leave "[a".
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    // A port alone is not enough: ":80" leaves an empty host and is refused.
    return !host.empty();
}

bool SettingsHandler::IsGhost() { return Platform::Preferences::GetInt(GhostId, 0) != 1; }

void SettingsHandler::IsGhost(bool value) { Platform::Preferences::SetInt(GhostId, value ? 0 : 1); }

void SettingsHandler::Awake() {
    // The stored setting holds from the first frame of every scene, before
    // anything asks for a sound.
    Platform::Audio::SetMuted(!IsSound());
    // Closing here makes the panel and _isOpen agree, however the panel was authored.
    CloseView();
    UpdateView();
}

void SettingsHandler::LateUpdate() {
    if (_isOpen && Platform::Input::PointerUp()) {
        if (!UiHelper::IsOnUi()) CloseView();
        UpdateView();
    }
    if (_countLeft > 0) {
        // Counted in frames: the game's time stands still meanwhile. The
        // frame that closed the panel shows the first beat.
        if (--_countLeft == 0) {
            StopCountIn();
            Platform::Time::SetHeld(false);
        } else if (Platform::Text* text = _countInText.Get()) {
            static constexpr const char* kBeats[] = {"1", "2", "3"};
            text->SetText(kBeats[(_countLeft - 1) * 3 / kCountInFrames]);
        }
    }
}

void SettingsHandler::OpenView() {
    if (_isOpen) {
        CloseView();
        return;
    }
    StopCountIn();
    _view->SetActive(true);
    _isOpen = true;
    // The panel covers the play: the level holds behind it as it does when
    // the player leaves the page, and goes on where it was once it closes.
    Platform::Time::SetHeld(true);
}

void SettingsHandler::CloseView() {
    _view->SetActive(false);
    bool wasOpen = _isOpen;
    _isOpen = false;
    // In play (before the first tap the time scale is 0 and nothing moves),
    // the count holds the level a moment longer.
    Platform::GameObject* count = _countIn.Get();
    if (wasOpen && count && Platform::Time::TimeScale() > 0) {
        _countLeft = kCountInFrames;
        count->SetActive(true);
        return;
    }
    Platform::Time::SetHeld(false);
}

void SettingsHandler::StopCountIn() {
    _countLeft = 0;
    if (Platform::GameObject* count = _countIn.Get()) count->SetActive(false);
}

void SettingsHandler::OnEnableHaptic() {
    IsHaptic(true);
    UpdateView();
}

void SettingsHandler::OnDisableHaptic() {
    IsHaptic(false);
    UpdateView();
}

void SettingsHandler::OnEnableSound() {
    IsSound(true);
    UpdateView();
}

void SettingsHandler::OnDisableSound() {
    IsSound(false);
    UpdateView();
}

void SettingsHandler::OnEnableGhost() {
    IsGhost(true);
    UpdateView();
}

void SettingsHandler::OnDisableGhost() {
    IsGhost(false);
    UpdateView();
}

void SettingsHandler::UpdateView() {
    bool on = IsHaptic();
    _hapticOn->SetActive(!on);
    _hapticOff->SetActive(on);
    bool sound = IsSound();
    if (Platform::GameObject* soundOn = _soundOn.Get()) soundOn->SetActive(!sound);
    if (Platform::GameObject* soundOff = _soundOff.Get()) soundOff->SetActive(sound);
    bool ghost = IsGhost();
    if (Platform::GameObject* ghostOn = _ghostOn.Get()) ghostOn->SetActive(!ghost);
    if (Platform::GameObject* ghostOff = _ghostOff.Get()) ghostOff->SetActive(ghost);
}

void SettingsHandler::OpenPrivacyPolicy() {
    if (!IsWebAddress(_url)) {
        Platform::Log::Warning("Privacy policy address refused: " + Printable(_url) +
                               " (only http and https addresses with a host are opened)");
        return;
    }
    if (!Platform::Browser::OpenUrl(_url))
        Platform::Log::Warning("The system browser could not open the privacy policy address " + Printable(_url));
}

}  // namespace Template::Scripts::Utils::SettingsTemplate
