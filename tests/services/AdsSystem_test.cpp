// The ads facade: the provider is chosen once per process and shared across
// scene loads; every ShowAds call is answered exactly once.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "services/AdsSystem.h"
#include "services/FakeAdsProvider.h"
#include "services/registration.h"
#include "tests/support/TestScene.h"

namespace {

using Template::Scripts::Ads::AdsFinish;
using Template::Scripts::Ads::AdsSystem;
using Template::Scripts::Ads::IAdsProvider;

// Answers only when told to, like a network that shows the ad for a while.
struct ScriptedProvider final : IAdsProvider {
    bool available = true;
    int inits = 0, shows = 0;
    std::vector<AdsFinish> waiting;
    void Init() override { ++inits; }
    bool IsAvailable() override { return available; }
    void ShowAds(AdsFinish onFinish) override {
        ++shows;
        waiting.push_back(std::move(onFinish));
    }
};

// A facade that installs the scripted provider, and lets the test forget the
// process-wide one so that each test starts as a fresh process would.
struct ScriptedAds : AdsSystem {
    static inline int installs = 0;
    static inline ScriptedProvider* provider = nullptr;
    void Init() override {
        ++installs;
        auto p = std::make_unique<ScriptedProvider>();
        provider = p.get();
        _adsProvider = std::move(p);
        _adsProvider->Init();
    }
    static IAdsProvider* Current() { return _adsProvider.get(); }
    static void ForgetProvider() {
        _adsProvider.reset();
        provider = nullptr;
        installs = 0;
    }
};

class AdsSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Template::RegisterServicesKinds();
        ScriptedAds::ForgetProvider();
    }
    void TearDown() override { ScriptedAds::ForgetProvider(); }
    template <class Facade>
    void AddScenes() {
        for (const char* name : {"Level", "Next level"})
            w.Add(name, [](Engine::World&) { TestSupport::Attach<Facade>(TestSupport::Object("System")); });
    }
    template <class Facade>
    static Facade& Ads() {
        return *Platform::Scenes::Find("System")->GetComponent<Facade>();
    }
    TestSupport::World w;
    std::vector<bool> results;
};

TEST_F(AdsSystemTest, FakeProviderHasAnAdAndReportsItWatchedBeforeReturning) {
    AddScenes<AdsSystem>();
    w.Load(0);
    auto& ads = Ads<AdsSystem>();
    EXPECT_NE(dynamic_cast<Template::Scripts::Ads::FakeAdsProvider*>(ScriptedAds::Current()), nullptr);
    EXPECT_TRUE(ads.IsAvailable());
    ads.ShowAds([&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(results, std::vector<bool>{true});
    w.Frames(3);
    EXPECT_EQ(results, std::vector<bool>{true}) << "answered once";
}

TEST_F(AdsSystemTest, TheFirstFacadeChoosesTheProviderForTheWholeProcess) {
    AddScenes<ScriptedAds>();
    w.Load(0);
    IAdsProvider* first = ScriptedAds::Current();
    ASSERT_NE(first, nullptr);
    w.Load(1);
    w.Load(0);
    EXPECT_EQ(ScriptedAds::Current(), first);
    EXPECT_EQ(ScriptedAds::installs, 1);
    EXPECT_EQ(ScriptedAds::provider->inits, 1);
}

TEST_F(AdsSystemTest, NoAdAvailableAnswersFalseAtOnceWithoutAskingTheProvider) {
    AddScenes<ScriptedAds>();
    w.Load(0);
    ScriptedAds::provider->available = false;
    Ads<ScriptedAds>().ShowAds([&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(ScriptedAds::provider->shows, 0);
}

TEST_F(AdsSystemTest, ALaterCallDoesNotCancelAnAdStillShowing) {
    AddScenes<ScriptedAds>();
    w.Load(0);
    auto& ads = Ads<ScriptedAds>();
    ads.ShowAds([&](bool ok) { results.push_back(ok); });
    ads.ShowAds([&](bool ok) { results.push_back(!ok); });
    EXPECT_TRUE(results.empty());
    ASSERT_EQ(ScriptedAds::provider->shows, 2);
    // The provider answers after the scene is gone: the callbacks still run.
    w.Load(1);
    ScriptedAds::provider->waiting[1](false);
    ScriptedAds::provider->waiting[0](true);
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
}

}  // namespace
