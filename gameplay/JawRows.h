#pragma once
// Lays a level's jaw out from its rows when the scene loads: one character a
// lane for each row (the level files' cells: . healthy, d dirty, o a hole,
// s a saw, r and R a refill over a healthy or a dirty tooth), each cell an
// instance of its prefab. A level of a thousand teeth is then a few lines of
// its scene file instead of a thousand objects, which keeps the browser's
// download small; what is built is what the objects written out would be:
// the same prefabs, places and names ("Tooth L3", "Saw C7", "Refill 1"), a
// saw's soft shadow on the gum beside it ("Shadow C7": the blade spins, so
// its shadow cannot be its child).
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/scene.h"

namespace Project::Scripts::Teeth {

class JawRows : public Platform::Component {
public:
    void Awake() override;

    std::vector<std::string> rows;
    // The x of each lane, left to right.
    std::vector<float> lanes;
    // Where the first row lies along the track, and the distance between rows.
    float first = 5;
    float step = 2.5f;
    float toothY = 0.5f;
    float sawY = 0.9f;
    float refillY = 2;
    float shadowY = 0.03f;
    std::string healthy = "prefabs/tooth_healthy.json";
    std::string dirty = "prefabs/tooth_dirty.json";
    std::string bad = "prefabs/tooth_bad.json";
    std::string saw = "prefabs/saw.json";
    std::string refill = "prefabs/pickup.json";
    std::string shadow = "prefabs/shadow.json";
    // Where the refills go; the jaw's own object when left empty.
    Platform::Ref<Platform::GameObject> pickups;

    // The lanes' names, left to right: L C R for three, LL L R RR for four.
    static std::vector<std::string> LaneNames(std::size_t count);

    static void Describe(Platform::ClassBuilder<JawRows>& c);
};

}  // namespace Project::Scripts::Teeth
