// Save and Get of existing ids (in order and shuffled), filling a section with new ids,
// deleting an id and saving it again, and a complete file write, for sections of 10,
// 1,000, 10,000 and 60,000 entries, beside a hash map of the same ids
// (std::unordered_map) and a sorted vector as the peers. The background writer runs as
// in a game, writing to memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "persistence/file/disk_read_file_interface.h"
#include "persistence/file/save_file_format.h"
#include "persistence/store/savable_api.h"

namespace {

using namespace Template::Scripts::Savable;

// Serves one prepared file and throws writes away.
class PreparedFile final : public IFileInterface {
public:
    explicit PreparedFile(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}
    bool WriteBytes(const std::string&, std::span<const std::uint8_t>) override { return true; }
    std::vector<std::uint8_t> ReadBytes(const std::string&) override { return _bytes; }

private:
    std::vector<std::uint8_t> _bytes;
};

template <typename T>
void Fill(std::uint16_t count, std::uint16_t& n, SharedArray<std::uint16_t>& ids, SharedArray<T>& values, T value) {
    n = count;
    ids = std::make_shared<std::vector<std::uint16_t>>();
    values = std::make_shared<std::vector<T>>(count, value);
    for (std::uint16_t id = 0; id < count; ++id) ids->push_back(id);
}

// Every one of the seven sections holds count entries with ids 0 to count - 1.
DataSource FullRecord(std::uint16_t count) {
    DataSource r;
    Fill<std::int32_t>(count, r.CountInts, r.IntIds, r.Ints, -7);
    Fill<std::uint32_t>(count, r.CountUInts, r.UIntIds, r.UInts, 7);
    Fill<std::int64_t>(count, r.CountLong, r.LongIds, r.Longs, -7);
    Fill<std::uint64_t>(count, r.CountULong, r.ULongIds, r.ULongs, 7);
    Fill<float>(count, r.CountFloat, r.FloatIds, r.Floats, 0.5f);
    Fill<double>(count, r.CountDouble, r.DoubleIds, r.Doubles, 0.25);
    Fill<std::string>(count, r.CountString, r.StringIds, r.Strings, std::string("toothpst"));
    return r;
}

std::unique_ptr<SavableAPI> StoreWith(std::uint16_t count) {
    std::vector<std::uint8_t> bytes;
    SaveFileFormat::Encode(FullRecord(count), bytes);
    return std::make_unique<SavableAPI>(SavableContext{"bench"}, std::make_shared<PreparedFile>(std::move(bytes)));
}

// The ids of a section of count entries in the order a benchmark visits them: 0 to
// count - 1 (range(1) == 0), or shuffled with a fixed seed (range(1) == 1). Both sides of a
// comparison visit the same ids in the same order.
std::vector<std::uint16_t> Visits(const benchmark::State& state) {
    const auto count = static_cast<std::uint16_t>(state.range(0));
    std::vector<std::uint16_t> ids(count);
    for (std::uint16_t id = 0; id < count; ++id) ids[id] = id;
    if (state.range(1) == 1) std::shuffle(ids.begin(), ids.end(), std::mt19937(12345));
    return ids;
}

using HashMap = std::unordered_map<std::uint16_t, std::int32_t>;

HashMap MapWith(std::uint16_t count) {
    HashMap map;
    for (std::uint16_t id = 0; id < count; ++id) map[id] = -7;
    return map;
}

void BM_GetInt(benchmark::State& state) {
    auto store = StoreWith(static_cast<std::uint16_t>(state.range(0)));
    const std::vector<std::uint16_t> ids = Visits(state);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetInt(ids[i], 0));
        if (++i == ids.size()) i = 0;
    }
}

void BM_HashMapGet(benchmark::State& state) {
    const HashMap map = MapWith(static_cast<std::uint16_t>(state.range(0)));
    const std::vector<std::uint16_t> ids = Visits(state);
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(ids[i]);
        benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
        if (++i == ids.size()) i = 0;
    }
}

void BM_SaveInt(benchmark::State& state) {
    auto store = StoreWith(static_cast<std::uint16_t>(state.range(0)));
    const std::vector<std::uint16_t> ids = Visits(state);
    std::size_t i = 0;
    std::int32_t value = 0;
    for (auto _ : state) {
        store->SaveInt(ids[i], ++value);
        if (++i == ids.size()) i = 0;
    }
}

void BM_HashMapSave(benchmark::State& state) {
    HashMap map = MapWith(static_cast<std::uint16_t>(state.range(0)));
    const std::vector<std::uint16_t> ids = Visits(state);
    std::size_t i = 0;
    std::int32_t value = 0;
    for (auto _ : state) {
        map[ids[i]] = ++value;
        benchmark::DoNotOptimize(map.size());
        if (++i == ids.size()) i = 0;
    }
}

void BM_SaveStringExisting(benchmark::State& state) {
    const auto count = static_cast<std::uint16_t>(state.range(0));
    auto store = StoreWith(count);
    const auto id = static_cast<std::uint16_t>(count - 1);
    const std::string text = "toothpst";
    for (auto _ : state) store->SaveString(id, text);
}

// A sorted vector of (id, value): the peer of the fill and of delete and save again.
using SortedVector = std::vector<std::pair<std::uint16_t, std::int32_t>>;

SortedVector::iterator SortedFind(SortedVector& v, std::uint16_t id) {
    return std::lower_bound(v.begin(), v.end(), id, [](const auto& e, std::uint16_t key) { return e.first < key; });
}

void SortedSave(SortedVector& v, std::uint16_t id, std::int32_t value) {
    auto it = SortedFind(v, id);
    if (it != v.end() && it->first == id)
        it->second = value;
    else
        v.insert(it, {id, value});
}

// Each side's container is made before the timed part and destroyed after it, both with
// the timing paused, so the figure is the N saves of new ids alone on every side. The
// store's container is a fresh store without a file (its writer thread, its read).
template <class Make, class Put>
void TimeFill(benchmark::State& state, Make make, Put put) {
    const auto count = static_cast<std::uint16_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto container = make();
        state.ResumeTiming();
        for (std::uint16_t id = 0; id < count; ++id) put(*container, id);
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
    }
}

void BM_FillNewIds(benchmark::State& state) {
    TimeFill(
        state, [] { return StoreWith(0); }, [](SavableAPI& store, std::uint16_t id) { store.SaveInt(id, id); });
}

void BM_HashMapFill(benchmark::State& state) {
    TimeFill(
        state, [] { return std::make_unique<HashMap>(); }, [](HashMap& map, std::uint16_t id) { map[id] = id; });
}

void BM_SortedVectorFill(benchmark::State& state) {
    TimeFill(
        state, [] { return std::make_unique<SortedVector>(); },
        [](SortedVector& sorted, std::uint16_t id) { SortedSave(sorted, id, id); });
}

// Delete an id of a full section and save it again (it goes to the end of the section),
// the ids in shuffled order, on every side the same.
void BM_DeleteAndSaveAgain(benchmark::State& state) {
    auto store = StoreWith(static_cast<std::uint16_t>(state.range(0)));
    const std::vector<std::uint16_t> ids = Visits(state);
    std::size_t i = 0;
    for (auto _ : state) {
        store->DeleteInt(ids[i]);
        store->SaveInt(ids[i], 1);
        if (++i == ids.size()) i = 0;
    }
}

void BM_HashMapDeleteAndSaveAgain(benchmark::State& state) {
    HashMap map = MapWith(static_cast<std::uint16_t>(state.range(0)));
    const std::vector<std::uint16_t> ids = Visits(state);
    std::size_t i = 0;
    for (auto _ : state) {
        map.erase(ids[i]);
        map[ids[i]] = 1;
        if (++i == ids.size()) i = 0;
    }
}

void BM_SortedVectorDeleteAndSaveAgain(benchmark::State& state) {
    SortedVector sorted;
    for (std::uint16_t id = 0; id < state.range(0); ++id) sorted.emplace_back(id, -7);
    const std::vector<std::uint16_t> ids = Visits(state);
    std::size_t i = 0;
    for (auto _ : state) {
        sorted.erase(SortedFind(sorted, ids[i]));
        SortedSave(sorted, ids[i], 1);
        if (++i == ids.size()) i = 0;
    }
}

// What the writer does while it holds the store's lock: turn the record into bytes.
void BM_EncodeFile(benchmark::State& state) {
    const DataSource record = FullRecord(static_cast<std::uint16_t>(state.range(0)));
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        SaveFileFormat::Encode(record, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// A complete write: encode, then the atomic replacement on disk (temporary file, flush,
// rename).
void BM_WriteFileToDisk(benchmark::State& state) {
    const DataSource record = FullRecord(static_cast<std::uint16_t>(state.range(0)));
    const auto dir = std::filesystem::temp_directory_path() / ("persistence-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "save.bin").string();
    DiskReadFileInterface disk;
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        SaveFileFormat::Encode(record, bytes);
        if (!disk.WriteBytes(path, bytes)) state.SkipWithError("write failed");
    }
    std::filesystem::remove_all(dir);
}

#define TP_SIZES ->Arg(10)->Arg(1000)->Arg(10000)->Arg(60000)
// range(0): entries in the section; range(1): 0 ids in order, 1 shuffled.
#define TP_VISITS ->ArgsProduct({{10, 1000, 10000, 60000}, {0, 1}})->ArgNames({"", "shuffled"})
BENCHMARK(BM_GetInt) TP_VISITS;
BENCHMARK(BM_HashMapGet) TP_VISITS;
BENCHMARK(BM_SaveInt) TP_VISITS;
BENCHMARK(BM_HashMapSave) TP_VISITS;
BENCHMARK(BM_SaveStringExisting) TP_SIZES;
// Each fill starts from a new container, outside the timing: a short minimum keeps the
// untimed part (a store's thread) from taking minutes.
BENCHMARK(BM_FillNewIds) TP_SIZES->Unit(benchmark::kMicrosecond)->MinTime(0.05);
BENCHMARK(BM_HashMapFill) TP_SIZES->Unit(benchmark::kMicrosecond)->MinTime(0.05);
BENCHMARK(BM_SortedVectorFill) TP_SIZES->Unit(benchmark::kMicrosecond)->MinTime(0.05);
BENCHMARK(BM_DeleteAndSaveAgain)->ArgsProduct({{10, 1000, 10000, 60000}, {1}})->ArgNames({"", "shuffled"});
BENCHMARK(BM_HashMapDeleteAndSaveAgain)->ArgsProduct({{10, 1000, 10000, 60000}, {1}})->ArgNames({"", "shuffled"});
BENCHMARK(BM_SortedVectorDeleteAndSaveAgain)->ArgsProduct({{10, 1000, 10000, 60000}, {1}})->ArgNames({"", "shuffled"});
BENCHMARK(BM_EncodeFile) TP_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFileToDisk) TP_SIZES->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.2);

}  // namespace

BENCHMARK_MAIN();
