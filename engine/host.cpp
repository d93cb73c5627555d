#include "engine/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/content_loader.h"
#include "engine/ghost_track.h"
#include "engine/preferences.h"
#include "engine/regular_file.h"
#include "engine/social_sdk.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/trace.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Engine {

// ---------------------------------------------------------------- steps

int StepClock::Advance(double realSeconds) {
    if (std::isfinite(realSeconds) && realSeconds > 0) _owed += realSeconds;
    // A frame time read off a clock is rarely an exact multiple of the step:
    // a hair short of a step still counts as one, so a steady 60 Hz display
    // runs one step every frame rather than none and then two.
    constexpr double kSlack = 1e-4;
    int due = 0;
    while (_owed + kSlack >= kStepSeconds && due < kMostStepsPerFrame) {
        _owed -= kStepSeconds;
        ++due;
    }
    if (_owed < 0) _owed = 0;
    // What is beyond the cap is dropped: catching up on it would only make
    // the next frames slow too.
    if (due == kMostStepsPerFrame && _owed >= kStepSeconds) _owed = 0;
    return due;
}

// ---------------------------------------------------------------- screen

ScreenScale::ScreenScale(int width, int height, float widestAspect)
    : _width(std::max(width, 1)), _height(std::max(height, 1)) {
    int playWidth = _width;
    if (widestAspect > 0 && static_cast<double>(_width) > _height * static_cast<double>(widestAspect))
        playWidth = std::clamp(static_cast<int>(std::lround(_height * static_cast<double>(widestAspect))), 1, _width);
    _play = {(_width - playWidth) / 2, 0, playWidth, _height};
    _scale = static_cast<float>(kReferenceWidth) / static_cast<float>(playWidth);
    _gameHeight =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(_height) * kReferenceWidth / playWidth)));
}

Platform::Vector2 ScreenScale::ToGame(float x, float yFromTop) const {
    float sy = static_cast<float>(_gameHeight) / static_cast<float>(_height);
    return {(x - static_cast<float>(_play.x)) * _scale, static_cast<float>(_gameHeight) - yFromTop * sy};
}

Platform::Vector2 ScreenScale::ToSurface(Platform::Vector2 game) const {
    float sy = static_cast<float>(_gameHeight) / static_cast<float>(_height);
    return {game.x / _scale + static_cast<float>(_play.x), (static_cast<float>(_gameHeight) - game.y) / sy};
}

// ---------------------------------------------------------------- input

HostInput::HostInput() { _events.reserve(256); }

bool HostInput::KeyWillBeHeld(Platform::Key key) const {
    auto i = static_cast<std::size_t>(key);
    return i < static_cast<std::size_t>(Platform::Key::Count) && _keys[i];
}

void HostInput::Push(Kind kind, Platform::Vector2 point, Platform::Key key) {
    auto k = static_cast<std::size_t>(key);
    if ((kind == Kind::KeyDown || kind == Kind::KeyUp) &&
        (key == Platform::Key::None || k >= static_cast<std::size_t>(Platform::Key::Count)))
        return;
    switch (kind) {
        case Kind::Down:
            ++_presses;
            _held = true;
            break;
        case Kind::Up: _held = false; break;
        case Kind::KeyDown: _keys[k] = true; break;
        case Kind::KeyUp: _keys[k] = false; break;
        case Kind::Move: break;
    }
    if (kind != Kind::KeyDown && kind != Kind::KeyUp) _last = point;
    if (kind == Kind::Move && _events.size() > _next && _events.back().kind == Kind::Move) {
        _events.back().point = point;
        return;
    }
    _events.push_back({kind, point, key});
}

void HostInput::Apply(InputEvents& input) {
    for (; _next < _events.size(); ++_next) {
        const Event& e = _events[_next];
        auto key = static_cast<std::size_t>(e.key);
        switch (e.kind) {
            case Kind::Down:
                if (input.pointerWentUp) return;
                input.pointer = e.point;
                input.pointerHeld = true;
                input.pointerWentDown = true;
                break;
            case Kind::Up:
                if (input.pointerWentDown) return;
                input.pointer = e.point;
                input.pointerHeld = false;
                input.pointerWentUp = true;
                break;
            case Kind::Move: input.pointer = e.point; break;
            case Kind::KeyDown:
                if (input.keysWentUp[key]) return;
                input.keys[key] = true;
                input.keysWentDown[key] = true;
                break;
            case Kind::KeyUp:
                if (input.keysWentDown[key]) return;
                input.keys[key] = false;
                input.keysWentUp[key] = true;
                break;
        }
    }
    _events.clear();
    _next = 0;
}

std::optional<Platform::Vector2> ElementCentre(std::string_view path) {
    Platform::GameObject* object = Platform::Scenes::Find(path);
    if (!object || !object->ActiveInHierarchy()) return std::nullopt;
    auto* rect = object->GetComponent<Platform::RectTransform>();
    if (!rect) return std::nullopt;
    return rect->ScreenRectangle().Center();
}

// ---------------------------------------------------------------- host

namespace {

// Installs a service the host gives (when it gives one) and keeps the one it
// replaces; puts that back when the service was installed.
template <class Service, class Install>
void Lend(Service& given, Service& previous, bool& lent, Install install) {
    if (!given) return;
    lent = true;
    previous = install(std::move(given));
}

}  // namespace

ServicesScope::ServicesScope(HostServices services) {
    Lend(services.log, _previous.log, _log, SetLogSink);
    Lend(services.trace, _previous.trace, _trace, SetTraceSink);
    Lend(services.openUrl, _previous.openUrl, _openUrl, SetUrlOpener);
    Lend(services.haptics, _previous.haptics, _haptics, SetHapticPlayer);
}

ServicesScope::~ServicesScope() {
    if (_haptics) SetHapticPlayer(std::move(_previous.haptics));
    if (_openUrl) SetUrlOpener(std::move(_previous.openUrl));
    if (_trace) SetTraceSink(std::move(_previous.trace));
    if (_log) SetLogSink(std::move(_previous.log));
}

// ---------------------------------------------------------------- session

Session::Session(Host& host) : _host(host), _services(host.Services()), _world(std::make_unique<World>()) {
    _world->SetFixedFrameTime(kStepSeconds);
    _world->SetScreenSize(_screen.GameWidth(), _screen.GameHeight());
    _world->SetPlayArea(_screen.Play());
}

Session::~Session() {
    Shutdown();
    // The host's output goes with the session that was lent it; the sound
    // bank points into this content, so it is emptied before the content goes.
    if (_audio) Engine::SetAudioOutput(nullptr);
    ResetAudio();
    _world->SetContent(nullptr);
    _content.reset();
    _world.reset();
    // The rest of the engine's state (the storage, the sound bank that points
    // into this content) goes with _state.
}

bool Session::Start(const StartOptions& options, std::string& error) {
    struct stat folder {};
    if (options.contentDir.empty() || ::stat(options.contentDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        error = "content folder \"" + options.contentDir + "\" is not a folder";
        return false;
    }
    if (options.registerKinds) options.registerKinds();
    if (!OpenStorage(error)) {
        _storageFailed = true;
        return false;
    }
    _seed = options.seed ? *options.seed : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    Platform::Random::Seed(_seed);
    _options = options;
    Replay::SetSharingAvailable(_host.CanShareRuns());
    _contentHash.reset();
    _buildName = Replay::BuildName();
    _content = std::make_unique<JsonContent>(options.contentDir, *_world);
    _world->SetContent(_content.get());
    if (_content->BuildList().empty() || _world->ErrorCount() > 0) {
        error = "the content in \"" + options.contentDir + "\" has no usable build list";
        return false;
    }
    // Made now, with an output that makes them at once, so that no frame
    // waits for a sound.
    SoundMaking making = SoundMaking::AtOnce;
    if (AudioOutput* output = _host.OpenAudio(making)) SetAudioOutput(output, making);
    if (options.loadSounds) LoadSounds();
    return true;
}

std::uint64_t Session::ContentHash() {
    if (!_contentHash) _contentHash = Replay::ContentHash(_options.contentDir);
    return *_contentHash;
}

bool Session::OpenStorage(std::string& error) {
    StoragePlaces places;
    if (!_host.Storage(places, error)) return false;
    _host.StorageOpened(Preferences::Open(places.preferences));
    SetEventLogPath(places.eventLog);
    return true;
}

void Session::SetAudioOutput(AudioOutput* output, SoundMaking making) {
    _audio = output;
    Engine::SetAudioOutput(output, making);
}

void Session::Play(int scene) {
    Platform::Trace::Emit("run", [&](Platform::Trace::Writer& w) {
        w.Field("seed", std::to_string(_seed));
        w.Field("scene", scene);
        w.Field("frames", static_cast<std::int64_t>(_stepLimit));
        w.Field("width", _screen.SurfaceWidth());
        w.Field("height", _screen.SurfaceHeight());
    });
    // A replay has asked for its own level (StartReplay).
    if (!_replaying) _world->RequestLoad(scene);
}

void Session::SetSurface(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == _screen.SurfaceWidth() && height == _screen.SurfaceHeight()) return;
    _screen = ScreenScale(width, height, _widestAspect);
    _world->SetPlayArea(_screen.Play());
    // A replay keeps the screen it was recorded on, whatever the surface:
    // the layout, and so where every tap lands, depends on it.
    if (_replaying) return;
    _world->SetScreenSize(_screen.GameWidth(), _screen.GameHeight());
    SetSafeAreaInsets(_insets);
}

void Session::SetWidestAspect(float aspect) {
    _widestAspect = aspect;
    int width = _screen.SurfaceWidth(), height = _screen.SurfaceHeight();
    _screen = ScreenScale(width, height, _widestAspect);
    _world->SetScreenSize(_screen.GameWidth(), _screen.GameHeight());
    _world->SetPlayArea(_screen.Play());
    SetSafeAreaInsets(_insets);
}

void Session::SetSafeAreaInsets(World::Insets surfacePixels) {
    _insets = surfacePixels;
    if (_replaying) return;
    float k = _screen.Scale();
    // Only what covers the play area counts: a notch over a band beside it
    // hides nothing of the game.
    World::PlayArea play = _screen.Play();
    float left = std::max(0.0f, surfacePixels.left - static_cast<float>(play.x));
    float right =
        std::max(0.0f, surfacePixels.right - static_cast<float>(_screen.SurfaceWidth() - play.x - play.width));
    _world->SetSafeAreaInsets({left * k, surfacePixels.bottom * k, right * k, surfacePixels.top * k});
}

void Session::PointerDown(float x, float y) {
    if (_offering) {
        // The press that plays the level is the offer's, and so is its release.
        std::string error;
        if (!PlayReplayedLevel(error)) Platform::Log::Error("the level cannot be played after the replay: " + error);
        _swallowUp = true;
        return;
    }
    if (_paused) {
        // The tap on the overlay is the overlay's, and so is its release.
        if (Resume()) _swallowUp = true;
        return;
    }
    _input.Push(HostInput::Kind::Down, _screen.ToGame(x, y));
}

void Session::PointerMove(float x, float y) {
    if (_paused) return;
    _input.Push(HostInput::Kind::Move, _screen.ToGame(x, y));
}

void Session::PointerUp(float x, float y) {
    if (_swallowUp) {
        _swallowUp = false;
        return;
    }
    // Released while paused: the release went in when the player left.
    if (_paused || !_input.PointerWillBeHeld()) return;
    _input.Push(HostInput::Kind::Up, _screen.ToGame(x, y));
}

void Session::Key(Platform::Key key, bool down) {
    if (key == Platform::Key::None) return;
    if (down && _paused) {
        if (Resume()) _swallowKey = key;
        return;
    }
    if (!down && key == _swallowKey) {
        _swallowKey = Platform::Key::None;
        return;
    }
    if (_paused) return;
    if (down == _input.KeyWillBeHeld(key)) return;  // a repeat, or a release of nothing held
    _input.Push(down ? HostInput::Kind::KeyDown : HostInput::Kind::KeyUp, {}, key);
}

void Session::Leave() {
    _clock.Reset();
    if (_paused) return;
    _paused = true;
    // Left again while counting in: the count starts over on the way back.
    if (_countIn > 0) {
        _countIn = 0;
        HideOverlay();
    }
    // What is held goes with the player: the game sees the release on the
    // first step after the pause, after everything queued before it.
    // The pointer is let go off the screen, so the release presses no button
    // it happened to be over.
    if (_input.PointerWillBeHeld()) _input.Push(HostInput::Kind::Up, {-1, -1});
    for (int k = 1; k < static_cast<int>(Platform::Key::Count); ++k)
        if (_input.KeyWillBeHeld(static_cast<Platform::Key>(k)))
            _input.Push(HostInput::Kind::KeyUp, {}, static_cast<Platform::Key>(k));
    _swallowUp = false;
    _swallowKey = Platform::Key::None;
    ShowOverlay();
    Platform::Trace::Emit("pause", [](Platform::Trace::Writer&) {});
    SetAudioAway(true);
    SetPaused(true);
}

void Session::Return() {
    if (_paused && !_tapToContinue) Resume();
}

bool Session::Resume() {
    if (!_paused) return false;
    _paused = false;
    HideOverlay();
    // The time away is not owed: the next frame counts from itself.
    _clock.Reset();
    _lastNow.reset();
    Platform::Trace::Emit("resume", [](Platform::Trace::Writer&) {});
    SetAudioAway(false);
    SetPaused(false);
    StartCountIn();
    return true;
}

// A level in play goes on after a beat of "3", "2", "1", so that the player's
// finger is back on the screen before anything moves. The game does not step
// meanwhile: the steps due are spent on the count alone, so a run is the
// same, step for step and in its recording, with or without one. Not for a
// run that plays itself, a replay, or a level not yet started or held (the
// settings panel counts in on its own).
void Session::StartCountIn() {
    if (!_tapToContinue || _replaying || _offering || _world->ActiveSceneIndex() < 1 || _world->LoadPending() ||
        !(_world->TimeScale() > 0) || _world->Held())
        return;
    _countIn = kCountInSteps;
    _overlay = &MakeOverlay("CountIn", false);
    // Below the middle, clear of what the player looks at.
    AddLabel(*_overlay, "3", 110, 0.26f, 0.38f);
    _countText = _overlay->Child(0)->GetComponent<Platform::Text>();
}

void Session::CountInStep() {
    --_countIn;
    if (_countIn == 0) {
        HideOverlay();
        _countText = nullptr;
        return;
    }
    static constexpr const char* kBeats[] = {"1", "2", "3"};
    int beat = (_countIn - 1) * 3 / kCountInSteps;
    if (_countText) _countText->SetText(kBeats[beat]);
}

Platform::GameObject& Session::MakeOverlay(const char* name, bool shade) {
    Platform::GameObject& root = Platform::Scenes::CreateObject(name);
    auto* canvas = root.AddComponent<Platform::Canvas>();
    canvas->referenceWidth = static_cast<float>(kReferenceWidth);
    canvas->referenceHeight = static_cast<float>(_world->ScreenHeight());
    canvas->sortingOrder = 1 << 20;  // above every canvas of the game
    root.AddComponent<Platform::RectTransform>();
    if (shade) {
        Platform::GameObject& back = Platform::Scenes::CreateObject("Shade", &root);
        auto* rect = back.AddComponent<Platform::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        auto* image = back.AddComponent<Platform::Image>();
        image->sprite = "rect";
        image->color = {0, 0, 0, 0.6f};
        image->raycastTarget = false;
    }
    return root;
}

// A line of text across the overlay, between two heights (shares of it).
void Session::AddLabel(Platform::GameObject& root, std::string_view line, float fontSize, float bottom, float top) {
    Platform::GameObject& label = Platform::Scenes::CreateObject("Label", &root);
    auto* rect = label.AddComponent<Platform::RectTransform>();
    rect->anchorMin = {0, bottom};
    rect->anchorMax = {1, top};
    rect->sizeDelta = {0, 0};
    auto* text = label.AddComponent<Platform::Text>();
    text->SetText(line);
    text->fontSize = fontSize;
    text->color = {1, 1, 1, 1};
    text->raycastTarget = false;
}

void Session::ShowOverlay() {
    if (_overlay || _shutDown) return;
    _overlay = &MakeOverlay("PauseOverlay", true);
    AddLabel(*_overlay, "tap to continue", 44, 0, 1);
}

void Session::HideOverlay() {
    if (!_overlay) return;
    // Gone from the screen and from every query at once; removed at the end
    // of the next step.
    _overlay->SetActive(false);
    Platform::Scenes::Destroy(*_overlay);
    _overlay = nullptr;
}

int Session::Frame(double now) {
    int due = 1;  // the first frame (and the first after a pause) runs one step
    if (_lastNow) due = _clock.Advance(now - *_lastNow);
    _lastNow = now;
    if (_paused || _pinned) {
        _clock.Reset();
        due = 0;
    }
    int ran = Advance(due);
    _host.Present(*_world, _screen.SurfaceWidth(), _screen.SurfaceHeight());
    ++_frames;
    _host.AfterFrame();
    return ran;
}

int Session::Advance(int steps) {
    int ran = 0;
    for (int due = 0; due < steps && _running && !_paused && !_shutDown && !_offering; ++due) {
        if (_countIn > 0) {
            CountInStep();
            continue;
        }
        if (_stepLimit >= 0 && _steps >= _stepLimit) {
            _running = false;
            break;
        }
        Step();
        ++ran;
        if (_stepCheck && !_stepCheck()) _running = false;
        if (_stepLimit >= 0 && _steps >= _stepLimit) _running = false;
    }
    return ran;
}

void Session::Step() {
    _events.pointerWentDown = false;
    _events.pointerWentUp = false;
    for (int i = 0; i < static_cast<int>(Platform::Key::Count); ++i) {
        _events.keysWentDown[i] = false;
        _events.keysWentUp[i] = false;
    }
    _input.Apply(_events);
    if (_replaying) {
        // The recording is the input; the host's is taken and dropped.
        Replay::ToEvents(_replay.steps[_replayStep], _events);
    } else {
        if (_stepInput) _stepInput(_events);
        // On the grid a recording holds exactly, whatever the host's pixels.
        _events.pointer = {Replay::Quantise(_events.pointer.x), Replay::Quantise(_events.pointer.y)};
        if (_world->LoadPending()) {
            EndRecording();
            BeginRecording(_world->PendingLoad());
        }
        if (_recordingOn) {
            if (_recording.steps.size() < Replay::kMostSteps)
                _recording.steps.push_back(Replay::FromEvents(_events));
            else
                _recordingOn = false;  // an hour in one level: not kept
        }
    }
    _world->SetInput(_events);
    _world->RunFrame(kStepSeconds);
    ++_steps;
    if (_recordingOn && _recording.steps.size() % Replay::kStepsPerCheck == 0)
        _recording.checks.push_back(Replay::StateCheck(*_world, static_cast<long>(_recording.steps.size()), _overlay));
    // Asked for by a button during the step: the run as it stands after it.
    if (Replay::TakeShareRequest()) _host.ShareRun(RunSoFar(), _recording);
    if (_replaying) {
        ++_replayStep;
        if (_replayStep % Replay::kStepsPerCheck == 0) {
            std::size_t i = _replayStep / Replay::kStepsPerCheck - 1;
            if (i < _replay.checks.size())
                CheckReplay(_replay.checks[i], Replay::StateCheck(*_world, static_cast<long>(_replayStep), _overlay));
        }
        if (_replaying && _replayStep == _replay.steps.size()) {
            CheckReplay(_replay.final, Replay::StateCheck(*_world, static_cast<long>(_replayStep), _overlay));
            if (_replaying) EndReplay();
        }
    }
}

// ---------------------------------------------------------------- recording

void Session::BeginRecording(int scene) {
    if (scene < 1 || !_content || static_cast<std::size_t>(scene) >= _content->BuildList().size()) return;
    _recording.build = _buildName;
    _recording.contentHash = ContentHash();
    _recording.seed = _seed;
    Replay::RandomState(_recording.random);
    _recording.scene = scene;
    _recording.sceneName = _content->BuildList()[static_cast<std::size_t>(scene)].name;
    _recording.width = _screen.GameWidth();
    _recording.height = _screen.GameHeight();
    _recording.insets = _world->SafeAreaInsets();
    _recording.saved.clear();
    for (const auto& [key, value] : Preferences::Snapshot()) _recording.saved.emplace_back(key, value);
    _recording.steps.clear();
    _recording.checks.clear();
    // Two minutes of steps and their checks: recording a step allocates
    // nothing in a level of ordinary length.
    _recording.steps.reserve(7200);
    _recording.checks.reserve(7200 / Replay::kStepsPerCheck + 1);
    _recording.result = {};
    _recordingOn = true;
    Replay::TrackLink& link = Replay::Link();
    link.points.clear();
    link.points.reserve(7200);
    link.recording = true;
    LoadBestTrack(scene);
}

// The best win of the level about to load, when it was played with this
// content: what its ghost follows.
void Session::LoadBestTrack(int scene) {
    Replay::TrackLink& link = Replay::Link();
    link.best.clear();
    std::string folder = _host.ReplayFolder();
    if (folder.empty()) return;
    std::string path = folder + "/" + Replay::TrackName(scene), bytes, why;
    int fd = OpenRegularFile(path, O_RDONLY, why);
    if (fd < 0) return;  // none yet: the level was never won
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > Replay::kMostBytes * 4) break;
    }
    ::close(fd);
    Replay::Track track;
    if (auto error = Replay::DecodeTrack(bytes, track)) {
        Platform::Log::Warning(path + ": " + *error + "; the level's ghost is left out until its next best win");
        return;
    }
    if (track.contentHash != ContentHash()) return;  // the level has changed since
    link.best = std::move(track.points);
}

// The track goes with the best run when it is a win, and only then.
void Session::KeepTrack(Replay::Store::Changes& changes) {
    Replay::TrackLink& link = Replay::Link();
    std::string best = Replay::Store::BestName(_recording.scene);
    bool newBest = false;
    for (const std::string& name : changes.written) newBest = newBest || name == best;
    if (!newBest) return;
    std::string name = Replay::TrackName(_recording.scene), path = _host.ReplayFolder() + "/" + name;
    if (_recording.result.outcome == Replay::Outcome::Win && !link.points.empty()) {
        Replay::Track track{ContentHash(), link.points};
        if (auto error = WriteAtomically(path, Replay::EncodeTrack(track))) {
            Platform::Log::Warning("the track of \"" + _recording.sceneName + "\" could not be kept: " + *error);
            return;
        }
        changes.written.push_back(name);
    } else if (::unlink(path.c_str()) == 0) {
        changes.removed.push_back(name);
    }
}

void Session::EndRecording() {
    if (!_recordingOn) return;
    _recordingOn = false;
    Replay::Link().recording = false;
    Replay::Link().best.clear();
    if (_recording.steps.empty()) return;
    _recording.final = Replay::StateCheck(*_world, static_cast<long>(_recording.steps.size()), _overlay);
    if (_options.runResult) _recording.result = _options.runResult(_recording);
    _lastRecording = Replay::Encode(_recording);
    std::string folder = _host.ReplayFolder();
    // A second game on the same data folder saves nothing, recordings included.
    if (folder.empty() || Preferences::Shared()) return;
    Replay::Store store(folder);
    Replay::Store::Changes changes;
    std::string error;
    if (!store.Keep(_recording, _lastRecording, changes, error))
        Platform::Log::Warning("the run of \"" + _recording.sceneName + "\" could not be kept: " + error);
    else
        KeepTrack(changes);
    if (!changes.written.empty() || !changes.removed.empty()) _host.ReplaysChanged(changes);
}

std::string Session::RunSoFar() {
    if (!_recordingOn || _recording.steps.empty()) return _lastRecording;
    Replay::Recording run = _recording;
    run.final = Replay::StateCheck(*_world, static_cast<long>(run.steps.size()), _overlay);
    if (_options.runResult) run.result = _options.runResult(run);
    return Replay::Encode(run);
}

// ---------------------------------------------------------------- replay

bool Session::StartReplay(Replay::Recording recording, std::string& error) {
    const auto& scenes = _content->BuildList();
    if (recording.scene < 1 || static_cast<std::size_t>(recording.scene) >= scenes.size()) {
        error = "the recording is of build index " + std::to_string(recording.scene) +
                ", which this content does not have (" + std::to_string(scenes.size() - 1) + " levels)";
        return false;
    }
    const std::string& name = scenes[static_cast<std::size_t>(recording.scene)].name;
    if (name != recording.sceneName) {
        error = "the recording is of \"" + recording.sceneName + "\" (build index " + std::to_string(recording.scene) +
                "), where this content has \"" + name + "\"";
        return false;
    }
    if (recording.steps.empty()) {
        error = "the recording holds no steps";
        return false;
    }
    EndRecording();
    _replay = std::move(recording);
    Preferences::Values saved;
    for (const auto& [key, value] : _replay.saved) saved[key] = value;
    // In memory: the player's saved game is not touched while a replay plays.
    Preferences::Replace(saved);
    SetEventLogPath("");
    _seed = _replay.seed;
    Replay::SetRandomState(_replay.random);
    // The game's screen as it was: its height decides the layout.
    _replaying = true;
    _world->SetScreenSize(_replay.width, _replay.height);
    _world->SetSafeAreaInsets(_replay.insets);
    _replayDone = false;
    _replayStep = 0;
    _checksMatched = 0;
    _replayError.clear();
    _world->RequestLoad(_replay.scene);
    return true;
}

void Session::CheckReplay(const Replay::Check& recorded, const Replay::Check& now) {
    if (recorded == now) {
        ++_checksMatched;
        return;
    }
    std::string parts;
    for (int i = 0; i < Replay::kParts; ++i)
        if (recorded.parts[static_cast<std::size_t>(i)] != now.parts[static_cast<std::size_t>(i)])
            parts += std::string(parts.empty() ? "" : ", ") + Replay::PartName(i);
    // Seconds with two decimals, from the whole steps (60 a second), without
    // the C library's floating-point printing (which the browser's download
    // would carry for this one line).
    long hundredths = static_cast<long>(_replayStep) * 100 / 60;
    std::string cents = std::to_string(hundredths % 100);
    std::string seconds = std::to_string(hundredths / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
    std::string why;
    if (_replay.contentHash != ContentHash())
        why = "the content has changed since the run was recorded";
    else if (_replay.build != _buildName)
        why = "it was recorded by another build (" + _replay.build + "; this is " + _buildName + ")";
    else
        why = "the same build and content played it differently, which is a fault in the game";
    _replayError = "the replay stopped at step " + std::to_string(_replayStep) + " (" + seconds +
                   " s into the level): " + parts + " differed from the recording; " + why;
    Platform::Log::Error(_replayError);
    _replaying = false;
    _replayDone = true;
    ReplayOver();
}

void Session::EndReplay() {
    _replaying = false;
    _replayDone = true;
    _replayResult = _options.runResult ? _options.runResult(_replay) : Replay::Result{};
    if (_options.runResult && !(_replayResult == _replay.result)) {
        _replayError = "the replay ended with " + Replay::Describe(_replayResult) + ", where the recording says " +
                       Replay::Describe(_replay.result);
        Platform::Log::Error(_replayError);
    }
    ReplayOver();
}

void Session::ReplayOver() {
    if (!_offerLevel) {
        _running = false;
        return;
    }
    _offering = true;
    _offer = &MakeOverlay("ReplayOver", true);
    bool stopped = !_replayError.empty();
    AddLabel(*_offer, stopped ? "REPLAY STOPPED" : "REPLAY OVER", 56, 0.6f, 0.7f);
    std::string line = stopped
                           ? "at step " + std::to_string(_replayStep) + " of " + std::to_string(_replay.steps.size())
                           : Replay::Describe(_replayResult);
    AddLabel(*_offer, line, 26, 0.5f, 0.6f);
    AddLabel(*_offer, "tap to play this level", 40, 0.3f, 0.4f);
}

bool Session::PlayReplayedLevel(std::string& error) {
    if (!_replayDone) return false;
    if (!OpenStorage(error)) return false;
    _replayDone = false;
    _offering = false;
    if (_offer) {
        _offer->SetActive(false);
        Platform::Scenes::Destroy(*_offer);
        _offer = nullptr;
    }
    // The player's own screen again.
    _world->SetScreenSize(_screen.GameWidth(), _screen.GameHeight());
    SetSafeAreaInsets(_insets);
    Platform::Random::Seed(_seed);
    _running = true;
    _world->RequestLoad(_replay.scene);
    return true;
}

void Session::Shutdown() {
    if (_shutDown) return;
    // A level left before its end is kept as an unfinished run.
    if (!_replaying) EndRecording();
    HideOverlay();
    _countIn = 0;
    if (_paused) {
        _paused = false;
        SetAudioAway(false);
        SetPaused(false);
    }
    // The content owns what the world's objects point to: unload first.
    _world->Shutdown();
    _shutDown = true;
}

}  // namespace Engine
