// Save and Get of an existing id, filling a section with new ids and a complete file
// write, for sections of 10, 1,000, 10,000 and 60,000 entries, beside a hash map of the
// same ids (std::unordered_map) as the peer. The id used is the section's last; the
// background writer runs as in a game, writing to memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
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

void BM_SaveIntExisting(benchmark::State& state) {
    const auto count = static_cast<std::uint16_t>(state.range(0));
    auto store = StoreWith(count);
    const auto id = static_cast<std::uint16_t>(count - 1);
    std::int32_t value = 0;
    for (auto _ : state) store->SaveInt(id, ++value);
}

void BM_GetIntExisting(benchmark::State& state) {
    const auto count = static_cast<std::uint16_t>(state.range(0));
    auto store = StoreWith(count);
    const auto id = static_cast<std::uint16_t>(count - 1);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(id, 0));
}

void BM_SaveStringExisting(benchmark::State& state) {
    const auto count = static_cast<std::uint16_t>(state.range(0));
    auto store = StoreWith(count);
    const auto id = static_cast<std::uint16_t>(count - 1);
    const std::string text = "toothpst";
    for (auto _ : state) store->SaveString(id, text);
}

// A fresh store (no file) takes ids 0 to N - 1, in that order.
void BM_FillNewIds(benchmark::State& state) {
    const auto count = static_cast<std::uint16_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = StoreWith(0);
        state.ResumeTiming();
        for (std::uint16_t id = 0; id < count; ++id) store->SaveInt(id, id);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_HashMapFill(benchmark::State& state) {
    const auto count = static_cast<std::uint16_t>(state.range(0));
    for (auto _ : state) {
        std::unordered_map<std::uint16_t, std::int32_t> map;
        for (std::uint16_t id = 0; id < count; ++id) map[id] = id;
        benchmark::DoNotOptimize(map.size());
    }
}

void BM_HashMapGet(benchmark::State& state) {
    const auto count = static_cast<std::uint16_t>(state.range(0));
    std::unordered_map<std::uint16_t, std::int32_t> map;
    for (std::uint16_t id = 0; id < count; ++id) map[id] = -7;
    const auto id = static_cast<std::uint16_t>(count - 1);
    for (auto _ : state) {
        auto it = map.find(id);
        benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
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
BENCHMARK(BM_SaveIntExisting) TP_SIZES;
BENCHMARK(BM_GetIntExisting) TP_SIZES;
BENCHMARK(BM_HashMapGet) TP_SIZES;
BENCHMARK(BM_SaveStringExisting) TP_SIZES;
// Each fill starts from a new store (its thread, its file read), outside the timing: a
// short minimum keeps the untimed part from taking minutes.
BENCHMARK(BM_FillNewIds) TP_SIZES->Unit(benchmark::kMicrosecond)->MinTime(0.05);
BENCHMARK(BM_HashMapFill) TP_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeFile) TP_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFileToDisk) TP_SIZES->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.2);

}  // namespace

BENCHMARK_MAIN();
