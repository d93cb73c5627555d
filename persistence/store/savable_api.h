#pragma once
// The framework's typed key-value save store: seven sections of values named by 16-bit
// ids, loaded from one save file at construction and rewritten in the background.
//
// All operations belong to the thread that constructed the store. A section holds at most
// 65535 entries; a new id beyond that is refused (the store stays unchanged and a warning
// is logged once per section).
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

    void SaveInt(std::uint16_t id, std::int32_t value);
    void SaveUInt(std::uint16_t id, std::uint32_t value);
    void SaveLong(std::uint16_t id, std::int64_t value);
    void SaveULong(std::uint16_t id, std::uint64_t value);
    void SaveFloat(std::uint16_t id, float value);
    void SaveDouble(std::uint16_t id, double value);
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
    std::int32_t GetInt(std::uint16_t id, std::int32_t defaultValue);
    std::uint32_t GetUInt(std::uint16_t id, std::uint32_t defaultValue);
    std::int64_t GetLong(std::uint16_t id, std::int64_t defaultValue);
    std::uint64_t GetULong(std::uint16_t id, std::uint64_t defaultValue);
    // The stored 32-bit value, widened.
    double GetFloat(std::uint16_t id, float defaultValue);
    double GetDouble(std::uint16_t id, double defaultValue);
    std::string GetString(std::uint16_t id, std::string defaultValue);

    // The store's own id array of the text section; it is replaced, not changed, when an
    // entry is added or removed.
    std::shared_ptr<const std::vector<std::uint16_t>> GetAllIdsOfString() const;

    // Counts Saves and Deletes since construction.
    std::uint64_t SavedTimes() const override;
    Savable::DataSource DataSource() const override;
    void ReadRecord(const std::function<void(std::uint64_t, const Savable::DataSource&)>& reader) const override;

    // Stops background writing after one last write of any unwritten change. The record
    // stays usable in memory; later changes are not written.
    void Dispose();

private:
    enum SectionIndex { IntSection, UIntSection, LongSection, ULongSection, FloatSection, DoubleSection, StringSection };

    template <typename T>
    struct Section {
        std::uint16_t& count;
        SharedArray<std::uint16_t>& ids;
        SharedArray<T>& values;
        SectionIndex index;
        Savable::SectionIndex& positions;
    };

    Section<std::int32_t> Ints();
    Section<std::uint32_t> UInts();
    Section<std::int64_t> Longs();
    Section<std::uint64_t> ULongs();
    Section<float> Floats();
    Section<double> Doubles();
    Section<std::string> Strings();

    template <typename T>
    void Save(Section<T> section, std::uint16_t id, T value);
    template <typename T>
    void Delete(Section<T> section, std::uint16_t id);
    template <typename T>
    T Get(Section<T> section, std::uint16_t id, T defaultValue);
    template <typename T>
    bool Append(Section<T> section, std::uint16_t id, T value);
    // The store is the only writer of the counter, so it needs no atomic increment.
    void CountChange() { _savedTimes.store(_savedTimes.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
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
    std::array<bool, 7> _fullWarned{};
    SavableThread _savable;
};

}  // namespace Template::Scripts::Savable
