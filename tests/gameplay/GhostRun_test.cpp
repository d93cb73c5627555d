// The ghost of a best win fades as it comes over the player's tube: gone
// where the two bodies overlap, whole one lane aside or a tube's length
// ahead or behind, so the player's tube is never drawn under it.
#include <gtest/gtest.h>

#include "gameplay/GhostRun.h"

namespace {

TEST(GhostRun, FadesAsItComesOverThePlayersTube) {
    Project::Scripts::ToothPaste::GhostRun ghost;
    struct Case {
        const char* where;
        float sideways, lengthways;
        float low, high;  // how much shows
    };
    for (const Case& c : {Case{"right on it", 0, 0, 0, 0}, Case{"half over it, behind", 0, -0.8f, 0, 0},
                          Case{"half a lane aside", 0.8f, 0, 0.2f, 0.8f}, Case{"one lane aside", -1.7f, 0, 1, 1},
                          Case{"a length ahead", 0.3f, 3.0f, 1, 1}, Case{"far behind", 0, -9.0f, 1, 1}}) {
        float shown = ghost.Shown(c.sideways, c.lengthways);
        EXPECT_GE(shown, c.low) << c.where;
        EXPECT_LE(shown, c.high) << c.where;
    }
}

}  // namespace
