/*
 * Runs a game session on a host that needs no platform: Run sizes the surface, starts the session,
 * then repeats events, surface size and frame until either side ends it. Present and Now share the
 * frame count, so time stands still unless frames are presented.
 */
#include "backends/template/template_host.h"

#include <filesystem>
#include <system_error>

#include "platform/log.h"

namespace TemplateBackend {

Engine::HostServices TemplateHost::Services() {
    // Empty sinks keep the engine's own: log lines on stderr, no trace, a
    // pulse only counted. The opener is spelt out, as a port replaces it.
    Engine::HostServices services;
    services.openUrl = [](std::string_view url) { return Engine::RecordUrl(url); };
    return services;
}

bool TemplateHost::Storage(Engine::StoragePlaces& places, std::string& error) {
    std::error_code ec;
    // Missing parent folders are made too, and a folder already there leaves ec clear, so later
    // runs pass.
    std::filesystem::create_directories(_dataDir, ec);
    if (ec) {
        error = "cannot create the data folder \"" + _dataDir + "\": " + ec.message();
        return false;
    }
    places.preferences = _dataDir + "/prefs.json";
    places.eventLog = _dataDir + "/events.jsonl";
    return true;
}

Engine::AudioOutput* TemplateHost::OpenAudio(Engine::SoundMaking& making) { return nullptr; }

void TemplateHost::Present(Engine::World& world, int width, int height) { ++_presented; }

// 90 presented frames read as 1.5 s, however long they really took.
double TemplateHost::Now() { return static_cast<double>(_presented) / 60.0; }

void TemplateHost::SurfaceSize(int& width, int& height) {
    width = 540;
    height = 960;
}

int Run(TemplateHost& host, const Engine::StartOptions& options, long stepLimit) {
    Engine::Session session(host);
    int width = 0, height = 0;
    host.SurfaceSize(width, height);
    session.SetSurface(width, height);
    std::string error;
    if (!session.Start(options, error)) {
        Platform::Log::Error("the game cannot start: " + error);
        return 1;
    }
    session.SetStepLimit(stepLimit);
    session.Play(0);
    // Tested between passes: a close noticed in PollEvents still gets that pass's frame.
    while (session.Running() && !host.Closing()) {
        host.PollEvents(session);
        // Asked again each pass, so a resized surface reaches the session before its frame.
        host.SurfaceSize(width, height);
        session.SetSurface(width, height);
        session.Frame(host.Now());
    }
    session.Shutdown();
    return 0;
}

}  // namespace TemplateBackend
