/*
 * Routes typed calls through a Section, a bundle of references into the record, to shared
 * templates that save, delete or read one entry by id. The owning thread finds entries through
 * per-section position tables without locking. Adding or removing an entry and replacing a text
 * take the record mutex, because the background writer may be reading; existing numbers are
 * overwritten atomically instead. Saves and deletes raise a counter that ReadRecord hands out
 * together with the record. The record has to be loaded before the position tables can be built
 * from it.
 */
#include "persistence/store/savable_api.h"

#include <type_traits>
#include <utility>

#include "persistence/store/live_value.h"
#include "persistence/store/savable_api_utils.h"
#include "platform/log.h"

namespace Template::Scripts::Savable {

// The context is copied into _context before it is moved into _savable; this relies on _context
// being declared first in the class. _savable is declared last, so the members it reaches through
// *this already exist.
SavableAPI::SavableAPI(SavableContext context, std::shared_ptr<IFileInterface> file)
    : _context(context), _savable(std::move(context), std::move(file), *this) {
    _savable.ReadFile(_data);
    _savable.StartAutoSave();
    // Has to precede IndexAll, which dereferences all seven id arrays.
    InitValsIfNeed();
    IndexAll();
}

void SavableAPI::IndexAll() {
    _positions[IntSection].Build(*_data.IntIds);
    _positions[UIntSection].Build(*_data.UIntIds);
    _positions[LongSection].Build(*_data.LongIds);
    _positions[ULongSection].Build(*_data.ULongIds);
    _positions[FloatSection].Build(*_data.FloatIds);
    _positions[DoubleSection].Build(*_data.DoubleIds);
    _positions[StringSection].Build(*_data.StringIds);
}

// Stops the writer while the record and mutex it reads through ReadRecord still exist. A store
// already disposed by its owner passes through _savable.Dispose() a second time here.
SavableAPI::~SavableAPI() { Dispose(); }

void SavableAPI::Dispose() { _savable.Dispose(); }

// Takes the lock because auto-saving has already been started. Only id arrays are created; a
// missing value array is made by the first append to its section.
void SavableAPI::InitValsIfNeed() {
    std::lock_guard lock(_recordMutex);
    for (SharedArray<std::uint16_t>* ids : {&_data.IntIds, &_data.UIntIds, &_data.LongIds, &_data.ULongIds,
                                             &_data.FloatIds, &_data.DoubleIds, &_data.StringIds})
        if (!*ids) *ids = std::make_shared<std::vector<std::uint16_t>>();
}

// Callers hold the record mutex and have checked that id is not indexed, as SectionIndex::Add does
// not look for duplicates.
template <typename T>
bool SavableAPI::Append(Section<T> section, std::uint16_t id, T value) {
    if (!SavableAPIUtils::Append(section.count, section.ids, section.values, id, std::move(value))) return false;
    // section.count refers to the record's own count, already raised by the append: a section that
    // held 3 entries now has 4, and the new one sits at position 3.
    section.positions.Add(id, section.count - 1u);
    return true;
}

template <typename T>
void SavableAPI::Save(Section<T> section, std::uint16_t id, T value) {
    const std::uint32_t at = section.positions.Find(id);
    if (at != Savable::SectionIndex::NotFound) {
        if constexpr (std::is_arithmetic_v<T>) {
            // A number is overwritten without the lock: the writer reads numbers one by
            // one as atomics too, and the counter, raised after the value, makes it write
            // again if its copy missed the new value.
            StoreLive((*section.values)[at], value);
        } else {
            // Assigning a text can free or reallocate its characters, so unlike a number it must
            // not change while the writer reads it.
            std::lock_guard lock(_recordMutex);
            (*section.values)[at] = std::move(value);
        }
        CountChange();
        return;
    }
    std::lock_guard lock(_recordMutex);
    if (!Append(section, id, std::move(value))) {
        WarnFull(section.index, id);
        return;
    }
    CountChange();
}

// With ids 4, 9, 4, deleting 4 removes the last one and leaves 4, 9, so a later lookup of 4 still
// finds the first entry. The counter rises even if id was absent.
template <typename T>
void SavableAPI::Delete(Section<T> section, std::uint16_t id) {
    {
        std::lock_guard lock(_recordMutex);
        SavableAPIUtils::Delete(section.ids, section.values, section.count, id);
    }
    // The entries behind the removed one moved up a place.
    section.positions.Build(*section.ids);
    CountChange();
}

template <typename T>
T SavableAPI::Get(Section<T> section, std::uint16_t id, T defaultValue) {
    // Only this thread changes the record, so reading it needs no lock.
    const std::uint32_t at = section.positions.Find(id);
    if (at != Savable::SectionIndex::NotFound) return (*section.values)[at];
    // Appending can reallocate or replace the arrays, so even this read path has to lock out the
    // writer.
    std::lock_guard lock(_recordMutex);
    if (!Append(section, id, defaultValue)) WarnFull(section.index, id);
    return defaultValue;
}

// The names follow the order of the SectionIndex enum. The flag is never cleared, so a section
// that is emptied and fills up again stays silent.
void SavableAPI::WarnFull(SectionIndex index, std::uint16_t id) {
    static constexpr const char* names[] = {"int", "uint", "long", "ulong", "float", "double", "string"};
    if (_fullWarned[index]) return;
    _fullWarned[index] = true;
    Platform::Log::Warning("Save store '" + _context.SourceFilePath + "': the " + names[index] +
                           " section is full (65535 entries); new id " + std::to_string(id) +
                           " was not stored, and further new ids of this section will not be either");
}

SavableAPI::Section<std::int32_t> SavableAPI::Ints() { return {_data.CountInts, _data.IntIds, _data.Ints, IntSection, _positions[IntSection]}; }
SavableAPI::Section<std::uint32_t> SavableAPI::UInts() { return {_data.CountUInts, _data.UIntIds, _data.UInts, UIntSection, _positions[UIntSection]}; }
SavableAPI::Section<std::int64_t> SavableAPI::Longs() { return {_data.CountLong, _data.LongIds, _data.Longs, LongSection, _positions[LongSection]}; }
SavableAPI::Section<std::uint64_t> SavableAPI::ULongs() { return {_data.CountULong, _data.ULongIds, _data.ULongs, ULongSection, _positions[ULongSection]}; }
SavableAPI::Section<float> SavableAPI::Floats() { return {_data.CountFloat, _data.FloatIds, _data.Floats, FloatSection, _positions[FloatSection]}; }
SavableAPI::Section<double> SavableAPI::Doubles() { return {_data.CountDouble, _data.DoubleIds, _data.Doubles, DoubleSection, _positions[DoubleSection]}; }
SavableAPI::Section<std::string> SavableAPI::Strings() { return {_data.CountString, _data.StringIds, _data.Strings, StringSection, _positions[StringSection]}; }

void SavableAPI::SaveInt(std::uint16_t id, std::int32_t value) { Save(Ints(), id, value); }
void SavableAPI::SaveUInt(std::uint16_t id, std::uint32_t value) { Save(UInts(), id, value); }
void SavableAPI::SaveLong(std::uint16_t id, std::int64_t value) { Save(Longs(), id, value); }
void SavableAPI::SaveULong(std::uint16_t id, std::uint64_t value) { Save(ULongs(), id, value); }
void SavableAPI::SaveFloat(std::uint16_t id, float value) { Save(Floats(), id, value); }
void SavableAPI::SaveDouble(std::uint16_t id, double value) { Save(Doubles(), id, value); }
void SavableAPI::SaveString(std::uint16_t id, std::string value) { Save(Strings(), id, std::move(value)); }

void SavableAPI::DeleteInt(std::uint16_t id) { Delete(Ints(), id); }
void SavableAPI::DeleteUInt(std::uint16_t id) { Delete(UInts(), id); }
void SavableAPI::DeleteLong(std::uint16_t id) { Delete(Longs(), id); }
void SavableAPI::DeleteULong(std::uint16_t id) { Delete(ULongs(), id); }
void SavableAPI::DeleteFloat(std::uint16_t id) { Delete(Floats(), id); }
void SavableAPI::DeleteDouble(std::uint16_t id) { Delete(Doubles(), id); }
void SavableAPI::DeleteString(std::uint16_t id) { Delete(Strings(), id); }

std::int32_t SavableAPI::GetInt(std::uint16_t id, std::int32_t defaultValue) { return Get(Ints(), id, defaultValue); }
std::uint32_t SavableAPI::GetUInt(std::uint16_t id, std::uint32_t defaultValue) { return Get(UInts(), id, defaultValue); }
std::int64_t SavableAPI::GetLong(std::uint16_t id, std::int64_t defaultValue) { return Get(Longs(), id, defaultValue); }
std::uint64_t SavableAPI::GetULong(std::uint16_t id, std::uint64_t defaultValue) { return Get(ULongs(), id, defaultValue); }
// Widening keeps the 32-bit rounding: a stored 0.1f comes back as about 0.10000000149, not 0.1.
double SavableAPI::GetFloat(std::uint16_t id, float defaultValue) {
    return static_cast<double>(Get(Floats(), id, defaultValue));
}
double SavableAPI::GetDouble(std::uint16_t id, double defaultValue) { return Get(Doubles(), id, defaultValue); }
std::string SavableAPI::GetString(std::uint16_t id, std::string defaultValue) {
    return Get(Strings(), id, std::move(defaultValue));
}

std::shared_ptr<const std::vector<std::uint16_t>> SavableAPI::GetAllIdsOfString() const { return _data.StringIds; }

std::uint64_t SavableAPI::SavedTimes() const { return _savedTimes.load(); }

// The copy shares its arrays with the store: overwriting an existing id shows through in it, until
// adding or removing an entry moves that section to new arrays.
Savable::DataSource SavableAPI::DataSource() const { return _data; }

// The mutex is not recursive, so reader must not call back into anything that locks it. Numbers
// can still be overwritten during the call, so a reader on another thread has to load them with
// LoadLive.
void SavableAPI::ReadRecord(const std::function<void(std::uint64_t, const Savable::DataSource&)>& reader) const {
    std::lock_guard lock(_recordMutex);
    // The counter is read before reader sees any value: if it passes 7 and a number changes
    // meanwhile, the counter moves on to 8, which reveals that the copy may be stale.
    reader(_savedTimes.load(), _data);
}

}  // namespace Template::Scripts::Savable
