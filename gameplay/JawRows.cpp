/*
 * Builds the jaw's teeth, saws, shadows and refills from rows of characters as the component
 * awakes. Awake walks the rows along z and the lanes along x, picks a prefab for each character
 * and names each instance by lane and row, with the lane part coming from LaneNames. Malformed
 * rows and unknown characters are logged and left out while the rest is still built.
 */
#include "gameplay/JawRows.h"

#include "platform/log.h"

namespace Project::Scripts::Teeth {

void JawRows::Describe(Platform::ClassBuilder<JawRows>& c) {
    c.Field<&JawRows::rows>("rows");
    c.Field<&JawRows::lanes>("lanes");
    c.Field<&JawRows::first>("first");
    c.Field<&JawRows::step>("step");
    c.Field<&JawRows::toothY>("toothY");
    c.Field<&JawRows::sawY>("sawY");
    c.Field<&JawRows::refillY>("refillY");
    c.Field<&JawRows::shadowY>("shadowY");
    c.Field<&JawRows::healthy>("healthy");
    c.Field<&JawRows::dirty>("dirty");
    c.Field<&JawRows::bad>("bad");
    c.Field<&JawRows::saw>("saw");
    c.Field<&JawRows::refill>("refill");
    c.Field<&JawRows::shadow>("shadow");
    c.Field<&JawRows::pickups>("pickups");
}

// Names lengthen away from the middle, and only an odd count has a C: five lanes give LL, L, C, R,
// RR, and none gives an empty list.
std::vector<std::string> JawRows::LaneNames(std::size_t count) {
    std::vector<std::string> names;
    std::size_t half = count / 2;
    for (std::size_t i = 0; i < half; ++i) names.push_back(std::string(half - i, 'L'));
    if (count % 2) names.push_back("C");
    for (std::size_t i = 0; i < half; ++i) names.push_back(std::string(i + 1, 'R'));
    return names;
}

void JawRows::Awake() {
    Platform::GameObject& jaw = GetGameObject();
    // Refills are placed in this parent's local space, so they sit over their teeth only if
    // `pickups` is placed as the jaw is.
    Platform::GameObject& refills = pickups ? *pickups : jaw;
    std::vector<std::string> names = LaneNames(lanes.size());
    int refillCount = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string& row = rows[r];
        // A row must have one cell for each lane, as the same index reads both lists. A skipped
        // row leaves a gap, because the rows after it take their z from their own index.
        if (row.size() != lanes.size()) {
            Platform::Log::Error(jaw.Path() + ": row " + std::to_string(r) + " \"" + row + "\" has " +
                                 std::to_string(row.size()) + " cells for " + std::to_string(lanes.size()) + " lanes");
            continue;
        }
        // With the defaults, row 3 lies at 5 + 3 * 2.5 = 12.5.
        float z = first + static_cast<float>(r) * step;
        for (std::size_t i = 0; i < row.size(); ++i) {
            char c = row[i];
            // For r and R this picks only the tooth underneath; the refill is added further down.
            const std::string* prefab = c == '.' || c == 'r'   ? &healthy
                                        : c == 'd' || c == 'R' ? &dirty
                                        : c == 'o'             ? &bad
                                        : c == 's'             ? &saw
                                                               : nullptr;
            if (!prefab) {
                Platform::Log::Error(jaw.Path() + ": row " + std::to_string(r) + ": unknown cell '" +
                                     std::string(1, c) + "'");
                continue;
            }
            bool isSaw = c == 's';
            if (Platform::GameObject* tooth = Platform::Scenes::Instantiate(*prefab, &jaw)) {
                tooth->SetName((isSaw ? "Saw " : "Tooth ") + names[i] + std::to_string(r));
                tooth->GetTransform().SetLocalPosition({lanes[i], isSaw ? sawY : toothY, z});
            }
            // An empty shadow path turns the shadows off.
            if (isSaw && !shadow.empty()) {
                if (Platform::GameObject* blob = Platform::Scenes::Instantiate(shadow, &jaw)) {
                    blob->SetName("Shadow " + names[i] + std::to_string(r));
                    blob->GetTransform().SetLocalPosition({lanes[i], shadowY, z});
                }
            }
            if (c == 'r' || c == 'R') {
                if (Platform::GameObject* pickup = Platform::Scenes::Instantiate(refill, &refills)) {
                    // Counted over the whole jaw and only when an instance was made, so refill
                    // numbers have no gaps, unlike the row numbers in tooth names.
                    pickup->SetName("Refill " + std::to_string(++refillCount));
                    pickup->GetTransform().SetLocalPosition({lanes[i], refillY, z});
                }
            }
        }
    }
}

}  // namespace Project::Scripts::Teeth
