#pragma once
// The framework's typed key-value save store: seven sections of values named by 16-bit
// ids, loaded from one save file at construction and rewritten in the background.
//
// All operations belong to the thread that constructed the store. A section holds at most
// 65535 entries; a new id beyond that is refused (the store stays unchanged and a warning
// is logged once per section).
//
// A Delete leaves a gap where the entry was, so no later entry moves and the ids keep
// their places in the index; a section is closed up once gaps are half of it, and every
// view of the record (DataSource, the writer's read, GetAllIdsOfString) shows it closed
// up, the remaining entries in their order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "persistence/file/file_interface.h"
#include "persistence/file/save_file_format.h"
#include "persistence/file/savable_thread.h"
#include "persistence/store/data_source.h"
#include "persistence/store/live_value.h"
#include "persistence/store/savable_container.h"
#include "persistence/store/savable_context.h"
#include "persistence/store/section_index.h"

namespace Template::Scripts::Savable {

class SavableAPI final : public ISavableContainer {
public:
    SavableAPI(SavableContext context, std::shared_ptr<IFileInterface> file);
    ~SavableAPI() override;
    SavableAPI(const SavableAPI&) = delete;
    SavableAPI& operator=(const SavableAPI&) = delete;

    // The numbers' Save and Get of an id the section holds are inline: one read of the
    // index and one of the value.
    void SaveInt(std::uint16_t id, std::int32_t value) { SaveNumber<IntSection>(id, value); }
    void SaveUInt(std::uint16_t id, std::uint32_t value) { SaveNumber<UIntSection>(id, value); }
    void SaveLong(std::uint16_t id, std::int64_t value) { SaveNumber<LongSection>(id, value); }
    void SaveULong(std::uint16_t id, std::uint64_t value) { SaveNumber<ULongSection>(id, value); }
    void SaveFloat(std::uint16_t id, float value) { SaveNumber<FloatSection>(id, value); }
    void SaveDouble(std::uint16_t id, double value) { SaveNumber<DoubleSection>(id, value); }
    void SaveString(std::uint16_t id, std::string value);

    void DeleteInt(std::uint16_t id);
    void DeleteUInt(std::uint16_t id);
    void DeleteLong(std::uint16_t id);
    void DeleteULong(std::uint16_t id);
    void DeleteFloat(std::uint16_t id);
    void DeleteDouble(std::uint16_t id);
    void DeleteString(std::uint16_t id);

    // A missing id is stored with the default (without counting as a change) and the
    // default is returned.
    std::int32_t GetInt(std::uint16_t id, std::int32_t defaultValue) { return GetNumber<IntSection>(id, defaultValue); }
    std::uint32_t GetUInt(std::uint16_t id, std::uint32_t defaultValue) {
        return GetNumber<UIntSection>(id, defaultValue);
    }
    std::int64_t GetLong(std::uint16_t id, std::int64_t defaultValue) {
        return GetNumber<LongSection>(id, defaultValue);
    }
    std::uint64_t GetULong(std::uint16_t id, std::uint64_t defaultValue) {
        return GetNumber<ULongSection>(id, defaultValue);
    }
    // The stored 32-bit value, widened.
    double GetFloat(std::uint16_t id, float defaultValue) {
        return static_cast<double>(GetNumber<FloatSection>(id, defaultValue));
    }
    double GetDouble(std::uint16_t id, double defaultValue) { return GetNumber<DoubleSection>(id, defaultValue); }
    std::string GetString(std::uint16_t id, std::string defaultValue);

    // The store's own id array of the text section; it is replaced, not changed, when an
    // entry is added or removed.
    std::shared_ptr<const std::vector<std::uint16_t>> GetAllIdsOfString();

    // Counts Saves and Deletes since construction.
    std::uint64_t SavedTimes() const override;
    Savable::DataSource DataSource() const override;
    // A copy of the record of one moment; safe from any thread.
    void ReadRecord(const std::function<void(std::uint64_t, const Savable::DataSource&)>& reader) const override;
    // What the background writer calls: the live arrays encoded as they are, under the lock.
    bool EncodeRecord(std::uint64_t& savedTimes, std::vector<std::uint8_t>& bytes) const override;

    // Stops background writing after one last write of any unwritten change. The record
    // stays usable in memory; later changes are not written.
    void Dispose();

private:
    enum SectionIndex {
        IntSection,
        UIntSection,
        LongSection,
        ULongSection,
        FloatSection,
        DoubleSection,
        StringSection
    };

    // Where a section's deleted entries still sit: a bit for each position (8 KiB, made
    // at a section's first Delete and kept), set for a gap.
    struct Gaps {
        std::vector<std::uint64_t> bits;
        std::uint32_t count = 0;
        bool IsGap(std::size_t i) const { return count > 0 && ((bits[i >> 6] >> (i & 63)) & 1u); }
        void Set(std::size_t i) {
            if (bits.empty()) bits.assign((std::size_t{1} << 16) / 64, 0);
            bits[i >> 6] |= std::uint64_t{1} << (i & 63);
            ++count;
        }
        void Clear() {
            std::fill(bits.begin(), bits.end(), 0);
            count = 0;
        }
    };

    // count is the length of the arrays, gaps included.
    template <typename T>
    struct Section {
        std::uint16_t& count;
        SharedArray<std::uint16_t>& ids;
        SharedArray<T>& values;
        SectionIndex index;
        Savable::SectionIndex& positions;
        Gaps& gaps;
        // Whether the loaded file repeats an id in this section.
        bool& repeated;
    };

    Section<std::int32_t> Ints() {
        return {_data.CountInts,        _data.IntIds,      _data.Ints,           IntSection,
                _positions[IntSection], _gaps[IntSection], _repeated[IntSection]};
    }
    Section<std::uint32_t> UInts() {
        return {_data.CountUInts,        _data.UIntIds,      _data.UInts,           UIntSection,
                _positions[UIntSection], _gaps[UIntSection], _repeated[UIntSection]};
    }
    Section<std::int64_t> Longs() {
        return {_data.CountLong,         _data.LongIds,      _data.Longs,           LongSection,
                _positions[LongSection], _gaps[LongSection], _repeated[LongSection]};
    }
    Section<std::uint64_t> ULongs() {
        return {_data.CountULong,         _data.ULongIds,      _data.ULongs,           ULongSection,
                _positions[ULongSection], _gaps[ULongSection], _repeated[ULongSection]};
    }
    Section<float> Floats() {
        return {_data.CountFloat,         _data.FloatIds,      _data.Floats,           FloatSection,
                _positions[FloatSection], _gaps[FloatSection], _repeated[FloatSection]};
    }
    Section<double> Doubles() {
        return {_data.CountDouble,         _data.DoubleIds,      _data.Doubles,           DoubleSection,
                _positions[DoubleSection], _gaps[DoubleSection], _repeated[DoubleSection]};
    }
    Section<std::string> Strings() {
        return {_data.CountString,         _data.StringIds,      _data.Strings,           StringSection,
                _positions[StringSection], _gaps[StringSection], _repeated[StringSection]};
    }

    template <SectionIndex S>
    auto SectionAt() {
        if constexpr (S == IntSection) return Ints();
        if constexpr (S == UIntSection) return UInts();
        if constexpr (S == LongSection) return Longs();
        if constexpr (S == ULongSection) return ULongs();
        if constexpr (S == FloatSection) return Floats();
        if constexpr (S == DoubleSection) return Doubles();
    }

    // The section is named by S, so its fields are known offsets of the store rather than
    // a record built on the stack for each call.
    template <SectionIndex S, typename T>
    void SaveNumber(std::uint16_t id, T value) {
        auto section = SectionAt<S>();
        const std::uint32_t at = section.positions.Find(id);
        if (at == Savable::SectionIndex::NotFound) [[unlikely]]
            return SaveNew<S>(id, value);
        // Overwritten without the lock: the writer reads numbers one by one as atomics
        // too, and the counter, raised after the value, makes it write again if its copy
        // missed the new value.
        StoreLive((*section.values)[at], value);
        CountChange();
    }
    template <SectionIndex S, typename T>
    T GetNumber(std::uint16_t id, T defaultValue) {
        auto section = SectionAt<S>();
        // Only this thread changes the record, so reading it needs no lock.
        const std::uint32_t at = section.positions.Find(id);
        if (at == Savable::SectionIndex::NotFound) [[unlikely]]
            return GetNew<S>(id, defaultValue);
        return (*section.values)[at];
    }
    // A new id: compiled with everything it calls in it (the index, the arrays' appends),
    // as calls left to the compiler's choice cost more than the work.
    template <SectionIndex S, typename T>
    [[gnu::noinline, gnu::flatten]] void SaveNew(std::uint16_t id, T value) {
        auto section = SectionAt<S>();
        if (!AppendInPlace(section, id, value)) return Save(section, id, value);
        CountChange();
    }
    template <SectionIndex S, typename T>
    [[gnu::noinline, gnu::flatten]] T GetNew(std::uint16_t id, T defaultValue) {
        auto section = SectionAt<S>();
        if (!AppendInPlace(section, id, defaultValue)) return Get(section, id, defaultValue);
        return defaultValue;
    }

    // Appends a new id where the arrays have room, without the lock: the writer reads
    // entries only below the counts it has read, and an array's memory only moves under
    // the lock, so the new count is published after the entry it covers. False, changing
    // nothing, when the arrays are full, shared (a copy of the record or a caller of
    // GetAllIdsOfString never sees them change), the section is full or the writer waits
    // for the counts to settle.
    template <typename T>
    [[gnu::always_inline]] bool AppendInPlace(Section<T> section, std::uint16_t id, T& value) {
        const std::uint16_t count = section.count;
        std::vector<std::uint16_t>& ids = *section.ids;
        std::vector<T>& values = *section.values;
        if (count == MaxSectionEntries || ids.size() != count || values.size() != count ||
            ids.size() == ids.capacity() || values.size() == values.capacity() || section.ids.use_count() != 1 ||
            section.values.use_count() != 1 || _writerWaits.load(std::memory_order_relaxed))
            return false;
        ids.push_back(id);
        values.push_back(std::move(value));
        section.positions.Add(id, count);
        Publish(section.count, static_cast<std::uint16_t>(count + 1));
        return true;
    }

    template <typename T>
    void Save(Section<T> section, std::uint16_t id, T value);
    template <typename T>
    void Delete(Section<T> section, std::uint16_t id);
    template <typename T>
    T Get(Section<T> section, std::uint16_t id, T defaultValue);
    // Appends a new id; takes the lock only when the arrays must move or close up.
    template <typename T>
    bool AddNew(Section<T> section, std::uint16_t id, T value);
    // Closes up the section's gaps (under the record's lock).
    template <typename T>
    void CloseUp(Section<T> section);
    // The record as the views show it: with every section closed up. Owning thread.
    Savable::DataSource ClosedUp() const;
    // The change counter and the seven counts of one moment, read under the lock while
    // new ids may still be appended.
    struct Moment {
        std::uint64_t savedTimes = 0;
        std::array<std::uint16_t, 7> counts{};
    };
    Moment ReadMoment() const;
    // The record at moment, its sections closed up; a section with gaps is closed up into
    // closed, the others are the live arrays. Under the lock.
    RecordView ViewAt(const Moment& moment, Savable::DataSource& closed) const;
    bool HasGaps() const;
    // The store is the only writer of the counter, so it needs no atomic increment.
    void CountChange() {
        _savedTimes.store(_savedTimes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    void WarnFull(SectionIndex index, std::uint16_t id);
    void InitValsIfNeed();
    void IndexAll();

    SavableContext _context;
    // Held by every change of the record and by the background writer while it reads it.
    mutable std::mutex _recordMutex;
    // Set by the writer when new ids keep coming while it reads the counts: appends then
    // take the lock too, which it holds, until it has read them.
    mutable std::atomic<bool> _writerWaits{false};
    std::atomic<std::uint64_t> _savedTimes{0};
    Savable::DataSource _data;
    // Per section, where each id first occurs; kept up to date by every change.
    std::array<Savable::SectionIndex, 7> _positions;
    std::array<Gaps, 7> _gaps;
    std::array<bool, 7> _repeated{};
    std::array<bool, 7> _fullWarned{};
    SavableThread _savable;
};

}  // namespace Template::Scripts::Savable
