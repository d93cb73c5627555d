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

// The kept steering's plan (the drag and the lane it aims for) against a
// fresh one's, bit for bit; `forget` readies the fresh one (a new listing,
// or only its costs worked out again).
template <class Forget>
bool PlansDiffer(AutoplaySteering& kept, AutoplaySteering& fresh, SwipeController& swipe, Forget forget) {
    float plans[2][2];
    plans[0][0] = kept.PlanDrag(swipe);
    plans[0][1] = kept.TargetX();
    forget(fresh);
    plans[1][0] = fresh.PlanDrag(swipe);
    plans[1][1] = fresh.TargetX();
    return std::memcmp(plans[0], plans[1], sizeof plans[0]) != 0;
}

void ListAfresh(AutoplaySteering& fresh) { fresh.Reset(); }

struct Compared {
    int frames = 0;
    int differing = 0;
};

// The bot plays 1,500 steps of the game started at `seed`; in each step of a
// level in play, `change(step, tubeZ, swipe)` may alter the level first, then
// a kept steering's plan is compared with a fresh one's.
template <class Change, class Forget = void (*)(AutoplaySteering&)>
Compared PlayComparing(int seed, Change change, float skill = 1.0f, Forget forget = ListAfresh) {
    Headless::NullHost host;
    Engine::Session session(host);
    session.SetSurface(540, 960);
    Engine::StartOptions start = TestSupport::GameStart(seed);
    std::string error;
    Compared out;
    if (!session.Start(start, error)) {
        ADD_FAILURE() << error;
        return out;
    }
    session.SetTapToContinue(false);

    Autoplay bot(1, {});
    AutoplaySteering kept, fresh;
    kept.SetSkill(skill, 7);
    fresh.SetSkill(skill, 7);
    session.SetStepInput([&](Engine::InputEvents& input) {
        bot.BeforeFrame(input);
        auto* swipe = Platform::Scenes::FindFirstActive<SwipeController>();
        auto* level = Platform::Scenes::FindFirstActive<Project::Scripts::Level::LevelController>();
        if (!swipe || !level || level->levelSwitching != Project::Scripts::Level::LevelSystem::Game) return;
        change(session.Steps(), swipe->GetTransform().Position().z, *swipe);
        if (PlansDiffer(kept, fresh, *swipe, forget)) ++out.differing;
        ++out.frames;
    });
    session.Play(1);
    session.Advance(1500);
    session.Shutdown();
    return out;
}

TEST(AutoplaySteering, TheKeptTrackIndexPlansAsAFreshListingDoes) {
    int changes = 0;
    Compared compared = PlayComparing(3, [&](long step, float tubeZ, SwipeController&) {
        if (step % 7 != 0) return;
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
    });
    EXPECT_GT(compared.frames, 400);
    EXPECT_GT(changes, 60);
    EXPECT_EQ(compared.differing, 0) << "of " << compared.frames << " frames";
}

// Teeth ahead moved while the level runs, by their own placement or their
// parent's: a steering that keeps each tooth's bounds while its placement's
// count of changes stays the same plans as a fresh one does.
TEST(AutoplaySteering, KeptBoundsFollowTeethMoved) {
    int moved = 0;
    Compared compared = PlayComparing(3, [&](long step, float tubeZ, SwipeController&) {
        if (step % 5 != 0) return;
        auto teeth = Ahead<TeethCheck>(tubeZ);
        if (teeth.empty()) return;
        std::size_t pick = static_cast<std::size_t>(step / 5);
        Platform::GameObject* tooth = teeth[pick % teeth.size()];
        const float dx = pick % 2 == 0 ? 0.7f : -0.7f;
        Platform::GameObject* mover = pick % 3 == 2 && tooth->Parent() ? tooth->Parent() : tooth;
        Platform::Vector3 at = mover->GetTransform().LocalPosition();
        mover->GetTransform().SetLocalPosition({at.x + dx, at.y, at.z});
        ++moved;
    });
    EXPECT_GT(compared.frames, 400);
    EXPECT_GT(moved, 80);
    EXPECT_EQ(compared.differing, 0) << "of " << compared.frames << " frames";
}

// The tube's paste volume hidden and shown again while the level runs: the
// kept steering finds the tube's parts again and plans as a fresh one does.
TEST(AutoplaySteering, TheTubesPartsFollowItsPasteHiddenAndShown) {
    int toggled = 0;
    Compared compared = PlayComparing(3, [&](long step, float, SwipeController& swipe) {
        if (step % 40 != 0) return;
        auto* cleaning = swipe.GetGameObject().GetComponentInChildren<TeethCleaning>(true);
        ASSERT_NE(cleaning, nullptr);
        Platform::GameObject& paste = cleaning->GetGameObject();
        paste.SetActive(!paste.ActiveSelf());
        ++toggled;
    });
    EXPECT_GT(compared.frames, 400);
    EXPECT_GT(toggled, 8);
    EXPECT_EQ(compared.differing, 0) << "of " << compared.frames << " frames";
}

// The cheapest costs kept while the track only moves on: at each skill (a
// delayed hand reads the costs of later slices, a wobbling one prices a berth
// around hazards), a steering that keeps them plans each frame as one that
// works them out afresh does, with the same history behind both.
TEST(AutoplaySteering, KeptCostsPlanAsFreshOnesDo) {
    for (float skill : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(skill);
        Compared compared = PlayComparing(
            5, [](long, float, SwipeController&) {}, skill, [](AutoplaySteering& fresh) { fresh.ForgetCosts(); });
        EXPECT_GT(compared.frames, 400);
        EXPECT_EQ(compared.differing, 0) << "of " << compared.frames << " frames";
    }
}

// Teeth made and destroyed while the level runs (a copy of one ahead set
// beside it, one ahead destroyed): the kept index lists the track again and
// plans as a fresh listing does.
TEST(AutoplaySteering, TheKeptTrackIndexFollowsTeethMadeAndDestroyed) {
    int made = 0, destroyed = 0;
    Compared compared = PlayComparing(3, [&](long step, float tubeZ, SwipeController&) {
        if (step % 11 != 0) return;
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
    });
    EXPECT_GT(compared.frames, 400);
    EXPECT_GT(made, 10);
    EXPECT_GT(destroyed, 10);
    EXPECT_EQ(compared.differing, 0) << "of " << compared.frames << " frames";
}

}  // namespace
