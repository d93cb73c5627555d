#pragma once
// Sound effects and music. A sound is named by its content file: "clean" is
// sounds/clean.json under the content folder. Requests never block the frame:
// sounds are made when the content loads and mixed on the audio library's
// own thread.
#include <string_view>

namespace Platform::Audio {

// Plays the sound once. volume (0 to 1) scales the sound's own; pitch
// multiplies its frequency and speed (1 as authored, 2 an octave up). False
// when it does not play: no such sound, muted, or as many of it already
// playing as the sound allows (its "maxVoices").
bool Play(std::string_view name, float volume = 1, float pitch = 1);

// Loops the sound as the music, replacing the music that plays; asking for the
// music that already plays changes only its volume.
void PlayMusic(std::string_view name, float volume = 1);
void StopMusic();
// Stops every sound, the music included.
void StopAll();

// Master mute: while muted nothing is heard and effects asked for are dropped;
// the music keeps its place and is heard again when unmuted.
void SetMuted(bool muted);
bool Muted();

}  // namespace Platform::Audio
