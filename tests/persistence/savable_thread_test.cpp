// The background writer: when it writes, how it retries, what Dispose keeps, and that the
// owning thread can change the store while a write is under way.
#include "persistence/file/savable_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/log.h"
#include "memory_file.h"
#include "persistence/file/save_file_format.h"
#include "persistence/store/savable_api.h"
#include "test_files.h"

namespace {

using namespace Template::Scripts::Savable;
using namespace std::chrono_literals;
using PersistenceTests::Bytes;
using PersistenceTests::Encoded;
using PersistenceTests::MemoryFile;
using Record = Template::Scripts::Savable::DataSource;

const std::string kPath = "thread.bin";

DataSource Decoded(const Bytes& bytes) {
    DataSource record;
    EXPECT_FALSE(SaveFileFormat::Decode(bytes, record).EndedEarly);
    return record;
}

// A store of one int for the writer to watch, which counts the writer's passes
// (each pass reads the change counter once), so a test can wait for passes to
// have happened instead of sleeping and hoping they did.
class WatchedStore : public ISavableContainer {
public:
    void Set(std::int32_t value) {
        std::lock_guard lock(_mutex);
        ++_times;
        _record.CountInts = 1;
        _record.IntIds = PersistenceTests::Array<std::uint16_t>({1});
        _record.Ints = PersistenceTests::Array<std::int32_t>({value});
    }
    std::uint64_t SavedTimes() const override {
        std::lock_guard lock(_mutex);
        ++_passes;
        _passed.notify_all();
        return _times;
    }
    Record DataSource() const override {
        std::lock_guard lock(_mutex);
        return _record;
    }
    void ReadRecord(const std::function<void(std::uint64_t, const Record&)>& reader) const override {
        std::lock_guard lock(_mutex);
        reader(_times, _record);
    }
    int Passes() const {
        std::lock_guard lock(_mutex);
        return _passes;
    }
    bool WaitForPasses(int count) const {
        std::unique_lock lock(_mutex);
        return _passed.wait_for(lock, std::chrono::seconds(5), [&] { return _passes >= count; });
    }

private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _passed;
    mutable int _passes = 0;
    std::uint64_t _times = 0;
    Record _record;
};

TEST(SavableThread, WritesOnlyAfterAChange) {
    auto file = std::make_shared<MemoryFile>();
    WatchedStore store;
    SavableThread thread({kPath}, file, store);
    thread.StartAutoSave();
    ASSERT_TRUE(store.WaitForPasses(2));
    EXPECT_EQ(file->Writes(kPath), 0);

    store.Set(10);
    ASSERT_TRUE(file->WaitForWrites(kPath, 1));
    EXPECT_EQ(Decoded(*file->Content(kPath)).Ints->at(0), 10);

    // Passes without a change since the last write do nothing.
    ASSERT_TRUE(store.WaitForPasses(store.Passes() + 2));
    EXPECT_EQ(file->Writes(kPath), 1);
    thread.Dispose();
    EXPECT_EQ(file->Writes(kPath), 1);
}

TEST(SavableThread, DisposeRightAfterAChangeStillWritesIt) {
    auto file = std::make_shared<MemoryFile>();
    SavableAPI store({kPath}, file);
    store.SaveString(2, "kept");
    store.DeleteInt(9);
    store.Dispose();
    ASSERT_TRUE(file->Content(kPath));
    EXPECT_EQ(Decoded(*file->Content(kPath)).Strings->at(0), "kept");

    // After Dispose the store lives on in memory only.
    const int writes = file->Writes(kPath);
    store.SaveString(2, "not written");
    store.Dispose();
    EXPECT_EQ(file->Writes(kPath), writes);
    EXPECT_EQ(store.GetString(2, ""), "not written");
}

TEST(SavableThread, FailedWritesAreRetriedWithTheSameContent) {
    auto file = std::make_shared<MemoryFile>();
    file->Put(kPath, Encoded(DataSource{}));
    file->FailNextWrites(3);
    {
        Engine::LogCapture log;
        SavableAPI store({kPath}, file);
        store.SaveLong(4, -4);
        ASSERT_TRUE(file->WaitForWrites(kPath, 1));
        store.Dispose();
        // One warning for the whole run of failures, naming the file.
        EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 1);
        EXPECT_TRUE(log.Contains(kPath));
    }
    const auto attempts = file->Attempts();
    ASSERT_EQ(attempts.size(), 4u);
    for (const Bytes& attempt : attempts) EXPECT_EQ(attempt, attempts.back());
    EXPECT_EQ(Decoded(*file->Content(kPath)).Longs->at(0), -4);
}

TEST(SavableThread, StartingTwiceWarns) {
    auto file = std::make_shared<MemoryFile>();
    SavableAPI store({kPath}, file);
    SavableThread thread({kPath}, file, store);
    Engine::LogCapture log;
    thread.StartAutoSave();
    thread.StartAutoSave();
    thread.Dispose();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Thread is already started");
}

// Blocks every write until the test lets it finish.
class BlockingFile final : public IFileInterface {
public:
    bool WriteBytes(const std::string&, std::span<const std::uint8_t>) override {
        std::unique_lock lock(_mutex);
        _entered = true;
        _changed.notify_all();
        _changed.wait(lock, [this] { return _released; });
        return true;
    }
    Bytes ReadBytes(const std::string&) override { return {}; }

    void WaitUntilWriting() {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _entered; });
    }
    void Release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _entered = false;
    bool _released = false;
};

TEST(SavableThread, OwningThreadNeverWaitsForTheDisk) {
    auto file = std::make_shared<BlockingFile>();
    SavableAPI store({kPath}, file);
    store.SaveInt(1, 1);
    file->WaitUntilWriting();
    // The writer is stuck in the file interface; every kind of change still goes through.
    for (std::uint16_t id = 0; id < 200; ++id) {
        store.SaveInt(id, id);
        store.SaveString(id, "x");
        store.GetDouble(id, 1.0);
        store.DeleteInt(static_cast<std::uint16_t>(id / 2));
    }
    EXPECT_EQ(store.SavedTimes(), 601u);
    file->Release();
}

// The owning thread keeps adding, overwriting and removing entries while the writer runs;
// every file written must be whole and hold what the store held at one moment.
TEST(SavableThread, WritesAreConsistentWhileTheStoreChanges) {
    auto file = std::make_shared<MemoryFile>();
    Engine::LogCapture log;
    SavableAPI store({kPath}, file);
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    for (int step = 0; file->Writes(kPath) < 5 && std::chrono::steady_clock::now() < deadline; ++step) {
        const auto id = static_cast<std::uint16_t>(1 + step % 64);
        if ((step / 64) % 2 == 0) {
            store.SaveString(id, std::string(id, 's'));
            store.SaveInt(id, step);
        } else {
            store.DeleteString(id);
            store.DeleteInt(id);
        }
        store.SaveInt(0, step);
    }
    store.Dispose();
    ASSERT_GE(file->Writes(kPath), 2);
    // A write that could not be assembled would have been reported.
    EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 0);

    for (const Bytes& bytes : file->Attempts()) {
        DataSource record;
        ASSERT_FALSE(SaveFileFormat::Decode(bytes, record).EndedEarly);
        for (std::size_t i = 0; i < record.CountString; ++i)
            ASSERT_EQ((*record.Strings)[i].size(), (*record.StringIds)[i]);
    }
    const DataSource last = Decoded(*file->Content(kPath));
    EXPECT_EQ(*last.IntIds, *store.DataSource().IntIds);
    EXPECT_EQ(*last.Ints, *store.DataSource().Ints);
    EXPECT_EQ(*last.Strings, *store.DataSource().Strings);
}

// New ids go in without the lock while the writer reads: a file may lag behind the store,
// but never holds a later entry without an earlier one, in the same section or another.
TEST(SavableThread, NewIdsAppendedWhileWritingGiveFilesOfOneMoment) {
    auto file = std::make_shared<MemoryFile>();
    Engine::LogCapture log;
    SavableAPI store({kPath}, file);
    std::uint16_t next = 0;
    // In short bursts with a pause after each, so that the ids last for several of the
    // writer's passes; bounded by the ids, not by a clock, however slow the machine.
    while (file->Writes(kPath) < 4 && next < 60000) {
        for (int i = 0; i < 16; ++i, ++next) {
            store.SaveInt(next, next);
            store.SaveString(next, "s");
        }
        std::this_thread::sleep_for(100us);
    }
    store.Dispose();
    EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 0);
    ASSERT_GE(file->Writes(kPath), 2);
    for (const Bytes& bytes : file->Attempts()) {
        const DataSource record = Decoded(bytes);
        // Each int came before the text of the same id.
        ASSERT_TRUE(record.CountString == record.CountInts || record.CountString + 1 == record.CountInts)
            << record.CountInts << " ints, " << record.CountString << " texts";
        for (std::uint16_t i = 0; i < record.CountInts; ++i) {
            ASSERT_EQ((*record.IntIds)[i], i);
            ASSERT_EQ((*record.Ints)[i], i);
        }
    }
    EXPECT_EQ(Decoded(*file->Content(kPath)).CountInts, next);
}

}  // namespace
