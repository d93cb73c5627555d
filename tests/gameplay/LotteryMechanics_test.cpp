// The tooth lottery on the win panel, pressed through the real pointer path:
// the multipliers revealed, the payout shown and published once, and the
// coins it adds to the balance.
#include <limits>

#include "flow/FinishLevelHandler.h"
#include "gameplay/OnReceiveTeethCount.h"
#include "gameplay/LotteryMechanics.h"
#include "platform/random.h"
#include "tests/flow/FlowScene.h"

namespace {

using Project::Scripts::Lottery::LotteryMechanics;
using Project::Scripts::Teeth::OnReceiveTeethCount;
using Template::Scripts::UI::WinLose::FinishLevelHandler;
using OnReceiveMoney = FinishLevelHandler::OnReceiveMoney;
using FlowTest::Attach;
using FlowTest::Authored;
using FlowTest::Object;

constexpr int kTeeth = 6;

// A tap goes through the pointer path to ClickTime, which reveals a tooth, updates the label and
// total and, on the third counted tap, publishes the payout that the balance takes in. The fixture
// records each published amount.
class LotteryTest : public FlowTest::FlowSceneTest {
protected:
    // The base fixture must be set up before Open can build a scene. A test that needs a clean
    // balance calls FreshInstall and then Open again.
    void SetUp() override {
        FlowSceneTest::SetUp();
        Open();
    }

    // A level whose win panel holds the lottery; loaded.
    void Open() {
        BuildList(2, [this](int) {
            Attach<FinishLevelHandler>(Object("Finish"));
            auto& canvas = Canvas();
            auto& panel = Object("Lottery", &canvas);
            lottery = &Attach<LotteryMechanics>(panel);
            // Open can run more than once in a test, so pointers into the earlier scene are
            // dropped before new ones are added.
            teeth.clear();
            labels.clear();
            for (int i = 0; i < kTeeth; ++i) {
                std::string name = "Tooth " + std::to_string(i);
                // All the teeth are bound to the same method with no index passed, so the lottery
                // has to work out for itself which tooth was pressed.
                auto& tooth =
                    Button(name.c_str(), panel, {-250.0f + 100 * i, 0}, {{lottery, "LotteryMechanics::ClickTime"}});
                // Revealed reads these by position, covered as child 0 and revealed as child 1, so
                // their order matters.
                Object("Covered", &tooth.GetGameObject());
                Object("Revealed", &tooth.GetGameObject(), false);
                teeth.push_back(&tooth);
                labels.push_back(&Attach<Platform::Text>(Object(("Label " + std::to_string(i)).c_str(), &panel)));
                // The two lists run in parallel: the label at an index shows the multiplier of the
                // tooth at that index.
                lottery->teethLottery.emplace_back(&tooth);
                lottery->earnMultiplier.emplace_back(labels.back());
            }
            // A press bound to the lottery that selects no tooth.
            decoy = &Button("Decoy", panel, {0, 300}, {{lottery, "LotteryMechanics::ClickTime"}});
            total = &Attach<Platform::Text>(Object("Total", &panel));
            coin = &Object("Coin", &panel);
            collect = &Button("Collect", panel, {0, -300});
            Authored<Platform::Ref<Platform::Text>>(*lottery, "totalEarn").Reset(total);
            Authored<Platform::Ref<Platform::GameObject>>(*lottery, "coinObject").Reset(coin);
            Authored<Platform::Ref<Platform::Button>>(*lottery, "collectMoney").Reset(collect);
        });
        Load(1);
        // Cleared and subscribed after the load, so that the record belongs to the bus of the
        // scene just opened and holds no payout from an earlier one.
        published.clear();
        Bus().Sub<OnReceiveMoney>([this](OnReceiveMoney m) { published.push_back(m.Money); });
    }

    // Seeds the random source so that the next draws reveal these multipliers.
    static void SeedRevealing(std::initializer_list<int> multipliers) {
        // Three entries in nine for each multiplier, so each comes up one time in three. For {1,
        // 3, 2} the draws must fall in 0 to 2, then 6 to 8, then 3 to 5.
        static const int drawn[9] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
        for (std::uint64_t seed = 1; seed < 10000; ++seed) {
            Platform::Random::Seed(seed);
            bool fits = true;
            for (int m : multipliers) fits = fits && drawn[Platform::Random::Range(0, 9)] == m;
            if (!fits) continue;
            // The trial draws moved the sequence on, so it is seeded again to make the lottery's
            // draws start from the same place. No other draw may come between this call and the
            // taps.
            Platform::Random::Seed(seed);
            return;
        }
        FAIL() << "no seed draws these multipliers";
    }
    bool Revealed(int i) const {
        const Platform::GameObject& o = teeth[static_cast<std::size_t>(i)]->GetGameObject();
        return !o.Child(0)->ActiveSelf() && o.Child(1)->ActiveSelf();
    }
    bool CollectShown() const { return collect->GetGameObject().ActiveSelf(); }

    LotteryMechanics* lottery = nullptr;
    std::vector<Platform::Button*> teeth;
    std::vector<Platform::Text*> labels;
    Platform::Button* decoy = nullptr;
    Platform::Button* collect = nullptr;
    Platform::Text* total = nullptr;
    Platform::GameObject* coin = nullptr;
    std::vector<int> published;
};

TEST_F(LotteryTest, ThreeTapsRevealTheirMultipliersAndPayOnce) {
    EXPECT_FALSE(coin->ActiveSelf());
    EXPECT_FALSE(CollectShown());
    Bus().Fire(OnReceiveTeethCount{10});
    SeedRevealing({1, 3, 2});

    // Each tap adds the tooth count times its multiplier: 10 x 1 = 10, then 10 x 3 more makes 40,
    // and 10 x 2 more makes 60. The multipliers are added up, not multiplied together.
    const struct {
        int tooth;
        const char* label;
        const char* total;
    } taps[] = {{0, "X1", "10"}, {3, "X3", "40"}, {5, "X2", "60"}};
    for (std::size_t n = 0; n < std::size(taps); ++n) {
        SCOPED_TRACE(n + 1);
        // Checked before every tap, the third included, so the collect button and the payout can
        // come only from that last tap.
        EXPECT_FALSE(CollectShown());
        EXPECT_TRUE(published.empty());
        Tap(*teeth[static_cast<std::size_t>(taps[n].tooth)]);
        EXPECT_TRUE(coin->ActiveSelf());
        EXPECT_TRUE(Revealed(taps[n].tooth));
        EXPECT_FALSE(teeth[static_cast<std::size_t>(taps[n].tooth)]->interactable);
        EXPECT_EQ(labels[static_cast<std::size_t>(taps[n].tooth)]->GetText(), taps[n].label);
        EXPECT_EQ(total->GetText(), taps[n].total);
    }
    EXPECT_TRUE(CollectShown());
    EXPECT_EQ(published, std::vector<int>{60});
    EXPECT_EQ(lottery->finalScore, 60);
    EXPECT_EQ(Money().PlayerMoney(), 60);
    EXPECT_EQ(Stored("PlayerMoney"), 60);
    for (int i : {1, 2, 4}) EXPECT_FALSE(Revealed(i)) << "untapped tooth " << i;
}

TEST_F(LotteryTest, FourthTapOnlyShowsTheCoinAgain) {
    Bus().Fire(OnReceiveTeethCount{10});
    for (int i : {0, 1, 2}) Tap(*teeth[static_cast<std::size_t>(i)]);
    // The draws are not seeded here, so the total is remembered rather than written out. The coin
    // is hidden next so that the fourth tap can be seen to show it again.
    std::string shownTotal = total->GetText();
    coin->SetActive(false);

    Tap(*teeth[3]);
    EXPECT_TRUE(coin->ActiveSelf());
    EXPECT_FALSE(Revealed(3));
    EXPECT_TRUE(teeth[3]->interactable);
    EXPECT_EQ(total->GetText(), shownTotal);
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(LotteryTest, RevealedToothCannotBeTappedAgain) {
    Bus().Fire(OnReceiveTeethCount{4});
    Tap(*teeth[0]);
    // The tooth is no longer interactable, so this press never reaches the count. The tap on tooth
    // 1 is therefore the second, and tooth 2 completes the three.
    Tap(*teeth[0]);
    Tap(*teeth[1]);
    EXPECT_TRUE(published.empty()) << "the second press on a revealed tooth is not a tap";
    Tap(*teeth[2]);
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(LotteryTest, TapsThatSelectNoToothStillCount) {
    Bus().Fire(OnReceiveTeethCount{10});
    // Each of these presses uses up a tap but adds nothing, so the ten teeth never enter the
    // payout. The starting 1 is not added to real winnings: the seeded test above ends on 60, not
    // 61.
    for (int i = 0; i < 3; ++i) Tap(*decoy);
    for (int i = 0; i < kTeeth; ++i) EXPECT_FALSE(Revealed(i));
    EXPECT_EQ(published, std::vector<int>{1}) << "the payout starts at 1";
    EXPECT_EQ(Money().PlayerMoney(), 1);
}

TEST_F(LotteryTest, PayoutOfTheCleanedTeethTimesTheMultipliers) {
    struct Case {
        const char* name;
        std::optional<int> teethCleaned;
        int expectPaid;
        std::optional<int> expectStored;
    };
    // A payout of 0 is still published but leaves no stored balance. In the last case three X1
    // draws bring the sum to 1,000,000,000, then 2,000,000,000, and the third would pass
    // 2,147,483,647, so it stops there.
    const Case cases[] = {
        {"no tooth cleaned", 0, 0, {}},
        {"no count received", {}, 0, {}},
        {"a product past the largest value saturates", 1'000'000'000, std::numeric_limits<int>::max(),
         std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes what the case before it stored, so that an empty expectation really means nothing
        // was written in this round.
        FreshInstall();
        Open();
        if (c.teethCleaned) Bus().Fire(OnReceiveTeethCount{*c.teethCleaned});
        SeedRevealing({1, 1, 1});
        for (int i : {0, 1, 2}) Tap(*teeth[static_cast<std::size_t>(i)]);
        EXPECT_EQ(published, std::vector<int>{c.expectPaid});
        EXPECT_EQ(Stored("PlayerMoney"), c.expectStored);
    }
}

}  // namespace
