// A best win's track: what is written reads back on its grid, small for a
// steady run, and a damaged or cut file is refused, saying what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "engine/ghost_track.h"

namespace {

using GhostTrack = Engine::Replay::Track;

// A tube's run: forward at 8 units a second, a lane change in the middle.
GhostTrack SteadyTubeRun() {
    GhostTrack t;
    t.contentHash = 0x1234567890abcdefull;
    float x = 0;
    for (int i = 0; i < 600; ++i) {
        if (i > 200 && i < 240) x += 0.05f;
        t.points.push_back({x, 0.5f, -20.0f + i * (8.0f / 60)});
    }
    return t;
}

TEST(TrackFormat, WhatIsWrittenReadsBackOnItsGrid) {
    GhostTrack run = SteadyTubeRun();
    std::string bytes = Engine::Replay::EncodeTrack(run);
    GhostTrack back;
    ASSERT_EQ(Engine::Replay::DecodeTrack(bytes, back), std::nullopt);
    EXPECT_EQ(back.contentHash, run.contentHash);
    ASSERT_EQ(back.points.size(), run.points.size());
    for (std::size_t i = 0; i < run.points.size(); ++i) {
        Platform::Vector3 grid = Engine::Replay::OnTrackGrid(run.points[i]);
        EXPECT_EQ(back.points[i].x, grid.x) << i;
        EXPECT_EQ(back.points[i].y, grid.y) << i;
        EXPECT_EQ(back.points[i].z, grid.z) << i;
        EXPECT_NEAR(back.points[i].z, run.points[i].z, 1.0 / Engine::Replay::kTrackUnitsPerMetre) << i;
    }
    // Read again, written again: the same bytes.
    EXPECT_EQ(Engine::Replay::EncodeTrack(back), bytes);
    // Ten seconds of play in some two bytes a step: a byte for what moves,
    // a byte for the move forward.
    EXPECT_LT(bytes.size(), 2 * run.points.size() + 64) << bytes.size();
}

TEST(TrackFormat, BadFilesAreRefusedNamingWhatIsWrong) {
    std::string good = Engine::Replay::EncodeTrack(SteadyTubeRun());
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    struct Case {
        std::string bytes, says;
    };
    for (const Case& c : {Case{"", "not a track"}, Case{"TPRP\x01", "not a track"}, Case{"TPGT\x01", "truncated"},
                          Case{flipped, "checksum"}}) {
        GhostTrack out;
        auto error = Engine::Replay::DecodeTrack(c.bytes, out);
        ASSERT_TRUE(error) << c.says;
        EXPECT_NE(error->find(c.says), std::string::npos) << *error;
        EXPECT_TRUE(out.points.empty());
    }
    // Every cut is refused, never read as a shorter track.
    for (std::size_t n = 0; n < good.size(); ++n) {
        GhostTrack out;
        EXPECT_TRUE(Engine::Replay::DecodeTrack(std::string_view(good).substr(0, n), out)) << n;
    }
}

}  // namespace
