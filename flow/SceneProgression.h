#pragma once
// Level bookkeeping on the system object of every scene: the build index of
// the level to play and the player's level number, both kept in the
// preferences store, and every scene change of the game (boot to level,
// replay, next level, random levels once all are passed).
#include <cstdint>

#include "composition/InjectedMono.h"
#include "services/AnalyticsHandler.h"

namespace Template::Scripts {

class SceneProgression : public DI::InjectedMono {
public:
    static constexpr const char* CurrentSceneKey = "CurrentScene";
    static constexpr const char* TotalFinishedScenesKey = "TotalFinishedScenes";

    // Read from the store on every call; 1 when nothing is stored. A value of
    // the scene count or more means every level has been passed.
    std::int32_t CurrentScene() const;
    // The player's level number: 1 plus the moves to a next level.
    std::int32_t TotalFinishedScenes() const;

    // Replays the stored level (the last one once all are passed).
    void ReloadScene();
    // Counts a finished level and loads the next one; past the last level a
    // random level when isFinalRandom, else the last level again.
    void LoadNextScene(bool isFinalRandom);
    // Loads the stored level from the boot scene, clamped to the levels.
    void LoadNextSceneFromFirstScene();

    // Reports the level start in level scenes (not in the boot scene).
    void OnSyncAfterStart() override;

    static void Describe(Platform::ClassBuilder<SceneProgression>& c);

private:
    void CurrentScene(std::int32_t value);
    void TotalFinishedScenes(std::int32_t value);

    Platform::Ref<Analytics::AnalyticsHandler> _analytics;
};

}  // namespace Template::Scripts
