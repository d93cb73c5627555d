#pragma once
// Sound in the page: the OpenAL backend (backends/openal) over emscripten's
// OpenAL, which plays through a Web Audio AudioContext.
//
// Browsers start that context suspended until the player touches the page:
// the first tap, click or key resumes it (and effects asked for before are
// dropped rather than heard in a burst later; the music starts then). While
// the session is paused (the page hidden or left, web_input.cpp) the context
// is suspended and the game's audio muted; resuming the game resumes both.
//
// Module.tpAudio() tells the page's test {state, plays}: the context's state
// and the effects handed to OpenAL so far.
namespace WebBackend {

// Opens the audio and hands it the content's sounds; without Web Audio the
// game plays silently. Call it once the content is set.
void StartAudio();

}  // namespace WebBackend
