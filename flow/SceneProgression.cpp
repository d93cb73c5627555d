#include "flow/SceneProgression.h"

#include <limits>
#include <string_view>

#include "composition/Markers.h"
#include "platform/preferences.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace Template::Scripts {

void SceneProgression::Describe(Platform::ClassBuilder<SceneProgression>& c) {
    c.Base<DI::InjectedMono>();
    c.Point<&SceneProgression::_analytics, DI::In>("_analytics");
}

std::int32_t SceneProgression::CurrentScene() const { return Platform::Preferences::GetInt(CurrentSceneKey, 1); }

void SceneProgression::CurrentScene(std::int32_t value) { Platform::Preferences::SetInt(CurrentSceneKey, value); }

std::int32_t SceneProgression::TotalFinishedScenes() const {
    return Platform::Preferences::GetInt(TotalFinishedScenesKey, 1);
}

void SceneProgression::TotalFinishedScenes(std::int32_t value) {
    Platform::Preferences::SetInt(TotalFinishedScenesKey, value);
}

void SceneProgression::LoadNextSceneFromFirstScene() {
    int count = Platform::Scenes::Count();
    if (CurrentScene() >= count) CurrentScene(count - 1);
    if (CurrentScene() <= 0) CurrentScene(1);
    Platform::Scenes::Load(CurrentScene());
}

void SceneProgression::ReloadScene() {
    int count = Platform::Scenes::Count();
    if (CurrentScene() >= count) CurrentScene(count - 1);
    _analytics->Restart(TotalFinishedScenes());
    Platform::Scenes::Load(CurrentScene());
}

void SceneProgression::LoadNextScene(bool isFinalRandom) {
    std::int32_t finished = TotalFinishedScenes();
    _analytics->LevelFinish(finished);
    // NOTE: a stored count at the largest value (only reachable by editing
    // the store) stays there instead of wrapping to a negative level number.
    if (finished < std::numeric_limits<std::int32_t>::max()) TotalFinishedScenes(finished + 1);

    int active = Platform::Scenes::ActiveIndex();
    if (CurrentScene() < active + 1) CurrentScene(active + 1);

    int count = Platform::Scenes::Count();
    if (CurrentScene() < count)
        Platform::Scenes::Load(CurrentScene());
    else if (isFinalRandom)
        // Any level, never the boot scene; CurrentScene keeps its value, so
        // every later next level is random too.
        Platform::Scenes::Load(Platform::Random::Range(1, count));
    else
        Platform::Scenes::Load(count - 1);
}

void SceneProgression::OnSyncAfterStart() {
    if (Platform::Scenes::ActiveIndex() >= 1) _analytics->LevelStart(TotalFinishedScenes());
}

}  // namespace Template::Scripts

namespace Template::Scripts::DI {

void InjectedMonoPoints::RegisterSceneProgressionPoint() {
    // The base table must exist with its own points before it is extended.
    const Platform::ClassInfo& info = Platform::Register<InjectedMono>("InjectedMono");
    for (const Platform::PointInfo& point : info.points)
        if (std::string_view(point.name) == "_sceneProgression") return;
    Platform::Extend<InjectedMono>().Point<&InjectedMono::_sceneProgression, In>("_sceneProgression");
}

}  // namespace Template::Scripts::DI
