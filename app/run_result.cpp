/*
 * Builds a run's result by comparing the stored coin balance with the one saved in the recording,
 * and by reading the first level controller and teeth counter found in the scene.
 */
#include "app/run_result.h"

#include <vector>

#include "platform/preferences.h"
#include "platform/scene.h"
#include "gameplay/LevelController.h"
#include "gameplay/TeethCounter.h"

Engine::Replay::Result GameRunResult(const Engine::Replay::Recording& run) {
    Engine::Replay::Result r;
    r.balance = Platform::Preferences::GetInt("PlayerMoney", 0);
    // Stays 0 when the recording saved no balance, so the payout is then the whole balance; 100
    // saved and 130 now give 30.
    std::int32_t before = 0;
    for (const auto& [key, value] : run.saved)
        if (key == "PlayerMoney") before = value;
    r.payout = r.balance - before;
    using Project::Scripts::Level::LevelController;
    using Project::Scripts::Level::LevelSystem;
    std::vector<LevelController*> levels;
    Platform::Scenes::FindAll(levels, true);
    // With no controller, or in any other phase, the outcome keeps its default.
    if (!levels.empty()) {
        if (levels.front()->levelSwitching == LevelSystem::FinishWin) r.outcome = Engine::Replay::Outcome::Win;
        if (levels.front()->levelSwitching == LevelSystem::FinishLose) r.outcome = Engine::Replay::Outcome::Loss;
    }
    std::vector<Project::Scripts::Teeth::TeethCounter*> counters;
    Platform::Scenes::FindAll(counters, true);
    if (!counters.empty()) {
        r.cleaned = counters.front()->teethCleaned;
        r.dirty = counters.front()->teethRemains;
    }
    return r;
}
