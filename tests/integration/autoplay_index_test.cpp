// The bot's track index on the real content: while the level changes under
// it (teeth and pickups ahead hidden and shown again, healthy teeth turned
// bad), a steering that keeps its index plans the very drag that one listing
// the track afresh plans, frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/registration.h"
#include "backends/headless/null_host.h"
#include "engine/host.h"
#include "engine/preferences.h"
#include "gameplay/CollectableFinder.h"
#include "gameplay/SwipeController.h"
#include "gameplay/TeethCheck.h"
#include "gameplay/TeethCleaning.h"
#include "platform/scene.h"
#include "tests/support/GameStart.h"

namespace {

using Project::Scripts::Teeth::HealthLevel;
using Project::Scripts::Teeth::TeethCheck;
using Project::Scripts::Teeth::TeethCleaning;
using Project::Scripts::ToothPaste::CollectableFinder;
using Project::Scripts::ToothPaste::SwipeController;

// The objects of kind T a few units ahead of the tube, shown or not.
template <class T>
std::vector<Platform::GameObject*> Ahead(float tubeZ) {
    std::vector<T*> all;
    Platform::Scenes::FindAll(all, true);
    std::vector<Platform::GameObject*> out;
    for (T* t : all) {
        float z = t->GetTransform().Position().z;
        if (z > tubeZ + 2 && z < tubeZ + 12) out.push_back(&t->GetGameObject());
    }
    return out;
}

// The kept index's plan (the drag and the lane it aims for) against a fresh
// listing's, bit for bit.
bool PlansDiffer(AutoplaySteering& kept, AutoplaySteering& fresh, SwipeController& swipe) {
    float plans[2][2];
    plans[0][0] = kept.PlanDrag(swipe);
    plans[0][1] = kept.TargetX();
    fresh.Reset();
    plans[1][0] = fresh.PlanDrag(swipe);
    plans[1][1] = fresh.TargetX();
    return std::memcmp(plans[0], plans[1], sizeof plans[0]) != 0;
}

TEST(AutoplaySteering, TheKeptTrackIndexPlansAsAFreshListingDoes) {
    Headless::NullHost host;
    Engine::Session session(host);
    session.SetSurface(540, 960);
    Engine::StartOptions start = TestSupport::GameStart(3);
    std::string error;
    ASSERT_TRUE(session.Start(start, error)) << error;
    session.SetTapToContinue(false);

    Autoplay bot(1, {});
    AutoplaySteering kept, fresh;
    int compared = 0, changes = 0, differing = 0;
    session.SetStepInput([&](Engine::InputEvents& input) {
        bot.BeforeFrame(input);
        auto* swipe = Platform::Scenes::FindFirstActive<SwipeController>();
        auto* level = Platform::Scenes::FindFirstActive<Project::Scripts::Level::LevelController>();
        if (!swipe || !level || level->levelSwitching != Project::Scripts::Level::LevelSystem::Game) return;
        long step = session.Steps();
        float tubeZ = swipe->GetTransform().Position().z;
        if (step % 7 == 0) {
            // Hide or show again one tooth or pickup ahead, or turn a tooth bad.
            auto teeth = Ahead<TeethCheck>(tubeZ);
            auto pickups = Ahead<CollectableFinder>(tubeZ);
            std::size_t pick = static_cast<std::size_t>(step / 7);
            if (pick % 3 == 2 && !teeth.empty()) {
                teeth[pick % teeth.size()]->GetComponent<TeethCheck>()->ChangeConfig(HealthLevel::Bad);
            } else {
                auto& from = pick % 3 == 1 && !pickups.empty() ? pickups : teeth;
                if (from.empty()) return;
                Platform::GameObject* object = from[pick % from.size()];
                object->SetActive(!object->ActiveSelf());
            }
            ++changes;
        }
        if (PlansDiffer(kept, fresh, *swipe)) ++differing;
        ++compared;
    });
    session.Play(1);
    session.Advance(1500);
    session.Shutdown();

    EXPECT_GT(compared, 400);
    EXPECT_GT(changes, 60);
    EXPECT_EQ(differing, 0) << "of " << compared << " frames";
}

// Teeth ahead moved while the level runs, by their own placement or their
// parent's: a steering that keeps each tooth's bounds while its placement's
// count of changes stays the same plans as a fresh one does.
TEST(AutoplaySteering, KeptBoundsFollowTeethMoved) {
    Headless::NullHost host;
    Engine::Session session(host);
    session.SetSurface(540, 960);
    Engine::StartOptions start = TestSupport::GameStart(3);
    std::string error;
    ASSERT_TRUE(session.Start(start, error)) << error;
    session.SetTapToContinue(false);

    Autoplay bot(1, {});
    AutoplaySteering kept, fresh;
    int compared = 0, moved = 0, differing = 0;
    session.SetStepInput([&](Engine::InputEvents& input) {
        bot.BeforeFrame(input);
        auto* swipe = Platform::Scenes::FindFirstActive<SwipeController>();
        auto* level = Platform::Scenes::FindFirstActive<Project::Scripts::Level::LevelController>();
        if (!swipe || !level || level->levelSwitching != Project::Scripts::Level::LevelSystem::Game) return;
        long step = session.Steps();
        float tubeZ = swipe->GetTransform().Position().z;
        if (step % 5 == 0) {
            auto teeth = Ahead<TeethCheck>(tubeZ);
            if (teeth.empty()) return;
            std::size_t pick = static_cast<std::size_t>(step / 5);
            Platform::GameObject* tooth = teeth[pick % teeth.size()];
            const float dx = pick % 2 == 0 ? 0.7f : -0.7f;
            Platform::GameObject* mover = pick % 3 == 2 && tooth->Parent() ? tooth->Parent() : tooth;
            Platform::Vector3 at = mover->GetTransform().LocalPosition();
            mover->GetTransform().SetLocalPosition({at.x + dx, at.y, at.z});
            ++moved;
        }
        if (PlansDiffer(kept, fresh, *swipe)) ++differing;
        ++compared;
    });
    session.Play(1);
    session.Advance(1500);
    session.Shutdown();

    EXPECT_GT(compared, 400);
    EXPECT_GT(moved, 80);
    EXPECT_EQ(differing, 0) << "of " << compared << " frames";
}

// The tube's paste volume hidden and shown again while the level runs: the
// kept steering finds the tube's parts again and plans as a fresh one does.
TEST(AutoplaySteering, TheTubesPartsFollowItsPasteHiddenAndShown) {
    Headless::NullHost host;
    Engine::Session session(host);
    session.SetSurface(540, 960);
    Engine::StartOptions start = TestSupport::GameStart(3);
    std::string error;
    ASSERT_TRUE(session.Start(start, error)) << error;
    session.SetTapToContinue(false);

    Autoplay bot(1, {});
    AutoplaySteering kept, fresh;
    int compared = 0, toggled = 0, differing = 0;
    session.SetStepInput([&](Engine::InputEvents& input) {
        bot.BeforeFrame(input);
        auto* swipe = Platform::Scenes::FindFirstActive<SwipeController>();
        auto* level = Platform::Scenes::FindFirstActive<Project::Scripts::Level::LevelController>();
        if (!swipe || !level || level->levelSwitching != Project::Scripts::Level::LevelSystem::Game) return;
        if (session.Steps() % 40 == 0) {
            auto* cleaning = swipe->GetGameObject().GetComponentInChildren<TeethCleaning>(true);
            ASSERT_NE(cleaning, nullptr);
            Platform::GameObject& paste = cleaning->GetGameObject();
            paste.SetActive(!paste.ActiveSelf());
            ++toggled;
        }
        if (PlansDiffer(kept, fresh, *swipe)) ++differing;
        ++compared;
    });
    session.Play(1);
    session.Advance(1500);
    session.Shutdown();

    EXPECT_GT(compared, 400);
    EXPECT_GT(toggled, 8);
    EXPECT_EQ(differing, 0) << "of " << compared << " frames";
}

// The cheapest costs kept while the track only moves on: at each skill (a
// delayed hand reads the costs of later slices, a wobbling one prices a berth
// around hazards), a steering that keeps them plans each frame as one that
// works them out afresh does, with the same history behind both.
TEST(AutoplaySteering, KeptCostsPlanAsFreshOnesDo) {
    for (float skill : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(skill);
        Headless::NullHost host;
        Engine::Session session(host);
        session.SetSurface(540, 960);
        Engine::StartOptions start = TestSupport::GameStart(5);
        std::string error;
        ASSERT_TRUE(session.Start(start, error)) << error;
        session.SetTapToContinue(false);

        Autoplay bot(1, {});
        AutoplaySteering kept, fresh;
        kept.SetSkill(skill, 7);
        fresh.SetSkill(skill, 7);
        int compared = 0, differing = 0;
        session.SetStepInput([&](Engine::InputEvents& input) {
            bot.BeforeFrame(input);
            auto* swipe = Platform::Scenes::FindFirstActive<SwipeController>();
            auto* level = Platform::Scenes::FindFirstActive<Project::Scripts::Level::LevelController>();
            if (!swipe || !level || level->levelSwitching != Project::Scripts::Level::LevelSystem::Game) return;
            float plans[2][2];
            plans[0][0] = kept.PlanDrag(*swipe);
            plans[0][1] = kept.TargetX();
            fresh.ForgetCosts();
            plans[1][0] = fresh.PlanDrag(*swipe);
            plans[1][1] = fresh.TargetX();
            if (std::memcmp(plans[0], plans[1], sizeof plans[0]) != 0) ++differing;
            ++compared;
        });
        session.Play(1);
        session.Advance(1500);
        session.Shutdown();

        EXPECT_GT(compared, 400);
        EXPECT_EQ(differing, 0) << "of " << compared << " frames";
    }
}

}  // namespace

// Teeth made and destroyed while the level runs (a copy of one ahead set
// beside it, one ahead destroyed): the kept index lists the track again and
// plans as a fresh listing does.
TEST(AutoplaySteering, TheKeptTrackIndexFollowsTeethMadeAndDestroyed) {
    Headless::NullHost host;
    Engine::Session session(host);
    session.SetSurface(540, 960);
    Engine::StartOptions start = TestSupport::GameStart(3);
    std::string error;
    ASSERT_TRUE(session.Start(start, error)) << error;
    session.SetTapToContinue(false);

    Autoplay bot(1, {});
    AutoplaySteering kept, fresh;
    int compared = 0, made = 0, destroyed = 0, differing = 0;
    session.SetStepInput([&](Engine::InputEvents& input) {
        bot.BeforeFrame(input);
        auto* swipe = Platform::Scenes::FindFirstActive<SwipeController>();
        auto* level = Platform::Scenes::FindFirstActive<Project::Scripts::Level::LevelController>();
        if (!swipe || !level || level->levelSwitching != Project::Scripts::Level::LevelSystem::Game) return;
        long step = session.Steps();
        float tubeZ = swipe->GetTransform().Position().z;
        if (step % 11 == 0) {
            auto teeth = Ahead<TeethCheck>(tubeZ);
            if (teeth.empty()) return;
            Platform::GameObject* tooth = teeth[static_cast<std::size_t>(step / 11) % teeth.size()];
            if (step % 2 == 0) {
                Platform::GameObject* copy = Platform::Scenes::Instantiate(*tooth, tooth->Parent());
                ASSERT_NE(copy, nullptr);
                Platform::Vector3 at = tooth->GetTransform().Position();
                copy->GetTransform().SetPosition({at.x + 1.5f, at.y, at.z + 0.5f});
                // A copy shows a hazard where the original showed a clean tooth.
                copy->GetComponent<TeethCheck>()->ChangeConfig(HealthLevel::Bad);
                ++made;
            } else {
                Platform::Scenes::Destroy(*tooth);
                ++destroyed;
            }
        }
        if (PlansDiffer(kept, fresh, *swipe)) ++differing;
        ++compared;
    });
    session.Play(1);
    session.Advance(1500);
    session.Shutdown();

    EXPECT_GT(compared, 400);
    EXPECT_GT(made, 10);
    EXPECT_GT(destroyed, 10);
    EXPECT_EQ(differing, 0) << "of " << compared << " frames";
}
