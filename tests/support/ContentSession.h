#pragma once
// One run of the game in-process, started as the runner starts it: a data
// folder for the preferences file and the event log, a seeded random source,
// a content folder, scripted input and the trace collected as JSON lines.
// What the trace does not carry, such as the texts of the screens or where an
// object stands, can then be read off the objects between frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/registration.h"
#include "backends/headless/headless.h"
#include "engine/content_loader.h"
#include "engine/host.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/trace.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "tests/support/GameStart.h"

namespace TestSupport {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The host of a test: the trace and the log collected, the preferences and
// the event log in a data folder of the test's own.
class TestHost final : public Headless::NullHost {
public:
    explicit TestHost(std::filesystem::path data) : _data(std::move(data)) {}
    Engine::HostServices Services() override {
        Engine::HostServices services;
        services.trace = [this](std::string_view line) { trace.push_back(nlohmann::json::parse(line)); };
        services.log = [this](Platform::LogLevel level, std::string_view text) {
            if (level == Platform::LogLevel::Info)
                infos.push_back(std::string(text));
            else
                logged.push_back(std::string(Engine::LogLevelName(level)) + ": " + std::string(text));
        };
        return services;
    }
    bool Storage(Engine::StoragePlaces& places, std::string&) override {
        places.preferences = (_data / "prefs.json").string();
        places.eventLog = (_data / "events.jsonl").string();
        return true;
    }
    Engine::AudioOutput* OpenAudio(Engine::SoundMaking&) override { return audio; }
    std::string ReplayFolder() override { return replays; }

    // The sound output the host lends, if any (not owned).
    Engine::AudioOutput* audio = nullptr;
    // Where recordings and tracks are kept; none by default.
    std::string replays;
    std::vector<nlohmann::json> trace;
    std::vector<std::string> logged;  // warnings and errors, with their level
    std::vector<std::string> infos;   // information lines

private:
    std::filesystem::path _data;
};

// One run of the game, started as every host starts it (Engine::Session) on
// a test host, with an input script played into its steps.
class ContentSession {
public:
    // Loads build index `scene` of the content at the first step; the sounds
    // play on `audio` when one is given.
    ContentSession(const std::filesystem::path& data, std::uint64_t seed, const std::string& input, int scene = 0,
                   const std::string& contentDir = TP_CONTENT_DIR, Engine::AudioOutput* audio = nullptr)
        : _host(data), trace(_host.trace), logged(_host.logged), infos(_host.infos) {
        _host.audio = audio;
        Headless::InputScript script = Headless::InputScript::Parse(input, "session input");
        EXPECT_TRUE(script.Ok()) << (script.Errors().empty() ? "" : script.Errors()[0]);
        _player = Headless::ScriptPlayer(std::move(script), _session);
        _player.Play(_session);
        Engine::StartOptions options = TestSupport::GameStart(seed, contentDir);
        std::string error;
        EXPECT_TRUE(_session.Start(options, error)) << error;
        _session.Play(scene);
    }
    ContentSession(const ContentSession&) = delete;
    ContentSession& operator=(const ContentSession&) = delete;

    // Steps until the condition holds, at most limit frames.
    bool StepUntil(const std::function<bool()>& condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            _session.Advance(1);
        }
        return condition();
    }
    void Frames(int n) { _session.Advance(n); }
    // Steps until the run's clock (unscaled, as the input file counts it)
    // reaches the given second.
    void Until(double seconds) {
        while (_session.Elapsed() + 1e-9 < seconds) _session.Advance(1);
    }
    int Scene() const { return Platform::Scenes::ActiveIndex(); }
    Engine::World& GetWorld() { return _session.GetWorld(); }
    Engine::Session& GetSession() { return _session; }
    TestHost& Host() { return _host; }
    int ContentErrors() { return _session.GetWorld().ErrorCount(); }
    int InputErrors() const { return _player.InputErrorCount(); }

private:
    TestHost _host;
    Headless::ScriptPlayer _player;
    Engine::Session _session{_host};

public:
    std::vector<nlohmann::json>& trace;
    std::vector<std::string>& logged;  // warnings and errors, with their level
    std::vector<std::string>& infos;   // information lines
};

}  // namespace TestSupport
