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
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "persistence/file/file_interface.h"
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
    void SaveInt(std::uint16_t id, std::int32_t value) { SaveNumber(Ints(), id, value); }
    void SaveUInt(std::uint16_t id, std::uint32_t value) { SaveNumber(UInts(), id, value); }
    void SaveLong(std::uint16_t id, std::int64_t value) { SaveNumber(Longs(), id, value); }
    void SaveULong(std::uint16_t id, std::uint64_t value) { SaveNumber(ULongs(), id, value); }
    void SaveFloat(std::uint16_t id, float value) { SaveNumber(Floats(), id, value); }
    void SaveDouble(std::uint16_t id, double value) { SaveNumber(Doubles(), id, value); }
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
    std::int32_t GetInt(std::uint16_t id, std::int32_t defaultValue) { return GetNumber(Ints(), id, defaultValue); }
    std::uint32_t GetUInt(std::uint16_t id, std::uint32_t defaultValue) { return GetNumber(UInts(), id, defaultValue); }
    std::int64_t GetLong(std::uint16_t id, std::int64_t defaultValue) { return GetNumber(Longs(), id, defaultValue); }
    std::uint64_t GetULong(std::uint16_t id, std::uint64_t defaultValue) {
        return GetNumber(ULongs(), id, defaultValue);
    }
    // The stored 32-bit value, widened.
    double GetFloat(std::uint16_t id, float defaultValue) {
        return static_cast<double>(GetNumber(Floats(), id, defaultValue));
    }
    double GetDouble(std::uint16_t id, double defaultValue) { return GetNumber(Doubles(), id, defaultValue); }
    std::string GetString(std::uint16_t id, std::string defaultValue);

    // The store's own id array of the text section; it is replaced, not changed, when an
    // entry is added or removed.
    std::shared_ptr<const std::vector<std::uint16_t>> GetAllIdsOfString();

    // Counts Saves and Deletes since construction.
    std::uint64_t SavedTimes() const override;
    Savable::DataSource DataSource() const override;
    void ReadRecord(const std::function<void(std::uint64_t, const Savable::DataSource&)>& reader) const override;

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

    // Where a section's deleted entries still sit: position i is a gap when gaps[i]
    // (positions past the end of gaps are not).
    struct Gaps {
        std::vector<bool> at;
        std::uint32_t count = 0;
        bool IsGap(std::size_t i) const { return i < at.size() && at[i]; }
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

    template <typename T>
    void SaveNumber(Section<T> section, std::uint16_t id, T value) {
        const std::uint32_t at = section.positions.Find(id);
        if (at == Savable::SectionIndex::NotFound) [[unlikely]]
            return Save(section, id, value);
        // Overwritten without the lock: the writer reads numbers one by one as atomics
        // too, and the counter, raised after the value, makes it write again if its copy
        // missed the new value.
        StoreLive((*section.values)[at], value);
        CountChange();
    }
    template <typename T>
    T GetNumber(Section<T> section, std::uint16_t id, T defaultValue) {
        // Only this thread changes the record, so reading it needs no lock.
        const std::uint32_t at = section.positions.Find(id);
        if (at == Savable::SectionIndex::NotFound) [[unlikely]]
            return Get(section, id, defaultValue);
        return (*section.values)[at];
    }

    template <typename T>
    void Save(Section<T> section, std::uint16_t id, T value);
    template <typename T>
    void Delete(Section<T> section, std::uint16_t id);
    template <typename T>
    T Get(Section<T> section, std::uint16_t id, T defaultValue);
    template <typename T>
    bool Append(Section<T> section, std::uint16_t id, T value);
    // Closes up the section's gaps (under the record's lock).
    template <typename T>
    void CloseUp(Section<T> section);
    // The record as the views show it: with every section closed up.
    Savable::DataSource ClosedUp() const;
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
