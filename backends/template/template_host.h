#pragma once
// The host a new platform copies: a phone's native shell, a console, another
// windowing library. Copy this folder to backends/<platform>/, rename the
// namespace, and replace the body of each function marked PORT with the
// platform's own call; nothing else of the game or the engine needs to
// change (engine/host.h says what the session does with each).
//
// As it stands every PORT function does the simplest thing that needs no
// platform at all, so the template builds and runs everywhere and a test
// plays a level through it (tests/integration/template_host_test.cpp):
//   clock      a clock that moves 1/60 s a displayed frame;
//   input      none (a port polls its touch and key events here);
//   screen     a 540x960 surface;
//   drawing    counts the frames it is given;
//   storage    prefs.json and events.jsonl in the data folder given;
//   sound      none (a port returns its Engine::AudioOutput);
//   opener     logs the address (a port hands it to the system's browser,
//              as one argument, never through a shell);
//   haptics    none (a port pulses the vibrator);
//   log, trace log lines on stderr, no trace (a port sends both to the
//              platform's console).
#include <string>

#include "engine/host.h"

namespace TemplateBackend {

class TemplateHost : public Engine::Host {
public:
    explicit TemplateHost(std::string dataDir) : _dataDir(std::move(dataDir)) {}

    // --- what the session asks of the host (engine/host.h) ---
    // PORT: the log and trace sinks, the address opener, haptic pulses.
    Engine::HostServices Services() override;
    // PORT: where the platform keeps an app's files.
    bool Storage(Engine::StoragePlaces& places, std::string& error) override;
    // PORT: the platform's sound output; null plays nothing.
    Engine::AudioOutput* OpenAudio(Engine::SoundMaking& making) override;
    // PORT: draw the world (a port with OpenGL ES links backends/render and
    // calls GlRender::Renderer::Render and Present here).
    void Present(Engine::World& world, int width, int height) override;

    // --- what the host's loop asks of the platform (Run below) ---
    // PORT: a steady clock in seconds.
    virtual double Now();
    // PORT: the platform's events since the last frame, handed to the
    // session: touches as Session::PointerDown/Move/Up in surface pixels from
    // the top-left, keys as Session::Key, the app sent to the background or
    // back as Session::Leave/Return.
    virtual void PollEvents(Engine::Session& session) {}
    // PORT: the drawing surface in real pixels.
    virtual void SurfaceSize(int& width, int& height);
    // PORT: whether the platform asks the app to end.
    virtual bool Closing() { return false; }

    long FramesPresented() const { return _presented; }

private:
    std::string _dataDir;
    long _presented = 0;
};

// The host's loop: starts the game on the host, then frames until the
// platform closes the app or the session stops (its step limit, for one).
// 0 when it ran; 1 when the game could not start (the reason logged).
int Run(TemplateHost& host, const Engine::StartOptions& options, long stepLimit = -1);

}  // namespace TemplateBackend
