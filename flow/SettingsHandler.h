#pragma once
// The settings panel: opens and closes it (also on a release outside the user
// interface), switches the stored haptics, sound and ghost settings and shows their
// state, and opens the privacy policy. Its public operations are bound to
// buttons. While the panel is open the game's time is held
// (Platform::Time::SetHeld): nothing of the level moves behind it; closed in
// play, the level goes on after a count of "3", "2", "1" (kCountInFrames,
// still held), so that the player's finger is back first.
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Template::Scripts::Utils::SettingsTemplate {

class SettingsHandler : public Platform::Component {
public:
    // Preferences key of the haptics setting; a stored 1 means switched off.
    static constexpr const char* HapticId = "Haptic";

    // True unless the stored setting is exactly 1; read anew on every call.
    static bool IsHaptic();
    // Stores 0 for true and 1 for false.
    static void IsHaptic(bool value);

    // Preferences key of the sound setting, kept like the haptics one: a
    // stored 1 means switched off, anything else (nothing stored) on.
    static constexpr const char* SoundId = "Sound";
    static bool IsSound();
    // Stores the setting and mutes or unmutes the audio to match.
    static void IsSound(bool value);

    // Preferences key of the ghost of one's best run, kept like the others:
    // a stored 1 means switched off.
    static constexpr const char* GhostId = "Ghost";
    static bool IsGhost();
    static void IsGhost(bool value);

    // Only http and https addresses with a host, without credentials and free
    // of blanks and control characters, are handed to the browser.
    static bool IsWebAddress(std::string_view url);

    void Awake() override;
    void LateUpdate() override;

    // Toggles the panel.
    void OpenView();
    void OnEnableHaptic();
    void OnDisableHaptic();
    void OnEnableSound();
    void OnDisableSound();
    void OnEnableGhost();
    void OnDisableGhost();
    // Opens _url in the system browser, or refuses it with a warning.
    void OpenPrivacyPolicy();

    static void Describe(Platform::ClassBuilder<SettingsHandler>& c);

    // Frames of the count after the panel closes in play (a second).
    static constexpr int kCountInFrames = 60;
    int CountingIn() const { return _countLeft; }

private:
    void StopCountIn();

    void CloseView();
    void UpdateView();

    std::string _url;
    Platform::Ref<Platform::GameObject> _view;
    Platform::Ref<Platform::GameObject> _hapticOn;
    Platform::Ref<Platform::GameObject> _hapticOff;
    // The sound switch's two looks, as _hapticOn and _hapticOff: _soundOn is
    // shown while sound is off (it switches it on). Optional, so a panel
    // without a sound switch still works.
    Platform::Ref<Platform::GameObject> _soundOn;
    Platform::Ref<Platform::GameObject> _soundOff;
    // The ghost switch's two looks, the same way round; optional too.
    Platform::Ref<Platform::GameObject> _ghostOn;
    Platform::Ref<Platform::GameObject> _ghostOff;
    // The count's view and its text; optional: without them the level goes
    // on as soon as the panel closes.
    Platform::Ref<Platform::GameObject> _countIn;
    Platform::Ref<Platform::Text> _countInText;
    int _countLeft = 0;
    bool _isOpen = false;
};

}  // namespace Template::Scripts::Utils::SettingsTemplate
