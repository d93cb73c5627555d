/*
 * Plays sound clips through OpenAL, on a sound card or on a loopback device that mixes on request.
 * Both ways of opening build a Device, make its context current and then call MakeSources, which
 * creates one looping music source and a pool for effects. Load fills _buffers by sound id, and
 * the play methods look the id up there and attach its buffer to a source. An id without a buffer
 * is ignored, so a sound must be loaded before it is played.
 */
#include "backends/openal/openal_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "engine/sound.h"

namespace AudioBackend {

namespace {
// Effects that can sound at once, over every sound: the voice limits of the
// sounds keep far fewer in play.
constexpr int kEffectSources = 24;

// ALSA's error handler, as libasound declares it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// While alive, ALSA prints nothing: OpenAL Soft loads it on its own to look
// for a device, and on a machine without a sound card ALSA writes eight
// lines to stderr about it. The same library is found here by name (none is
// linked in: without ALSA there is nothing to silence).
class QuietAlsa {
public:
    // Each step depends on the one before, so a missing library or symbol leaves the object doing
    // nothing.
    QuietAlsa() {
        _library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (_library) _set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(_library, "snd_lib_error_set_handler"));
        if (_set) _set(DropAlsaMessage);
    }
    ~QuietAlsa() {
        // The handler has to be reset before dlclose, because _set points into the library. A null
        // handler brings back ALSA's default one.
        if (_set) _set(nullptr);
        if (_library) dlclose(_library);
    }
    // A copy would reset the handler and close the library a second time.
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    void* _library = nullptr;
    AlsaSetErrorHandler _set = nullptr;
};
}  // namespace

struct OpenAlOutput::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    LPALCDEVICEPAUSESOFT pause = nullptr;
    LPALCDEVICERESUMESOFT resume = nullptr;
    // The context goes first and must not be current when destroyed; OpenAL refuses to close a
    // device that still has one. The early returns of the open functions rely on this cleanup too.
    ~Device() {
        if (context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }
};

OpenAlOutput::OpenAlOutput(std::unique_ptr<Device> device) : _device(std::move(device)) {}

std::unique_ptr<OpenAlOutput> OpenAlOutput::Open(std::string& why, bool quiet) {
    auto d = std::make_unique<Device>();
    std::optional<QuietAlsa> quietAlsa;
    if (quiet) {
        // OpenAL Soft reads its log level once, at its first call.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        quietAlsa.emplace();
    }
    d->device = alcOpenDevice(nullptr);
    // The silence covers only the search for a device; messages about later trouble are printed
    // again.
    quietAlsa.reset();
    if (!d->device) {
        why = "OpenAL found no output device";
        return nullptr;
    }
    d->context = alcCreateContext(d->device, nullptr);
    // The al calls act on the current context, so this has to succeed before MakeSources runs.
    if (!d->context || !alcMakeContextCurrent(d->context)) {
        why = "OpenAL could not make a context on its output device";
        return nullptr;
    }
    // Without the extension both pointers stay null, and Suspend then does nothing.
    if (alcIsExtensionPresent(d->device, "ALC_SOFT_pause_device")) {
        d->pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(d->device, "alcDevicePauseSOFT"));
        d->resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(d->device, "alcDeviceResumeSOFT"));
    }
    std::unique_ptr<OpenAlOutput> out(new OpenAlOutput(std::move(d)));
    // On failure, the destructor of out deletes the sources made so far, then the Device closes.
    if (!out->MakeSources(why)) return nullptr;
    return out;
}

std::unique_ptr<OpenAlOutput> OpenAlOutput::OpenLoopback(int sampleRate, std::string& why) {
    // A null device asks about the library itself, as no device is open yet.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        why = "this OpenAL has no loopback device (ALC_SOFT_loopback)";
        return nullptr;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto d = std::make_unique<Device>();
    d->loopback = true;
    d->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    d->device = open ? open(nullptr) : nullptr;
    if (!d->device || !d->render) {
        why = "OpenAL could not open a loopback device";
        return nullptr;
    }
    // Pairs of name and value, ended by 0. This format fixes what Render writes: one 16-bit sample
    // per frame, so out needs room for 480 values when 480 frames are asked for.
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, sampleRate, 0};
    d->context = alcCreateContext(d->device, attributes);
    if (!d->context || !alcMakeContextCurrent(d->context)) {
        why = "OpenAL could not make a loopback context of mono 16-bit samples";
        return nullptr;
    }
    std::unique_ptr<OpenAlOutput> out(new OpenAlOutput(std::move(d)));
    if (!out->MakeSources(why)) return nullptr;
    return out;
}

void OpenAlOutput::Render(std::int16_t* out, int frames) {
    if (_device->loopback && frames > 0) _device->render(_device->device, out, frames);
}

bool OpenAlOutput::MakeSources(std::string& why) {
    // Clears an error left by earlier calls, so that the checks below see only their own.
    alGetError();
    auto make = [](ALuint& source) {
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return false;
        // Every sound plays at the listener, at full level whatever the distance.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0);
        return true;
    };
    ALuint music = 0;
    if (!make(music)) {
        why = "OpenAL could not make a source";
        return false;
    }
    _music = music;
    alSourcei(_music, AL_LOOPING, AL_TRUE);
    // A library with fewer sources than asked for still plays, with fewer voices.
    for (int i = 0; i < kEffectSources; ++i) {
        ALuint source = 0;
        if (!make(source)) break;
        _sources.push_back(source);
    }
    // Play takes a source by an index modulo the pool's size, so an empty pool must not get past
    // this point.
    if (_sources.empty()) {
        why = "OpenAL could not make a source for effects";
        return false;
    }
    return true;
}

// Runs before the _device member is destroyed, so the context still exists here. Sources go before
// buffers, because OpenAL does not delete a buffer that is attached to a source.
OpenAlOutput::~OpenAlOutput() {
    if (!_device->context) return;
    alcMakeContextCurrent(_device->context);
    for (ALuint s : _sources) {
        alSourceStop(s);
        alDeleteSources(1, &s);
    }
    if (_music) {
        ALuint m = _music;
        alSourceStop(m);
        alDeleteSources(1, &m);
    }
    for (ALuint b : _buffers)
        if (b) alDeleteBuffers(1, &b);
}

void OpenAlOutput::Load(int id, const Engine::SoundClip& clip) {
    if (id < 0) return;
    auto index = static_cast<std::size_t>(id);
    // Ids index the vector directly, and gaps hold 0: loading id 5 first makes six entries, with 0
    // to 4 not loaded.
    if (index >= _buffers.size()) _buffers.resize(index + 1, 0);
    // The first clip loaded under an id stays; a later one for the same id is ignored.
    if (_buffers[index]) return;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return;
    // A buffer of no samples is refused; a sound of none plays a silent one.
    static const std::int16_t silence[1] = {0};
    const std::int16_t* data = clip.samples.empty() ? silence : clip.samples.data();
    auto bytes =
        static_cast<ALsizei>(clip.samples.empty() ? sizeof silence : clip.samples.size() * sizeof(std::int16_t));
    alBufferData(buffer, AL_FORMAT_MONO16, data, bytes, Engine::kSoundSampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return;
    }
    // Stored only after the upload worked, so a failed load leaves 0 and the id stays silent.
    _buffers[index] = buffer;
}

void OpenAlOutput::Play(int id, float gain, float pitch) {
    if (id < 0 || static_cast<std::size_t>(id) >= _buffers.size() || !_buffers[static_cast<std::size_t>(id)]) return;
    // A free source, else the one after the last taken (the oldest, roughly).
    ALuint source = 0;
    for (ALuint s : _sources) {
        ALint state = AL_STOPPED;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            source = s;
            break;
        }
    }
    if (!source) {
        // _next moves only when a busy source is taken over, and wraps at the end of the pool:
        // with 24 sources, 23 is followed by 0.
        source = _sources[_next];
        _next = (_next + 1) % _sources.size();
    }
    // OpenAL does not let the buffer of a playing source be changed, so the source is stopped
    // first.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(_buffers[static_cast<std::size_t>(id)]));
    alSourcef(source, AL_GAIN, gain);
    alSourcef(source, AL_PITCH, pitch);
    alSourcePlay(source);
    ++_started;
}

void OpenAlOutput::PlayMusic(int id, float gain) {
    // An id that is not loaded returns before the stop, so the music already playing goes on.
    if (id < 0 || static_cast<std::size_t>(id) >= _buffers.size() || !_buffers[static_cast<std::size_t>(id)]) return;
    alSourceStop(_music);
    alSourcei(_music, AL_BUFFER, static_cast<ALint>(_buffers[static_cast<std::size_t>(id)]));
    alSourcef(_music, AL_GAIN, gain);
    alSourcePlay(_music);
}

void OpenAlOutput::SetMusicGain(float gain) { alSourcef(_music, AL_GAIN, gain); }

void OpenAlOutput::StopMusic() {
    alSourceStop(_music);
    // Detaches the buffer, so the music source no longer holds on to it; PlayMusic attaches one
    // again.
    alSourcei(_music, AL_BUFFER, 0);
}

void OpenAlOutput::StopAll() {
    // Effect sources keep their buffers here, which Play replaces when it next takes them.
    for (ALuint s : _sources) alSourceStop(s);
    StopMusic();
}

// The listener's gain scales the whole mix, so muting and unmuting leave the gain of each source
// as it was.
void OpenAlOutput::SetMasterGain(float gain) { alListenerf(AL_GAIN, gain); }

void OpenAlOutput::Suspend(bool away) {
    // Both functions are required, so a device is not paused unless it can also be resumed.
    if (_device->loopback || !_device->pause || !_device->resume) return;
    if (away)
        _device->pause(_device->device);
    else
        _device->resume(_device->device);
}

}  // namespace AudioBackend
