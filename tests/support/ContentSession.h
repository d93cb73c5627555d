#pragma once
// One run of the game in-process, set up as the runner sets it up: a data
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
#include "engine/social_sdk.h"
#include "engine/trace.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace TestSupport {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ContentSession {
public:
    // Loads build index `scene` of the content at the first frame.
    ContentSession(const std::filesystem::path& data, std::uint64_t seed, const std::string& input, int scene = 0,
                   const std::string& contentDir = TP_CONTENT_DIR) {
        RegisterAllKinds();
        Engine::SocialSdkRecord::Reset();
        Engine::SetTraceSink([this](std::string_view line) { trace.push_back(nlohmann::json::parse(line)); });
        _previousLog = Engine::SetLogSink([this](Platform::LogLevel level, std::string_view text) {
            std::string line = std::string(Engine::LogLevelName(level)) + ": " + std::string(text);
            if (level == Platform::LogLevel::Info) infos.push_back(std::string(text));
            else logged.push_back(line);
        });
        // After the log sink, so that what opening the file reports is seen.
        Engine::Preferences::Open((data / "prefs.json").string());
        Engine::SetEventLogPath((data / "events.jsonl").string());
        Platform::Random::Seed(seed);
        Headless::InputScript script = Headless::InputScript::Parse(input, "session input");
        EXPECT_TRUE(script.Ok()) << (script.Errors().empty() ? "" : script.Errors()[0]);
        _runner.SetScript(std::move(script), Engine::ElementCentre);
        _content = std::make_unique<Engine::JsonContent>(contentDir, _runner.GetWorld());
        _runner.GetWorld().SetContent(_content.get());
        _runner.GetWorld().RequestLoad(scene);
    }
    ~ContentSession() {
        // The content owns what the scene points to: unload first.
        _runner.GetWorld().Shutdown();
        Engine::SetTraceSink({});
        Engine::SetLogSink(std::move(_previousLog));
        Engine::SetEventLogPath("");
        Engine::Preferences::Reset();
    }
    ContentSession(const ContentSession&) = delete;
    ContentSession& operator=(const ContentSession&) = delete;

    // Steps until the condition holds, at most limit frames.
    bool StepUntil(const std::function<bool()>& condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            _runner.Step();
        }
        return condition();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) _runner.Step();
    }
    // Steps until the run's clock (unscaled, as the input file counts it)
    // reaches the given second.
    void Until(double seconds) {
        while (_runner.Elapsed() + 1e-9 < seconds) _runner.Step();
    }
    int Scene() const { return Platform::Scenes::ActiveIndex(); }
    Engine::World& GetWorld() { return _runner.GetWorld(); }
    int ContentErrors() { return _runner.GetWorld().ErrorCount(); }
    int InputErrors() const { return _runner.InputErrorCount(); }

    std::vector<nlohmann::json> trace;
    std::vector<std::string> logged;  // warnings and errors, with their level
    std::vector<std::string> infos;   // information lines

private:
    Headless::Runner _runner;
    std::unique_ptr<Engine::JsonContent> _content;
    Engine::LogSink _previousLog;
};

}  // namespace TestSupport
