// The `toothpaste` runner: plays the game in a window, or headless for a
// number of frames with scripted input, a seed and an optional
// machine-readable trace, optionally writing the last frame as a picture.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "app/app_paths.h"
#include "app/autoplay.h"
#include "app/options.h"
#include "app/registration.h"
#include "app/run_result.h"
#include "app/top_view.h"
#include "backends/headless/headless.h"
#include "engine/audio.h"
#include "engine/browser.h"
#include "engine/content_check.h"
#include "engine/content_loader.h"
#include "engine/host.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/regular_file.h"
#include "engine/replay_store.h"
#include "engine/social_sdk.h"
#include "engine/sound.h"
#include "engine/trace.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/trace.h"
#include "platform/ui.h"
#if defined(TP_HAS_OPENAL)
#include "backends/openal/openal_output.h"
#endif
#if defined(TP_HAS_GL)
#include "backends/desktop/offscreen.h"
#include "backends/render/renderer.h"
#include "backends/desktop/system_browser.h"
#include "backends/desktop/window.h"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitContentOrInput = 1;
constexpr int kExitUsage = 2;
constexpr long kDefaultFrames = 600;
// Two minutes a level: far more than a level takes, a cap for a bot that
// cannot get on.
constexpr long kAutoplayFramesPerLevel = 7200;

void PrintError(const std::string& text) { std::fprintf(stderr, "toothpaste: %s\n", text.c_str()); }

int UsageError(const std::string& text) {
    PrintError(text);
    std::fputs("Try 'toothpaste --help'.\n", stderr);
    return kExitUsage;
}

// The scenes that --scene may name: the build list, then the framework's
// samples, which only the runner loads (the game never reaches them).
std::vector<const Engine::SceneEntry*> RunnableScenes() {
    std::vector<const Engine::SceneEntry*> all;
    if (const Engine::ContentSource* content = Engine::World::Current().Content()) {
        for (const auto& e : content->BuildList()) all.push_back(&e);
        for (const auto& e : content->SampleList()) all.push_back(&e);
    }
    return all;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string SceneList();

// The build index that --scene names: a number (leading zeros allowed), or a
// scene name, matched exactly or else regardless of case ("level 1" is
// "Level 1"). On failure, why says what is wrong.
bool ResolveScene(const std::string& scene, int& index, std::string& why) {
    std::vector<const Engine::SceneEntry*> scenes = RunnableScenes();
    int count = static_cast<int>(scenes.size());
    if (scene.empty()) {
        index = 0;
        if (Platform::Scenes::Count() > 0) return true;
        why = "the build list is empty";
        return false;
    }
    if (scene.find_first_not_of("0123456789") == std::string::npos) {
        std::size_t first = std::min(scene.find_first_not_of('0'), scene.size() - 1);
        std::string digits = scene.substr(first);
        index = digits.size() <= 9 ? std::stoi(digits) : -1;
        if (index >= 0 && index < count) return true;
        why = "scene index " + scene + " is out of range: the build list and its samples go from 0 to " +
              std::to_string(count - 1) + " (scenes: " + SceneList() + ")";
        return false;
    }
    for (index = 0; index < count; ++index)
        if (scenes[static_cast<std::size_t>(index)]->name == scene) return true;
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (SameIgnoringCase(scenes[static_cast<std::size_t>(i)]->name, scene)) {
            if (found >= 0) {
                why = "\"" + scene + "\" matches more than one scene when case is ignored (scenes: " + SceneList() +
                      "); give the name exactly or the index";
                return false;
            }
            found = i;
        }
    index = found;
    if (found >= 0) return true;
    why = "no scene \"" + scene + "\" in the build list (scenes: " + SceneList() + ")";
    return false;
}

std::string SceneList() {
    std::string list;
    int i = 0;
    for (const Engine::SceneEntry* e : RunnableScenes()) {
        if (i) list += ", ";
        list += std::to_string(i++) + " \"" + e->name + "\"";
    }
    return list.empty() ? "none" : list;
}

// --check-content: the problems as error lines, or one line saying what was
// checked when there are none.
int CheckContent(const std::string& dir) {
    Engine::CheckCounts counts;
    if (Engine::CheckContent(dir, GameContentNeeds(), &counts) != 0) return kExitContentOrInput;
    std::printf("content OK: %zu scenes, %zu samples, %zu prefabs and %zu assets checked in %s\n", counts.scenes,
                counts.samples, counts.prefabs, counts.assets, dir.c_str());
    return kExitOk;
}

// The preferences file and the analytics event log in the data folder; false
// on a usage error. Without a data folder neither is written.
bool StoragePlaces(const Options& options, Engine::StoragePlaces& places, std::string& error) {
    std::string dir = options.dataDir.empty() ? AppPaths::DefaultDataDir() : options.dataDir;
    if (dir.empty()) {
        Platform::Log::Warning(
            "no data folder: neither XDG_DATA_HOME nor HOME is set; preferences last for this run only");
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        std::string why = "cannot create the data folder \"" + dir + "\": " + (ec ? ec.message() : "not a folder");
        if (!options.dataDir.empty()) {
            error = why;
            return false;
        }
        Platform::Log::Warning(why + "; preferences last for this run only");
        return true;
    }
    places.preferences = dir + "/prefs.json";
    places.eventLog = dir + "/events.jsonl";
    return true;
}

// --render-sounds: every sound of the content as DIR/NAME.wav, for listening
// to them and measuring them (sox NAME.wav -n stat).
int RenderSounds(const std::string& contentDir, const std::string& outDir) {
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        PrintError("cannot create \"" + outDir + "\": " + ec.message());
        return kExitContentOrInput;
    }
    Engine::World world;
    Engine::JsonContent content(contentDir, world);
    world.SetContent(&content);
    int failed = 0;
    for (const std::string& name : Engine::SoundNames()) {
        Engine::SoundClip clip;
        std::string why;
        std::string path = outDir + "/" + name + ".wav";
        if (!Engine::RenderSound(name, clip, why) ||
            !Engine::WriteWav(path, clip.samples, Engine::kSoundSampleRate, why)) {
            PrintError(why);
            ++failed;
            continue;
        }
        std::printf("%s: %.3f s%s\n", path.c_str(), static_cast<double>(clip.samples.size()) / Engine::kSoundSampleRate,
                    clip.loop ? ", loops" : "");
    }
    Engine::ResetAudio();
    world.SetContent(nullptr);
    return failed > 0 || world.ErrorCount() > 0 ? kExitContentOrInput : kExitOk;
}

// The replay's outcome: its result on standard output (standard error under
// --trace), or why it stopped. Returns the exit status it calls for.
int ReportReplay(const Engine::Session& session, const Options& options, const Engine::Replay::Recording& recording) {
    std::FILE* out = options.trace ? stderr : stdout;
    long steps = static_cast<long>(recording.steps.size());
    if (!session.ReplayError().empty()) {
        PrintError(options.replayFile + ": " + session.ReplayError());
        return kExitContentOrInput;
    }
    if (!session.ReplayDone()) {
        std::fprintf(out, "toothpaste: replay of %s stopped at step %ld of %ld\n", recording.sceneName.c_str(),
                     session.ReplayStep(), steps);
        return kExitOk;
    }
    std::fprintf(out, "replay of %s (build index %d): %s; %ld steps, %d checks matched\n", recording.sceneName.c_str(),
                 recording.scene, Engine::Replay::Describe(session.ReplayResult()).c_str(), steps,
                 session.ReplayChecksMatched());
    return kExitOk;
}

// The runner as a host: its log and trace on the terminal, storage in the
// data folder, and, when it has a window, the frames drawn there, the sound
// on OpenAL and addresses opened in the system browser.
class RunnerHost final : public Engine::Host {
public:
    explicit RunnerHost(const Options& options) : _options(options) {}

    Engine::HostServices Services() override {
        Engine::HostServices services;
        if (_options.trace) {
            services.trace = [](std::string_view line) {
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fputc('\n', stdout);
            };
            services.log = [](Platform::LogLevel level, std::string_view text) {
                Platform::Trace::Emit("log", [&](Platform::Trace::Writer& w) {
                    w.Field("level", Engine::LogLevelName(level));
                    w.Field("text", text);
                });
            };
        } else if (!_options.verbose) {
            // What a player needs to see on stderr: warnings and errors. The
            // information lines (the window's size, the SDKs' start-up) are for
            // --verbose and the trace.
            services.log = [](Platform::LogLevel level, std::string_view text) {
                if (level == Platform::LogLevel::Info) return;
                std::fprintf(stderr, "[%s] %s\n", Engine::LogLevelName(level), Engine::PrintableLogText(text).c_str());
            };
        }
        // Headless runs only log the addresses.
        services.openUrl = [this](std::string_view url) {
#if defined(TP_HAS_GL)
            if (_window) return Desktop::OpenInSystemBrowser(url);
#endif
            return Engine::RecordUrl(url);
        };
        return services;
    }
    bool Storage(Engine::StoragePlaces& places, std::string& error) override {
        // A replay plays on the recording's values and keeps nothing.
        if (!_options.replayFile.empty()) return true;
        return StoragePlaces(_options, places, error);
    }
    std::string ReplayFolder() override {
        if (!_options.replayFile.empty() || Engine::Preferences::Path().empty()) return {};
        return Engine::DirectoryOf(Engine::Preferences::Path()) + "/replays";
    }
    // Sound in the window only (headless runs trace the requests alone).
    Engine::AudioOutput* OpenAudio(Engine::SoundMaking& making) override {
#if defined(TP_HAS_OPENAL) && defined(TP_HAS_GL)
        if (_window && !_options.mute) {
            std::string why;
            _audio = AudioBackend::OpenAlOutput::Open(why, !_options.verbose);
            if (!_audio) Platform::Log::Warning("no sound: " + why);
            return _audio.get();
        }
#endif
        return nullptr;
    }
#if defined(TP_HAS_GL)
    void SetWindow(GlBackend::Window* window) { _window = window; }
    void Present(Engine::World& world, int width, int height) override {
        if (_window) _window->Present(world, width, height);
    }
#endif

private:
    const Options& _options;
#if defined(TP_HAS_GL)
    GlBackend::Window* _window = nullptr;
#endif
#if defined(TP_HAS_OPENAL)
    std::unique_ptr<AudioBackend::OpenAlOutput> _audio;
#endif
};

int Run(const Options& given) {
    Options options = given;
    std::vector<std::string> tried;
    std::string contentDir = options.contentDir.empty() ? AppPaths::DefaultContentDir(tried) : options.contentDir;
    if (contentDir.empty()) {
        std::string places;
        for (const auto& t : tried) places += (places.empty() ? "" : ", ") + ("\"" + t + "\"");
        PrintError("no content folder found (looked at " + places + "); pass --content DIR");
        return kExitContentOrInput;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(contentDir, ec)) {
        PrintError("content folder \"" + contentDir + "\" is not a folder");
        return kExitContentOrInput;
    }

    RunnerHost host(options);
    if (options.checkContent || !options.renderSounds.empty()) {
        // Tools, not a run of the game: the host's log and trace, no session.
        Engine::ServicesScope services(host.Services());
        RegisterAllKinds();
        if (options.checkContent) return CheckContent(contentDir);
        return RenderSounds(contentDir, options.renderSounds);
    }
    // Made first, so that everything the run logs goes where the host says.
    Engine::Session session(host);
    Engine::World& world = session.GetWorld();

    // A replay is read before anything opens: a file that is not one ends the
    // run here, and its screen is the one the window or picture gets.
    Engine::Replay::Recording recording;
    const bool replay = !options.replayFile.empty();
    if (replay) {
        if (auto error = Engine::Replay::ReadFile(options.replayFile, recording)) {
            PrintError("cannot replay " + *error);
            return kExitContentOrInput;
        }
        options.screenWidth = recording.width;
        options.screenHeight = recording.height;
    }

    // Where the frames go: a window, an offscreen picture or nowhere.
#if defined(TP_HAS_GL)
    std::unique_ptr<GlBackend::Window> window;
    std::unique_ptr<GlBackend::OffscreenContext> offscreen;
    std::optional<GlRender::Renderer> shotRenderer;
    if (!options.screenshot.empty()) {
        std::string why;
        offscreen = GlBackend::OffscreenContext::Create(why);
        if (offscreen) {
            shotRenderer.emplace();
            if (!shotRenderer->Init(GlRender::kDefaultFontPath, why)) offscreen.reset();
        }
        if (!offscreen) {
            PrintError("cannot render offscreen for --screenshot: " + why);
            return kExitContentOrInput;
        }
    } else if (!options.headless) {
        std::string why = GlBackend::Window::Unavailable();
        if (why.empty()) window = GlBackend::Window::Open(options.screenWidth, options.screenHeight, "Toothpaste", why);
        if (!window) std::fprintf(stderr, "toothpaste: cannot open a window: %s; running headless\n", why.c_str());
        host.SetWindow(window.get());
    }
#else
    if (!options.screenshot.empty())
        return UsageError("--screenshot needs the window backend, which this build does not have (see TP_BUILD_GL)");
    if (!options.headless) std::fputs("toothpaste: this build has no window backend; running headless\n", stderr);
#endif
    bool windowed = false;
#if defined(TP_HAS_GL)
    windowed = window != nullptr;
#endif

    Headless::InputScript script;
    if (!options.inputFile.empty()) {
        script = Headless::InputScript::Load(options.inputFile);
        for (const auto& e : script.Errors()) Platform::Log::Error(e);
        if (!script.Ok()) return kExitContentOrInput;
    }

    int levels = options.levels.value_or(1);
    long frames = kDefaultFrames;
    if (options.frames) {
        frames = *options.frames;
    } else if (windowed) {
        frames = -1;  // until the window is closed
    } else if (replay) {
        frames = -1;  // the recording ends the run
    } else if (options.autoplay) {
        frames = static_cast<long>(levels) * kAutoplayFramesPerLevel;
    } else if (!script.Events().empty()) {
        // Cover the script and one second after its last action.
        double needed = script.Duration() * 60.0 + 61.0;
        constexpr double kMostFrames = 1e9;  // half a year at 60 frames a second
        if (needed > static_cast<double>(frames))
            frames = static_cast<long>(needed < kMostFrames ? needed : kMostFrames);
    }

    // A plan of the track from above is a picture of its own shape, not a
    // phone's screen: no play area beside a backdrop.
    if (options.topView) session.SetWidestAspect(0);
    session.SetSurface(options.screenWidth, options.screenHeight);
    Engine::StartOptions start;
    start.contentDir = contentDir;
    start.registerKinds = RegisterAllKinds;
    start.seed = options.seed;
    start.runResult = GameRunResult;
    std::string error;
    if (!session.Start(start, error)) {
        if (session.StorageFailed()) return UsageError(error);
        PrintError(error);
        return kExitContentOrInput;
    }
    std::uint64_t seed = session.Seed();
    int sceneIndex = 0;
    if (std::string why; !ResolveScene(options.scene, sceneIndex, why)) return UsageError(why);
    if (replay) {
        sceneIndex = recording.scene;
        if (std::string why; !session.StartReplay(recording, why)) {
            PrintError("cannot replay \"" + options.replayFile + "\": " + why);
            return kExitContentOrInput;
        }
        seed = session.Seed();
    }

    // The script's points are pixels of the run's screen, as a device reports
    // them; they reach the game in its reference pixels like any pointer.
    Headless::ScriptPlayer player(std::move(script), Engine::ElementCentre,
                                  [&session](Platform::Vector2 p) { return session.Screen().ToGame(p.x, p.y); });
    std::optional<Autoplay> bot;
    if (options.autoplay) {
        bool readable = !options.trace;
        bot.emplace(levels, [readable](const Autoplay::LevelResult& r) {
            if (!readable) return;
            // The name is content's: shown as log lines show it (no raw
            // control characters to drive the terminal).
            std::string name = Engine::PrintableLogText(Platform::Scenes::Name(r.scene));
            std::printf("level %d (%s): %s, cleaned %d/%d, payout %d, balance %d\n", r.level, name.c_str(),
                        r.win ? "win" : "loss", r.cleaned, r.dirty, r.payout, r.balance);
        });
        bot->SetSeed(seed);
        if (options.skill) bot->SetSkill(*options.skill, seed);
    }
    session.SetStepInput([&](Engine::InputEvents& input) {
        player.Apply(static_cast<double>(session.Steps()) * Engine::kStepSeconds, input);
        if (bot) bot->BeforeFrame(input);
    });
    // A scene that failed to build ends the run: what follows would only
    // repeat the error.
    session.SetStepCheck([&] { return world.ErrorCount() == 0 && !(bot && bot->Done()); });
    session.SetStepLimit(frames);
    // A run that plays itself goes on when the window is back, untouched.
    session.SetTapToContinue(player.Empty() && !bot && !replay);

    const long errorLinesBefore = Engine::ErrorLinesLogged();
    session.Play(sceneIndex);
    bool shotFailed = false;
#if defined(TP_HAS_GL)
    if (window) {
        window->Run(session);
    } else {
        while (session.Running()) session.Advance(1);
    }
    if (shotRenderer) {
        // The last frame is drawn before the scene goes.
        std::vector<std::uint8_t> pixels;
        std::string why;
        if (options.topView && !TopView::Apply(options.screenWidth, options.screenHeight))
            Platform::Log::Warning("--top-view: the scene has no camera or no track to show");
        shotRenderer->Render(world, options.screenWidth, options.screenHeight);
        shotRenderer->ReadPixels(pixels);
        if (!GlBackend::WritePng(options.screenshot, options.screenWidth, options.screenHeight, pixels, why)) {
            PrintError(why);
            shotFailed = true;
        } else {
            // Standard output carries only JSON lines under --trace.
            std::fprintf(options.trace ? stderr : stdout, "toothpaste: wrote %s (%dx%d)\n", options.screenshot.c_str(),
                         options.screenWidth, options.screenHeight);
        }
        session.Shutdown();
        shotRenderer->Release();
    }
#else
    while (session.Running()) session.Advance(1);
#endif
    session.Shutdown();
    long ran = session.Steps();

    int status = world.ErrorCount() > 0 || player.InputErrorCount() > 0 || shotFailed ? kExitContentOrInput : kExitOk;
    // The bot stands in for a player: a level it finishes while hooks fail
    // (a missing reference, an exception) is not a level that plays.
    if (long failed = Engine::ErrorLinesLogged() - errorLinesBefore; bot && failed > 0) {
        PrintError("autoplay: " + std::to_string(failed) + " error line" + (failed == 1 ? "" : "s") +
                   " logged during play");
        status = kExitContentOrInput;
    }
    if (replay) status = std::max(status, ReportReplay(session, options, recording));
    if (bot && bot->LevelsReported() < levels) {
        std::string why = bot->Stuck().empty() ? "the frame limit was reached" : bot->Stuck();
        PrintError("autoplay: " + std::to_string(bot->LevelsReported()) + " of " + std::to_string(levels) +
                   " levels played in " + std::to_string(ran) + " frames: " + why);
        status = kExitContentOrInput;
    }
    Platform::Trace::Emit("end", [&](Platform::Trace::Writer& w) {
        w.Field("frames", static_cast<std::int64_t>(ran));
        w.Field("contentErrors", world.ErrorCount());
        w.Field("inputErrors", player.InputErrorCount());
        w.Field("exit", status);
    });
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!Options::Parse(argc, argv, options, error)) return UsageError(error);
    if (options.help) {
        std::fputs(Options::Usage(), stdout);
        return kExitOk;
    }
    int status = Run(options);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        PrintError("could not write the trace to standard output");
        return status == kExitOk ? kExitContentOrInput : status;
    }
    return status;
}
