#pragma once
// Sound in the page: the engine's audio output (engine/audio.h) straight on
// Web Audio, an AudioContext with an AudioBuffer per sound.
//
// The page draws first: once the first level is on the screen the sounds'
// definitions are read and the output is made and handed to the session
// (Session::SetAudioOutput), and the sounds are made a slice each frame after
// that, shortest first (a sound played before its turn is made for that
// play; the music starts once made).
//
// Browsers start the context suspended until the player touches the page:
// the first tap, click or key resumes it (and effects asked for before are
// dropped rather than heard in a burst later; the music starts then). While
// the session is paused (the page hidden or left, web_input.cpp) the context
// is suspended and the game's audio muted; resuming the game resumes both.
//
// Module.tpAudio() tells the page's test {state, plays, sounds, music}: the
// context's state ("none" before it is made), the effects started in Web
// Audio so far, the sounds uploaded, whether the music plays.
#include "engine/host.h"

namespace WebBackend {

// Listens for the touch that unlocks the audio; at start-up, before the
// first frame.
void InstallAudio();

// Once a frame from the first level's on: reads the sounds, opens the audio
// and hands it to the session, then makes the sounds a slice a frame. Without Web Audio the game plays
// silently.
void AudioFrame(Engine::Session& session);

}  // namespace WebBackend
