// The coin balance: what Add, Decrement and IsPurchasable accept, what is
// stored, and the balance label.
#include <limits>

#include "flow/MoneyText.h"
#include "tests/flow/FlowScene.h"

namespace FlowTest {
namespace {

using Template::Scripts::UI::Helpers::MoneyText;

// Checks the coin balance against the value kept in the store. Each load through LoadWith starts
// from a cleared install and a level with one balance label, so cases do not see each other's
// coins. The tests then change or query the balance through Money() and compare the answer, the
// stored value and the label.
constexpr const char* kMoney = "PlayerMoney";
constexpr int kMax = std::numeric_limits<int>::max();

class MoneySystemTest : public FlowSceneTest {
protected:
    // A level whose balance label sits on its own object.
    void LoadWith(std::optional<int> stored) {
        FreshInstall();
        BuildList(2, [](int) {
            auto& label = Object("Balance");
            Attach<Platform::Text>(label).text = "authored";
            Attach<MoneyText>(label);
        });
        // Stored before the load, because the label takes its text from the balance when the level
        // starts.
        Store(kMoney, stored);
        Load(1);
    }
    static std::string Label() { return Platform::Scenes::Find("Balance")->GetComponent<Platform::Text>()->GetText(); }
};

TEST_F(MoneySystemTest, ChangesAreRefusedOrStoredAsTheyShould) {
    enum class Op { Add, Decrement };
    struct Case {
        const char* name;
        std::optional<int> stored;
        Op op;
        int amount;
        bool expectAccepted;
        std::optional<int> expectStored;  // empty: the store is not written
    };
    // A decrement is accepted when the amount is no larger than the balance, which a negative
    // amount always satisfies. Worked sums: -10 + 7 is -3 and is written as 0; 10 minus the
    // smallest int would pass the largest one, so it stops at kMax.
    const Case cases[] = {
        {"add to nothing stored", {}, Op::Add, 7, true, 7},
        {"add zero", 10, Op::Add, 0, false, 10},
        {"add a negative amount", {}, Op::Add, -5, false, {}},
        {"decrement exactly the balance", 25, Op::Decrement, 25, true, 0},
        {"decrement one more than the balance", 25, Op::Decrement, 26, false, 25},
        {"decrement from nothing stored", {}, Op::Decrement, 1, false, {}},
        // A stored balance is taken as read; the write after a change is not.
        {"a write of -3 stores 0", -10, Op::Add, 7, true, 0},
        {"add saturates at the largest value", kMax - 5, Op::Add, 10, true, kMax},
        {"add to the largest value", kMax, Op::Add, 1, true, kMax},
        {"a negative decrement saturates too", 10, Op::Decrement, std::numeric_limits<int>::min(), true, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadWith(c.stored);
        bool accepted = c.op == Op::Add ? Money().Add(c.amount) : Money().Decrement(c.amount);
        EXPECT_EQ(accepted, c.expectAccepted);
        EXPECT_EQ(Stored(kMoney), c.expectStored);
        // With nothing stored the balance reads as 0.
        EXPECT_EQ(Money().PlayerMoney(), c.expectStored.value_or(0));
    }
}

TEST_F(MoneySystemTest, IsPurchasableUpToTheBalance) {
    LoadWith(40);
    EXPECT_TRUE(Money().IsPurchasable(40));
    EXPECT_TRUE(Money().IsPurchasable(0));
    EXPECT_FALSE(Money().IsPurchasable(41));
}

TEST_F(MoneySystemTest, BalanceCarriesOverToTheNextScene) {
    LoadWith({});
    EXPECT_EQ(Money().PlayerMoney(), 0);
    EXPECT_EQ(Label(), "0");
    EXPECT_FALSE(Stored(kMoney).has_value()) << "reading writes nothing";
    ASSERT_TRUE(Money().Add(60));
    EXPECT_EQ(Label(), "0") << "the label is written once, at the start";
    // Loading the level again builds a new label, which picks up the 60.
    Load(1);
    EXPECT_EQ(Money().PlayerMoney(), 60);
    EXPECT_EQ(Label(), "60");
}

}  // namespace
}  // namespace FlowTest
