/*
 * Turns the command line into an Options struct, or into one error message. Parse walks the
 * arguments once: each is split into a name and an optional inline value, matched against the
 * known names, and its value is checked and stored in the caller's struct. The rules between
 * options are tested after that walk, on the filled struct, so the order of the arguments doesn't
 * matter to them. The number helpers accept a text only when all of it is used up, and Usage holds
 * the help text, written by hand.
 */
#include "app/options.h"

#include <charconv>
#include <string_view>

namespace {

// Reads a decimal integer that must fill the whole text. std::from_chars skips no spaces and takes
// no plus sign, and it takes a minus sign only when T is signed. On false, out may still have
// changed: "12ab" stores 12 before the end check fails.
template <class T>
bool ParseInteger(std::string_view text, T& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // A number too large for T sets ec; trailing characters leave end short of the text's end.
    // Both tests are needed.
    return ec == std::errc() && end == text.data() + text.size();
}

// "540x960", each side 1 to 16384 pixels.
bool ParseScreen(std::string_view text, int& width, int& height) {
    // Splits at the first 'x': "540x960" has it at index 3, giving "540" and "960". In "540x960x2"
    // the second part is "960x2", which ParseInteger refuses. In "540x" the second part starts
    // exactly at the end, which substr allows, and is then refused as empty.
    std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    if (!ParseInteger(text.substr(0, x), width) || !ParseInteger(text.substr(x + 1), height)) return false;
    return width >= 1 && height >= 1 && width <= 16384 && height <= 16384;
}

// The upper bound for --levels. The error text in Parse spells out the same number, so change both
// together. With the 7200 frames per level named in the usage text, the largest run is 720,000,000
// frames, which still fits in 32 bits.
constexpr int kMostLevels = 100000;

}  // namespace

// Returns one string literal with static lifetime, so the caller must not free it. The defaults
// and option names in it are not generated: a change in Parse or in the Options initialisers has
// to be repeated here.
const char* Options::Usage() {
    return "Usage: toothpaste [options]\n"
           "\n"
           "Runs the toothpaste game. Without --headless it opens a window (when this\n"
           "build has the window backend and a display is available; otherwise it\n"
           "says so and runs headless). Drag with the mouse to steer; Ctrl+Q or\n"
           "closing the window quits. The game steps 1/60 s at a time on every host;\n"
           "headless runs draw nothing, unless --screenshot asks for the last frame.\n"
           "\n"
           "Options:\n"
           "  --headless           run without a window\n"
           "  --screenshot FILE    run without a window at the fixed frame time, render\n"
           "                       offscreen (no display needed) and write the last\n"
           "                       frame to FILE as PNG\n"
           "  --top-view           with --screenshot: draw the whole track from straight\n"
           "                       above, without the user interface (a level's plan)\n"
           "  --content DIR        content folder (default: the repository's content/,\n"
           "                       else content/ next to the executable)\n"
           "  --scene NAME|INDEX   start at this scene of the build list (default: 0)\n"
           "  --frames N           run N frames (default: 600, or longer to cover the\n"
           "                       input file and one second after it; in a window:\n"
           "                       until it is closed)\n"
           "  --input FILE         scripted input, one time-stamped action per line\n"
           "  --replay FILE        play a recorded level run (the data folder's\n"
           "                       replays/ keeps the last 20 and each level's best)\n"
           "                       and print its result; nothing is saved\n"
           "  --seed N             seed of the random source (default: a fresh one,\n"
           "                       printed in the trace)\n"
           "  --data-dir DIR       where the preferences file, the event log and the\n"
           "                       recordings (replays/) live (default:\n"
           "                       $XDG_DATA_HOME/toothpaste or ~/.local/share/toothpaste)\n"
           "  --screen WxH         screen size in pixels (default: 540x960); a window\n"
           "                       opens at this size and may be resized\n"
           "  --trace              print one JSON object per line on standard output:\n"
           "                       engine events and log lines of every level\n"
           "  --verbose            show the log's information lines on stderr too\n"
           "                       (without it, only warnings and errors)\n"
           "  --autoplay           a bot plays: it taps the start screen, steers towards\n"
           "                       dirty teeth and pickups and away from holes and saws,\n"
           "                       plays the lottery and replays lost levels; one line\n"
           "                       per level result\n"
           "  --levels N           with --autoplay: end the run after N level results\n"
           "                       (default: 1; --frames then defaults to N x 7200)\n"
           "  --skill S            with --autoplay: how well the bot steers, from 0 to 1\n"
           "                       (default 1). Below 1 it reacts later, wobbles about\n"
           "                       its line and looks less far ahead; the seed drives\n"
           "                       the wobble\n"
           "  --mute               play no sound (the trace still lists the requests)\n"
           "  --render-sounds DIR  write every sound of the content into DIR as a WAV\n"
           "                       file (NAME.wav) and exit\n"
           "  --check-content      validate every scene and asset of the content folder\n"
           "  --help               show this text\n"
           "\n"
           "Exit status: 0 ok, 1 content or input error (or the bot played fewer levels\n"
           "than asked), 2 usage error.\n";
}

// Fills out as it goes, so after a false return it can hold the options read before the error.
// Pass a fresh Options, because the checks at the end read every value in it, not just those set
// by this call. When an option is repeated, the last value wins.
bool Options::Parse(int argc, const char* const* argv, Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg;
        // Stays empty without '=', which keeps "--mute" apart from "--mute=": the second has a
        // value, though an empty one, and is refused.
        std::optional<std::string_view> inlineValue;
        // Only the first '=' splits, so "--content=a=b" gives the value "a=b". Arguments without
        // the two dashes are left whole, so "-h=1" matches no option.
        if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        auto flag = [&](bool& target) {
            if (inlineValue) {
                error = "option " + std::string(name) + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        // The option's value: after '=' or the next argument.
        auto value = [&](std::string_view& v) {
            if (inlineValue) {
                v = *inlineValue;
            } else if (i + 1 < argc) {
                // Moves the loop's own index, so the value is not read again as an option. The
                // argument is taken whatever it looks like: "--content --mute" names a folder
                // called "--mute".
                v = argv[++i];
            } else {
                error = "option " + std::string(name) + " needs a value";
                return false;
            }
            // Refusing empty values lets an empty string in Options mean that the option was not
            // given; the checks after the loop depend on this.
            if (v.empty()) {
                error = "option " + std::string(name) + " needs a value";
                return false;
            }
            return true;
        };
        // The result is false in every case, so a branch can set the message and leave Parse in
        // one statement.
        auto bad = [&](std::string_view v, const char* expected) {
            error = "bad value \"" + std::string(v) + "\" for " + std::string(name) + ": expected " + expected;
            return false;
        };

        std::string_view v;
        if (name == "--help" || name == "-h") {
            // Parsing goes on after this, so a wrong option later on still makes Parse fail.
            if (!flag(out.help)) return false;
        } else if (name == "--headless") {
            if (!flag(out.headless)) return false;
        } else if (name == "--trace") {
            if (!flag(out.trace)) return false;
        } else if (name == "--check-content") {
            if (!flag(out.checkContent)) return false;
        } else if (name == "--top-view") {
            if (!flag(out.topView)) return false;
        } else if (name == "--autoplay") {
            if (!flag(out.autoplay)) return false;
        } else if (name == "--mute") {
            if (!flag(out.mute)) return false;
        } else if (name == "--verbose") {
            if (!flag(out.verbose)) return false;
        } else if (name == "--render-sounds") {
            if (!value(v)) return false;
            out.renderSounds = v;
        } else if (name == "--levels") {
            // Read into a local first, so a refused number never reaches out.
            int levels = 0;
            if (!value(v)) return false;
            if (!ParseInteger(v, levels) || levels < 1 || levels > kMostLevels)
                return bad(v, "a number of levels from 1 to 100000");
            out.levels = levels;
        } else if (name == "--skill") {
            float skill = 0;
            if (!value(v)) return false;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), skill);
            // Written as a negated range test so that "nan", which from_chars accepts, is refused
            // too: both of its comparisons are false.
            if (ec != std::errc() || end != v.data() + v.size() || !(skill >= 0 && skill <= 1))
                return bad(v, "a number from 0 to 1");
            out.skill = skill;
        } else if (name == "--content") {
            if (!value(v)) return false;
            out.contentDir = v;
        } else if (name == "--scene") {
            if (!value(v)) return false;
            out.scene = v;
        } else if (name == "--frames") {
            long frames = 0;
            if (!value(v)) return false;
            // 0 is a valid count and differs from leaving the option out, which keeps frames
            // without a value.
            if (!ParseInteger(v, frames) || frames < 0) return bad(v, "a number of frames, 0 or more");
            out.frames = frames;
        } else if (name == "--input") {
            if (!value(v)) return false;
            out.inputFile = v;
        } else if (name == "--replay") {
            if (!value(v)) return false;
            out.replayFile = v;
        } else if (name == "--seed") {
            // Unsigned, so "-1" is refused instead of wrapping round to a huge seed.
            std::uint64_t seed = 0;
            if (!value(v)) return false;
            if (!ParseInteger(v, seed)) return bad(v, "a whole number from 0 to 18446744073709551615");
            out.seed = seed;
        } else if (name == "--screenshot") {
            if (!value(v)) return false;
            out.screenshot = v;
        } else if (name == "--data-dir") {
            if (!value(v)) return false;
            out.dataDir = v;
        } else if (name == "--screen") {
            if (!value(v)) return false;
            // Unlike the other numbers, these are written straight into out, even when the range
            // check then fails.
            if (!ParseScreen(v, out.screenWidth, out.screenHeight)) return bad(v, "WIDTHxHEIGHT such as 540x960");
        } else {
            // Plain words without dashes end up here as well. The message quotes the whole
            // argument, including any "=value".
            error = "unknown option \"" + std::string(arg) + "\"";
            return false;
        }
    }
    if (out.levels && !out.autoplay) {
        error = "option --levels needs --autoplay";
        return false;
    }
    if (out.topView && out.screenshot.empty()) {
        error = "option --top-view needs --screenshot";
        return false;
    }
    // Tests whether a value is present, not its size, so "--skill 0" needs --autoplay too.
    if (out.skill && !out.autoplay) {
        error = "option --skill needs --autoplay";
        return false;
    }
    // A seed of 0 also conflicts, since only its presence counts. --levels and --skill need no
    // mention: the checks above have already tied them to --autoplay, which is excluded here.
    if (!out.replayFile.empty() && (out.autoplay || !out.inputFile.empty() || !out.scene.empty() || out.seed)) {
        error =
            "option --replay cannot be combined with --autoplay, --input, --scene or --seed: the recording holds them";
        return false;
    }
    if (out.autoplay && !out.inputFile.empty()) {
        error = "options --autoplay and --input cannot be combined: the bot is the input";
        return false;
    }
    return true;
}
