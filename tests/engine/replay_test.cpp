// Recordings of level runs as bytes and links: what is written reads back the
// same, a steady drag costs next to nothing, and a damaged, truncated,
// oversized or hostile file is refused with a message saying what is wrong.
// The folder of kept runs: the last twenty and each level's best.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/replay.h"
#include "engine/replay_store.h"
#include "tests/support/Program.h"

namespace {

using Engine::Replay::Decode;
using Engine::Replay::Encode;
using Engine::Replay::Outcome;
using Engine::Replay::Recording;
using Engine::Replay::StepInput;

// A run of a few seconds with every kind of input: a tap, a held drag, keys.
Recording SampleRun(int steps = 600) {
    Recording r;
    r.build = "toothpaste test";
    r.contentHash = 0x0123456789abcdefULL;
    r.seed = 42;
    r.random[0] = 0xfeedfacecafebeefULL;
    r.random[1] = 7;
    r.scene = 2;
    r.sceneName = "Level 2";
    r.height = 1169;
    r.insets = {0, 34.5f, 0, 47.25f};
    r.saved = {{"CurrentScene", 2}, {"PlayerMoney", 150}, {"Minus", -3}};
    StepInput s;
    for (int i = 0; i < steps; ++i) {
        s.down = i == 10;
        s.up = i == 400;
        s.held = i >= 10 && i < 400;
        if (s.held) s.x += (i / 50) % 2 ? -3 : 5;
        s.y = 800 * 4;
        s.keys[5] = i == 450 ? 3 : i > 450 && i < 460 ? 1 : i == 460 ? 4 : 0;
        r.steps.push_back(s);
    }
    for (int i = 0; i < steps / 60; ++i) r.checks.push_back({{static_cast<std::uint16_t>(i), 1, 2, 3, 4}});
    r.final = {{9, 8, 7, 6, 5}};
    r.result = {Outcome::Win, 25, 31, 150, 300};
    return r;
}

void ExpectSame(const Recording& a, const Recording& b) {
    EXPECT_EQ(a.build, b.build);
    EXPECT_EQ(a.contentHash, b.contentHash);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.random[0], b.random[0]);
    EXPECT_EQ(a.random[1], b.random[1]);
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.sceneName, b.sceneName);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.insets.bottom, b.insets.bottom);
    EXPECT_EQ(a.insets.top, b.insets.top);
    EXPECT_EQ(a.saved, b.saved);
    EXPECT_TRUE(a.steps == b.steps);
    EXPECT_TRUE(a.checks == b.checks);
    EXPECT_TRUE(a.final == b.final);
    EXPECT_TRUE(a.result == b.result);
}

// The bytes with their checksum made right again, as a hostile file would
// carry one.
std::string Signed(std::string bytes) {
    bytes.resize(bytes.size() - 4);
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(h >> (8 * i));
    return bytes;
}

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
    Recording run = SampleRun();
    Recording back;
    std::string bytes = Encode(run);
    ASSERT_EQ(Decode(bytes, back), std::nullopt);
    ExpectSame(run, back);

    std::string text = Engine::Replay::ToLinkText(bytes);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    std::string fromLink;
    ASSERT_EQ(Engine::Replay::FromLinkText(text, fromLink), std::nullopt);
    EXPECT_EQ(fromLink, bytes);
}

TEST(ReplayFormat, AMinuteOfSteadySteeringIsWellUnderTwoKilobytes) {
    Recording run = SampleRun(0);
    StepInput s;
    s.held = true;
    s.y = 3200;
    // A finger drifting right at an even pace, then back, for 60 s.
    for (int i = 0; i < 3600; ++i) {
        s.down = i == 0;
        s.x += i < 1800 ? 2 : -2;
        run.steps.push_back(s);
    }
    for (int i = 0; i < 60; ++i) run.checks.push_back({{1, 2, 3, 4, 5}});
    std::size_t size = Encode(run).size();
    EXPECT_LT(size, 1000u);
    // The checks are most of it: ten bytes a second.
    EXPECT_GT(size, 600u);
}

TEST(ReplayFormat, APointerPositionReachesTheGameOnTheQuarterPixelGrid) {
    struct Case {
        float in, out;
    };
    for (Case c : std::vector<Case>{{270, 270}, {270.1f, 270}, {270.13f, 270.25f}, {-0.3f, -0.25f}, {1e30f, 262144}}) {
        EXPECT_EQ(Engine::Replay::Quantise(c.in), c.out) << c.in;
    }
    Engine::InputEvents e;
    e.pointer = {100.75f, 3.5f};
    e.pointerHeld = true;
    e.keysWentDown[3] = e.keys[3] = true;
    Engine::InputEvents back;
    Engine::Replay::ToEvents(Engine::Replay::FromEvents(e), back);
    EXPECT_EQ(back.pointer.x, 100.75f);
    EXPECT_EQ(back.pointer.y, 3.5f);
    EXPECT_TRUE(back.pointerHeld && back.keys[3] && back.keysWentDown[3] && !back.keysWentUp[3]);
}

TEST(ReplayFormat, EveryTruncationIsRefused) {
    std::string bytes = Encode(SampleRun(120));
    int sayWhere = 0;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Recording out;
        auto error = Decode(bytes.substr(0, n), out);
        ASSERT_TRUE(error) << n;
        sayWhere += error->starts_with("truncated at byte ");
    }
    // Cut in the middle, a file runs out of bytes and says where.
    Recording out;
    auto half = Decode(bytes.substr(0, bytes.size() / 2), out);
    ASSERT_TRUE(half);
    EXPECT_NE(half->find("truncated at byte "), std::string::npos) << *half;
    EXPECT_NE(half->find("(the "), std::string::npos) << *half;
    EXPECT_GT(sayWhere, static_cast<int>(bytes.size()) / 2);
}

TEST(ReplayFormat, BadFilesAreRefusedNamingWhatIsWrong) {
    std::string good = Encode(SampleRun(120));
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    std::string future = good;
    future[4] = 2;
    // A step count far past an hour, with its checksum made right.
    std::string header = Encode(SampleRun(0));
    // From the end: the checksum, the result's four numbers (6 bytes) and
    // outcome, the final check, the check count, then the step count.
    std::size_t at = header.size() - 4 - 6 - 1 - 10 - 1 - 1;
    std::string endless = header.substr(0, at) + std::string("\xff\xff\xff\x7f", 4) + header.substr(at + 1);
    std::string longRun = Encode(SampleRun(1));
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a recording of this game"},
        {"another file", "{\"format\": \"toothpaste-prefs\"}", "not a recording of this game"},
        {"one byte changed", flipped, "damaged: its checksum does not match"},
        {"a newer format", future, "format version 2, where this build reads version 1"},
        {"bytes after the end", Signed(good + "xyzw"), "bytes after the end of the recording"},
        {"too large", std::string(Engine::Replay::kMostBytes + 1, 'T'), "too large"},
        {"an hour and more of steps", Signed(endless), "more than the 216000 allowed"},
    };
    for (const Case& c : cases) {
        Recording out;
        auto error = Decode(c.bytes, out);
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->find(c.says), std::string::npos) << c.name << ": " << *error;
    }
    std::string bytes;
    auto bad = Engine::Replay::FromLinkText("VFBSUA!!", bytes);
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->find("position 7"), std::string::npos) << *bad;
}

class ReplayStore : public TestSupport::TempDirTest {};

TEST_F(ReplayStore, KeepsTheLastTwentyRunsAndEachLevelsBest) {
    Engine::Replay::Store store((_dir / "replays").string());
    auto keep = [&](Outcome outcome, int cleaned, int scene = 1) {
        Recording run = SampleRun(60);
        run.scene = scene;
        run.result.outcome = outcome;
        run.result.cleaned = cleaned;
        Engine::Replay::Store::Changes changes;
        std::string error;
        EXPECT_TRUE(store.Keep(run, Encode(run), changes, error)) << error;
        return changes;
    };
    auto bestCleaned = [&](int scene) {
        Recording best;
        auto error =
            Engine::Replay::ReadFile((_dir / "replays" / Engine::Replay::Store::BestName(scene)).string(), best);
        EXPECT_EQ(error, std::nullopt);
        return best.result.outcome == Outcome::Win ? best.result.cleaned : -best.result.cleaned;
    };
    keep(Outcome::Loss, 30);
    EXPECT_EQ(bestCleaned(1), -30);
    keep(Outcome::Win, 10);  // a win beats a loss however clean
    EXPECT_EQ(bestCleaned(1), 10);
    auto changes = keep(Outcome::Win, 9);
    EXPECT_EQ(bestCleaned(1), 10);
    EXPECT_EQ(changes.written, std::vector<std::string>{"run-000003.tpr"});
    keep(Outcome::Win, 12, 2);
    EXPECT_EQ(bestCleaned(1), 10);
    EXPECT_EQ(bestCleaned(2), 12);
    for (int i = 0; i < 20; ++i) changes = keep(Outcome::Unfinished, 0);
    EXPECT_EQ(changes.removed, std::vector<std::string>{"run-000004.tpr"});
    std::vector<std::string> runs = store.Runs();
    ASSERT_EQ(runs.size(), 20u);
    EXPECT_EQ(runs.front(), "run-000005.tpr");
    EXPECT_EQ(runs.back(), "run-000024.tpr");
    EXPECT_EQ(bestCleaned(1), 10);
}

TEST_F(ReplayStore, AFailedWriteSaysSoAndLeavesTheKeptRunsAsTheyWere) {
    // Where the folder should be, a file: nothing can be written in it.
    std::ofstream((_dir / "replays").string()) << "not a folder";
    Engine::Replay::Store store((_dir / "replays").string());
    Recording run = SampleRun(60);
    Engine::Replay::Store::Changes changes;
    std::string error;
    EXPECT_FALSE(store.Keep(run, Encode(run), changes, error));
    EXPECT_NE(error.find("replays"), std::string::npos) << error;
    EXPECT_TRUE(changes.written.empty());

    Recording out;
    auto unreadable = Engine::Replay::ReadFile((_dir / "missing.tpr").string(), out);
    ASSERT_TRUE(unreadable);
    EXPECT_NE(unreadable->find("missing.tpr"), std::string::npos) << *unreadable;
}

}  // namespace
