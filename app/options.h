#pragma once
// The command line of the `toothpaste` runner.
#include <cstdint>
#include <optional>
#include <string>

struct Options {
    bool help = false;
    bool headless = false;
    bool trace = false;
    // --verbose: information lines on stderr too, not only warnings and errors.
    bool verbose = false;
    bool checkContent = false;
    bool autoplay = false;
    // --mute: no sound is played (the trace still records every request).
    bool mute = false;
    // --render-sounds: write every sound of the content there as WAV and exit.
    std::string renderSounds;
    // --levels: levels the bot plays before the run ends (with --autoplay).
    std::optional<int> levels;
    // --skill: how well the bot steers, 0 to 1 (with --autoplay).
    std::optional<float> skill;
    std::string contentDir;  // empty: the default content folder
    std::string scene;       // name or build index; empty: index 0
    std::optional<long> frames;
    std::string inputFile;
    // --replay: play this recording of a level run instead of any input.
    std::string replayFile;
    std::optional<std::uint64_t> seed;
    std::string dataDir;  // empty: the per-user data folder
    // --screenshot: render offscreen and write the last frame there (PNG).
    std::string screenshot;
    // --top-view: the screenshot shows the whole track from above.
    bool topView = false;
    int screenWidth = 540;
    int screenHeight = 960;

    // Fills options from argv; false with a message naming the option on a
    // usage error (unknown option, missing or bad value).
    static bool Parse(int argc, const char* const* argv, Options& out, std::string& error);
    static const char* Usage();
};
