/*
 * Gates each sound effect on the stored sound setting before it reaches the platform's audio,
 * while music is started regardless and only muted, so it can become audible once sound is
 * switched on.
 */
#include "flow/SoundHandler.h"

#include "flow/SettingsHandler.h"
#include "platform/audio.h"
#include "platform/random.h"

using Template::Scripts::Utils::SettingsTemplate::SettingsHandler;

void SoundHandler::Play(std::string_view name, float volume, float variation) {
    if (!SettingsHandler::IsSound()) return;
    // The default variation of 0.05 draws a pitch from 0.95 to 1.05; zero or less draws nothing
    // from the sequence.
    float pitch = variation > 0 ? Platform::Random::Cosmetic::Range(1 - variation, 1 + variation) : 1.0f;
    Platform::Audio::Play(name, volume, pitch);
}

void SoundHandler::PlayAt(std::string_view name, float volume, float pitch) {
    if (!SettingsHandler::IsSound()) return;
    Platform::Audio::Play(name, volume, pitch);
}

void SoundHandler::PlayMusic(std::string_view name, float volume) {
    // A scene without the settings panel still follows the stored setting.
    Platform::Audio::SetMuted(!SettingsHandler::IsSound());
    Platform::Audio::PlayMusic(name, volume);
}

void SoundHandler::StopMusic() { Platform::Audio::StopMusic(); }
