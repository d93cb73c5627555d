// The typed key-value store: entry order, defaults, change counting, repeated ids in a
// loaded file, full sections, and a round trip of every type through the save file.
#include "persistence/store/savable_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/log.h"
#include "memory_file.h"
#include "test_files.h"

namespace {

using namespace Template::Scripts::Savable;
using PersistenceTests::Array;
using PersistenceTests::Encoded;
using PersistenceTests::MemoryFile;
using PersistenceTests::Values;

const std::string kPath = "/saves/store.bin";

// Every Open builds a new store over the one MemoryFile of the test, so a second Open reads what
// an earlier store wrote.
class SavableApiTest : public ::testing::Test {
protected:
    std::unique_ptr<SavableAPI> Open() { return std::make_unique<SavableAPI>(SavableContext{kPath}, file); }

    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
};

TEST_F(SavableApiTest, FreshStoreReturnsAndStoresDefaultsWithoutCountingChanges) {
    auto store = Open();
    // Each type keeps its own ids, so id 1 can be used six times here without one default hiding
    // another.
    EXPECT_EQ(store->GetInt(1, -5), -5);
    EXPECT_EQ(store->GetUInt(1, 6u), 6u);
    EXPECT_EQ(store->GetLong(1, -7), -7);
    EXPECT_EQ(store->GetULong(1, 8u), 8u);
    EXPECT_EQ(store->GetDouble(1, 9.5), 9.5);
    EXPECT_EQ(store->GetString(1, "ten"), "ten");
    EXPECT_EQ(store->SavedTimes(), 0u);

    // The defaults are stored: a later read with another default returns the first one.
    EXPECT_EQ(store->GetInt(1, 100), -5);
    EXPECT_EQ(store->GetString(1, "other"), "ten");
    EXPECT_EQ(store->DataSource().CountInts, 1);

    // Nothing counted as a change, so nothing is written, not even on Dispose.
    store->Dispose();
    EXPECT_FALSE(file->Content(kPath).has_value());
}

TEST_F(SavableApiTest, StoredDefaultReachesTheFileWithTheNextChange) {
    auto store = Open();
    store->GetInt(4, 40);
    store->SaveInt(5, 50);
    // GetInt stored 40 without counting a change. SaveInt did count one, and the write it causes
    // carries the whole record, so both entries go out. Dispose completes that write before
    // Content is dereferenced below.
    store->Dispose();

    DataSource onDisk;
    SaveFileFormat::Decode(*file->Content(kPath), onDisk);
    EXPECT_EQ(Values(onDisk.IntIds), (std::vector<std::uint16_t>{4, 5}));
    EXPECT_EQ(Values(onDisk.Ints), (std::vector<std::int32_t>{40, 50}));
}

TEST_F(SavableApiTest, SavingAnIdAgainOverwritesInPlace) {
    auto store = Open();
    store->SaveInt(3, 1);
    const auto valuesBefore = store->DataSource().Ints;
    store->SaveInt(3, 2);
    const DataSource after = store->DataSource();
    EXPECT_EQ(after.CountInts, 1);
    // This compares the array pointers, not their contents. An overwrite has to keep the same
    // array, even though valuesBefore also refers to it; the new value 2 is checked through
    // GetInt.
    EXPECT_EQ(after.Ints, valuesBefore);
    EXPECT_EQ(store->GetInt(3, 0), 2);
    EXPECT_EQ(store->SavedTimes(), 2u);
}

TEST_F(SavableApiTest, SectionsAreIndependent) {
    auto store = Open();
    store->SaveInt(3, 1);
    store->SaveString(3, "three");
    store->SaveLong(3, 9);
    store->DeleteInt(3);
    EXPECT_EQ(store->GetString(3, ""), "three");
    EXPECT_EQ(store->GetLong(3, 0), 9);
    EXPECT_EQ(store->DataSource().CountInts, 0);
}

TEST_F(SavableApiTest, DeleteKeepsTheOrderOfTheRemainingEntries) {
    auto store = Open();
    for (std::uint16_t id : {5, 7, 9}) store->SaveUInt(id, id * 10u);
    // The id and its value leave at the same index, so the pairs 5/50 and 9/90 stay matched.
    store->DeleteUInt(7);
    DataSource record = store->DataSource();
    EXPECT_EQ(record.CountUInts, 2);
    EXPECT_EQ(Values(record.UIntIds), (std::vector<std::uint16_t>{5, 9}));
    EXPECT_EQ(Values(record.UInts), (std::vector<std::uint32_t>{50, 90}));

    store->DeleteUInt(5);
    store->DeleteUInt(9);
    record = store->DataSource();
    EXPECT_EQ(record.CountUInts, 0);
    // Removing the last entry must leave empty arrays and not null ones, because readers of the
    // record dereference them.
    ASSERT_TRUE(record.UIntIds && record.UInts);
    EXPECT_TRUE(record.UIntIds->empty());
    EXPECT_TRUE(record.UInts->empty());
}

TEST_F(SavableApiTest, DeletingAMissingIdChangesNothingButTheCounter) {
    auto store = Open();
    store->SaveDouble(1, 1.0);
    const DataSource before = store->DataSource();
    store->DeleteDouble(2);
    const DataSource after = store->DataSource();
    // Pointer comparison again: a Delete that finds nothing must leave the very same arrays in
    // place. The counter still moves from 1 to 2, so such a Delete counts as a change.
    EXPECT_EQ(after.DoubleIds, before.DoubleIds);
    EXPECT_EQ(after.Doubles, before.Doubles);
    EXPECT_EQ(after.CountDouble, 1);
    EXPECT_EQ(store->SavedTimes(), 2u);
}

TEST_F(SavableApiTest, GetFloatWidensTheStored32BitValue) {
    auto store = Open();
    // GetFloat returns a double. The float nearest to 0.1 is slightly larger, and widening it
    // exposes those digits, so the result does not equal the double 0.1. The value 1.5 below is
    // exact in both types.
    EXPECT_EQ(store->GetFloat(1, 0.1f), 0.10000000149011612);
    EXPECT_EQ(Values(store->DataSource().Floats), std::vector<float>{0.1f});
    store->SaveFloat(2, 1.5f);
    EXPECT_EQ(store->GetFloat(2, 0.0f), 1.5);
}

TEST_F(SavableApiTest, StringIdsArrayIsReplacedNotChanged) {
    auto store = Open();
    store->SaveString(1, "a");
    store->SaveString(2, "b");
    const auto earlier = store->GetAllIdsOfString();
    // The array handed out before this call must still list 1 and 2 afterwards, so the removal has
    // to go into a new array that the store then uses.
    store->DeleteString(1);
    EXPECT_EQ(*store->GetAllIdsOfString(), std::vector<std::uint16_t>{2});
    EXPECT_EQ(*earlier, (std::vector<std::uint16_t>{1, 2}));
}

// A loaded file may repeat an id: reads and overwrites use the first occurrence, Delete
// removes the last one.
TEST_F(SavableApiTest, RepeatedIdsInALoadedFile) {
    DataSource record;
    record.CountInts = 3;
    record.IntIds = Array<std::uint16_t>({4, 6, 4});
    record.Ints = Array<std::int32_t>({1, 2, 3});
    record.CountString = 2;
    record.StringIds = Array<std::uint16_t>({8, 8});
    record.Strings = Array<std::string>({"first", "second"});
    // The file must be in place before Open, so that the store starts from these entries. Nothing
    // merges the repeated ids on loading.
    file->Put(kPath, Encoded(record));

    auto store = Open();
    EXPECT_EQ(store->GetInt(4, 0), 1);
    EXPECT_EQ(store->GetString(8, ""), "first");

    // Ids 4, 6, 4 hold 1, 2, 3. The overwrite hits index 0 and gives 9, 2, 3, and the Delete below
    // takes index 2 and leaves 9, 2.
    store->SaveInt(4, 9);
    EXPECT_EQ(Values(store->DataSource().Ints), (std::vector<std::int32_t>{9, 2, 3}));

    store->DeleteInt(4);
    EXPECT_EQ(Values(store->DataSource().IntIds), (std::vector<std::uint16_t>{4, 6}));
    EXPECT_EQ(Values(store->DataSource().Ints), (std::vector<std::int32_t>{9, 2}));
    EXPECT_EQ(store->DataSource().CountInts, 2);

    // The first occurrence is still found after the last one went.
    EXPECT_EQ(store->GetInt(4, 0), 9);
    // One Delete removes one occurrence. The second 8 goes, and the first still answers with its
    // own text.
    store->DeleteString(8);
    EXPECT_EQ(store->GetString(8, ""), "first");
}

// What a loaded file held, repeated ids included, stays where it was; new ids go to the
// end; the written file is exactly the encoding of that record, byte for byte.
TEST_F(SavableApiTest, WrittenFileKeepsTheStoredOrderByteForByte) {
    DataSource loaded;
    loaded.CountInts = 4;
    loaded.IntIds = Array<std::uint16_t>({30, 4, 6, 4});
    loaded.Ints = Array<std::int32_t>({-1, 1, 2, 3});
    loaded.CountString = 2;
    loaded.StringIds = Array<std::uint16_t>({8, 8});
    loaded.Strings = Array<std::string>({"first", "second"});
    file->Put(kPath, Encoded(loaded));
    {
        auto store = Open();
        store->SaveInt(9, 90);   // new: appended
        store->SaveInt(4, 40);   // the first 4
        store->GetInt(11, 110);  // a stored default: appended
        store->DeleteInt(6);     // the rest moves up
        store->SaveInt(2, 20);
        store->DeleteInt(4);  // the last 4
        store->SaveString(8, "again");
        store->SaveDouble(65535, 0.5);
    }
    DataSource expected;
    expected.CountInts = 5;
    expected.IntIds = Array<std::uint16_t>({30, 4, 9, 11, 2});
    expected.Ints = Array<std::int32_t>({-1, 40, 90, 110, 20});
    expected.CountString = 2;
    expected.StringIds = Array<std::uint16_t>({8, 8});
    expected.Strings = Array<std::string>({"again", "second"});
    expected.CountDouble = 1;
    expected.DoubleIds = Array<std::uint16_t>({65535});
    expected.Doubles = Array<double>({0.5});
    for (auto* ids : {&expected.UIntIds, &expected.LongIds, &expected.ULongIds, &expected.FloatIds})
        *ids = Array<std::uint16_t>({});
    expected.UInts = Array<std::uint32_t>({});
    expected.Longs = Array<std::int64_t>({});
    expected.ULongs = Array<std::uint64_t>({});
    expected.Floats = Array<float>({});
    EXPECT_EQ(*file->Content(kPath), Encoded(expected));
}

// Sections grow in place, but never an array that a copy of the record or a caller of
// GetAllIdsOfString still holds.
TEST_F(SavableApiTest, ArraysHandedOutEarlierNeverChange) {
    auto store = Open();
    store->SaveString(1, "a");
    store->SaveInt(1, 1);
    const auto ids = store->GetAllIdsOfString();
    const DataSource record = store->DataSource();
    // These 38 new ids make the arrays outgrow their first size several times over. The copies
    // taken above still hold the one-entry arrays, so the store has to append to arrays of its
    // own.
    for (std::uint16_t id = 2; id < 40; ++id) {
        store->SaveString(id, "b");
        store->SaveInt(id, id);
    }
    EXPECT_EQ(*ids, std::vector<std::uint16_t>{1});
    EXPECT_EQ(Values(record.IntIds), std::vector<std::uint16_t>{1});
    EXPECT_EQ(Values(record.Ints), std::vector<std::int32_t>{1});
    EXPECT_EQ(store->GetAllIdsOfString()->size(), 39u);
    EXPECT_EQ(store->DataSource().CountInts, 39);
}

// The store's index against a plain list that does what the section must do (first
// occurrence for Save and Get, last for Delete, new ids at the end), over a long run of
// random operations on a section that starts with repeated ids and grows past a thousand.
TEST_F(SavableApiTest, LookupsAgreeWithAScanOfTheSection) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> loadedIds;  // their values are 1, 2, 3, ...
        std::uint32_t idsBelow;                // for the first half of the run
        std::size_t leastEntries;              // the section grows past this
    };
    const Case cases[] = {
        {"a file with repeated ids, a thousand entries", {7, 3, 7, 3, 9}, 1500, 1000},
        // Past the size from which ids are looked up directly; the views, seen often,
        // meet deleted entries not yet closed up.
        {"no repeats, several thousand entries", {}, 6000, 3000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::pair<std::uint16_t, std::int32_t>> model;
        DataSource loaded;
        loaded.CountInts = static_cast<std::uint16_t>(k.loadedIds.size());
        loaded.IntIds = std::make_shared<std::vector<std::uint16_t>>(k.loadedIds);
        loaded.Ints = std::make_shared<std::vector<std::int32_t>>();
        for (std::uint16_t id : k.loadedIds) {
            loaded.Ints->push_back(static_cast<std::int32_t>(loaded.Ints->size() + 1));
            model.emplace_back(id, loaded.Ints->back());
        }
        file->Put(kPath, Encoded(loaded));
        auto store = Open();

        auto first = [&](std::uint16_t id) {
            return std::find_if(model.begin(), model.end(), [id](const auto& e) { return e.first == id; });
        };
        auto expectModel = [&](const DataSource& record, int step) {
            ASSERT_EQ(record.CountInts, model.size()) << "step " << step;
            ASSERT_EQ(record.IntIds->size(), model.size()) << "step " << step;
            for (std::size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ((*record.IntIds)[i], model[i].first) << "step " << step << ", entry " << i;
                ASSERT_EQ((*record.Ints)[i], model[i].second) << "step " << step << ", entry " << i;
            }
        };
        std::uint32_t seed = 12345;
        auto next = [&seed](std::uint32_t below) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % below;
        };
        for (int step = 0; step < 12000; ++step) {
            const auto id = static_cast<std::uint16_t>(next(step < 6000 ? k.idsBelow : 60));
            const std::uint32_t what = next(10);
            if (what < 5) {
                store->SaveInt(id, step);
                if (auto it = first(id); it != model.end())
                    it->second = step;
                else
                    model.emplace_back(id, step);
            } else if (what < 8) {
                auto it = first(id);
                const std::int32_t want = it == model.end() ? -step : it->second;
                if (it == model.end()) model.emplace_back(id, -step);
                ASSERT_EQ(store->GetInt(id, -step), want) << "step " << step;
            } else {
                store->DeleteInt(id);
                auto last = std::find_if(model.rbegin(), model.rend(), [id](const auto& e) { return e.first == id; });
                if (last != model.rend()) model.erase(std::next(last).base());
            }
            if (step % 997 == 0) {
                expectModel(store->DataSource(), step);
                // What the writer reads.
                store->ReadRecord([&](std::uint64_t, const DataSource& record) { expectModel(record, step); });
            }
            if (step == 5999) {
                EXPECT_GT(model.size(), k.leastEntries);
            }
        }
        expectModel(store->DataSource(), -1);
    }
}

// A section counts its entries in 16 bits, so the 65536th id is refused: the store stays
// as it was and one warning names the file.
TEST_F(SavableApiTest, FullSectionRefusesNewIds) {
    DataSource record;
    record.CountInts = MaxSectionEntries;
    record.IntIds = std::make_shared<std::vector<std::uint16_t>>();
    record.Ints = std::make_shared<std::vector<std::int32_t>>(MaxSectionEntries, 1);
    for (std::uint16_t id = 0; id < MaxSectionEntries; ++id) record.IntIds->push_back(id);
    file->Put(kPath, Encoded(record));
    auto store = Open();

    Engine::LogCapture log;
    store->SaveInt(MaxSectionEntries, 5);
    EXPECT_EQ(store->GetInt(MaxSectionEntries, 7), 7);
    store->SaveInt(MaxSectionEntries, 6);
    EXPECT_EQ(store->DataSource().CountInts, MaxSectionEntries);
    EXPECT_EQ(store->DataSource().IntIds->size(), MaxSectionEntries);
    EXPECT_EQ(store->SavedTimes(), 0u);
    EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(kPath));

    // Existing ids and other sections still work.
    store->SaveInt(10, 42);
    EXPECT_EQ(store->GetInt(10, 0), 42);
    store->SaveUInt(MaxSectionEntries, 1);
    EXPECT_EQ(store->GetUInt(MaxSectionEntries, 0), 1u);
    EXPECT_EQ(store->SavedTimes(), 2u);

    // A deleted entry makes room for one new id, at the end.
    store->DeleteInt(3);
    store->SaveInt(MaxSectionEntries, 5);
    const DataSource after = store->DataSource();
    EXPECT_EQ(after.CountInts, MaxSectionEntries);
    EXPECT_EQ((*after.IntIds)[3], 4);
    EXPECT_EQ(after.IntIds->back(), MaxSectionEntries);
    EXPECT_EQ(store->GetInt(MaxSectionEntries, 0), 5);
    EXPECT_EQ(store->GetInt(4, 0), 1);
}

TEST_F(SavableApiTest, EveryTypeSurvivesARoundTripThroughTheFile) {
    const std::string longText(300, 'x');
    const std::string utf8 = "z\xC3\xA4hne \xF0\x9F\xA6\xB7";  // "zähne 🦷"
    {
        // The scope ends before the second Open, so the file is written before it is read back.
        auto store = Open();
        store->SaveInt(1, std::numeric_limits<std::int32_t>::min());
        store->SaveInt(2, -1);
        store->SaveUInt(1, std::numeric_limits<std::uint32_t>::max());
        store->SaveLong(1, std::numeric_limits<std::int64_t>::min());
        store->SaveULong(1, std::numeric_limits<std::uint64_t>::max());
        store->SaveFloat(1, -0.0f);
        store->SaveFloat(2, std::numeric_limits<float>::denorm_min());
        store->SaveFloat(3, std::numeric_limits<float>::infinity());
        store->SaveDouble(1, std::numeric_limits<double>::quiet_NaN());
        store->SaveDouble(2, -1e300);
        // An empty text is a stored entry, not a missing one. The read below must return it in
        // place of "default".
        store->SaveString(1, "");
        store->SaveString(2, utf8);
        // A text of 300 bytes needs a two-byte length prefix, and 65535 is the highest possible
        // id.
        store->SaveString(65535, longText);
    }
    auto store = Open();
    EXPECT_EQ(store->GetInt(1, 0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store->GetInt(2, 0), -1);
    EXPECT_EQ(store->GetUInt(1, 0), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(store->GetLong(1, 0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(store->GetULong(1, 0), std::numeric_limits<std::uint64_t>::max());
    // -0.0 compares equal to 0.0, so only the sign bit shows that it survived. NaN is unequal even
    // to itself and needs isnan for the same reason.
    EXPECT_TRUE(std::signbit(store->GetFloat(1, 1.0f)));
    EXPECT_EQ(store->GetFloat(2, 0.0f), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(store->GetFloat(3, 0.0f), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(store->GetDouble(1, 0.0)));
    EXPECT_EQ(store->GetDouble(2, 0.0), -1e300);
    EXPECT_EQ(store->GetString(1, "default"), "");
    EXPECT_EQ(store->GetString(2, ""), utf8);
    EXPECT_EQ(store->GetString(65535, ""), longText);
    // The counter belongs to the store object and is not read from the file. Loading and reading
    // leave it at 0.
    EXPECT_EQ(store->SavedTimes(), 0u);
}

}  // namespace
