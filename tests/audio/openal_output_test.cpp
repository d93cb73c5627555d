// The desktop's audio backend on OpenAL Soft, without a sound card: a loopback
// device renders exactly the samples of the frames played (1/60 s each), and
// the wave writer (OpenAL Soft's file output, chosen by its configuration)
// stands in for a device where a window plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/openal/openal_output.h"
#include "engine/audio.h"
#include "engine/sound.h"
#include "platform/audio.h"
#include "tests/support/ContentSession.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kSamplesPerFrame = Engine::kSoundSampleRate / 60;

int Peak(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) peak = std::max(peak, std::abs(int{samples[i]}));
    return peak;
}

// OpenAL Soft reads its configuration once, at the first call of the
// process: before main, every device of this program is pointed at the WAV
// writer, so that no sound card is needed.
const fs::path& WaveFile() {
    static const fs::path file = fs::temp_directory_path() / ("tp-audio-" + std::to_string(::getpid()) + ".wav");
    return file;
}

const bool kWaveWriter = [] {
    fs::path conf = fs::temp_directory_path() / ("tp-alsoft-" + std::to_string(::getpid()) + ".conf");
    std::ofstream(conf) << "drivers = wave\n[wave]\nfile = " << WaveFile().string() << "\n";
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    static const fs::path removeAtExit = conf;
    std::atexit([] {
        std::error_code ec;
        fs::remove(removeAtExit, ec);
        fs::remove(WaveFile(), ec);
    });
    return true;
}();

class OpenAlLevel : public TestSupport::TempDirTest {};

// A second of level 1 around its first cleaned tooth: silent before it (the
// music is stopped so that only effects sound), heard from the frame it was
// cleaned. The second is kept as a WAV file beside the test's data.
TEST_F(OpenAlLevel, SecondOfPlayIsHeardWhereAToothWasCleaned) {
    std::string why;
    std::unique_ptr<AudioBackend::OpenAlOutput> output =
        AudioBackend::OpenAlOutput::OpenLoopback(Engine::kSoundSampleRate, why);
    if (!output) GTEST_SKIP() << why;

    std::vector<std::int16_t> rendered;
    long cleanFrame = -1;
    {
        std::string input = TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/steer_to_win.txt");
        TestSupport::ContentSession session(_dir, 7, input, 1, TP_CONTENT_DIR, output.get());
        ASSERT_GT(Engine::SoundNames().size(), 10u);
        for (long frame = 0; frame < 600 && (cleanFrame < 0 || frame < cleanFrame + 30); ++frame) {
            session.Frames(1);
            if (frame == 1) Platform::Audio::StopMusic();
            for (const Json& e : session.trace)
                if (cleanFrame < 0 && e["event"] == "sound" && e["name"] == "clean") cleanFrame = e["frame"];
            rendered.resize(rendered.size() + kSamplesPerFrame);
            output->Render(rendered.data() + rendered.size() - kSamplesPerFrame, kSamplesPerFrame);
        }
    }
    ASSERT_GE(cleanFrame, 40) << "no tooth was cleaned";
    EXPECT_GT(output->PlaysStarted(), 0);

    // The trace counts frames from 1; rendered frame i follows step i + 1.
    auto at = [](long traceFrame) { return static_cast<std::size_t>(traceFrame - 1) * kSamplesPerFrame; };
    ASSERT_GE(rendered.size(), at(cleanFrame + 30));
    std::vector<std::int16_t> second(rendered.begin() + static_cast<long>(at(cleanFrame - 30)),
                                     rendered.begin() + static_cast<long>(at(cleanFrame + 30)));
    std::string error;
    EXPECT_TRUE(Engine::WriteWav((_dir / "clean_second.wav").string(), second, Engine::kSoundSampleRate, error))
        << error;
    EXPECT_EQ(second.size(), static_cast<std::size_t>(60 * kSamplesPerFrame));

    EXPECT_LT(Peak(rendered, at(cleanFrame - 20), at(cleanFrame)), 30) << "sound before the clean";
    EXPECT_GT(Peak(rendered, at(cleanFrame), at(cleanFrame + 6)), 3000) << "the clean was not heard";
}

// With "drivers = wave" the default device is OpenAL Soft's WAV writer: the
// window's output opens without a sound card and writes its file.
TEST_F(OpenAlLevel, WaveWriterStandsInForASoundCard) {
    std::string why;
    std::unique_ptr<AudioBackend::OpenAlOutput> output = AudioBackend::OpenAlOutput::Open(why);
    ASSERT_TRUE(output) << why;
    Engine::SoundClip clip;
    clip.samples.assign(4410, 1000);
    output->Load(0, clip);
    output->Play(0, 1, 1);
    output.reset();
    std::string written = TestSupport::ReadAll(WaveFile());
    ASSERT_GE(written.size(), 44u);
    EXPECT_EQ(written.substr(0, 4), "RIFF");
    EXPECT_EQ(written.substr(8, 4), "WAVE");
}

}  // namespace
