#include "persistence/store/savable_api.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "persistence/store/savable_api_utils.h"
#include "platform/log.h"

namespace Template::Scripts::Savable {

SavableAPI::SavableAPI(SavableContext context, std::shared_ptr<IFileInterface> file)
    : _context(context), _savable(std::move(context), std::move(file), *this) {
    _savable.ReadFile(_data);
    _savable.StartAutoSave();
    InitValsIfNeed();
    IndexAll();
}

void SavableAPI::IndexAll() {
    _repeated[IntSection] = _positions[IntSection].Build(*_data.IntIds);
    _repeated[UIntSection] = _positions[UIntSection].Build(*_data.UIntIds);
    _repeated[LongSection] = _positions[LongSection].Build(*_data.LongIds);
    _repeated[ULongSection] = _positions[ULongSection].Build(*_data.ULongIds);
    _repeated[FloatSection] = _positions[FloatSection].Build(*_data.FloatIds);
    _repeated[DoubleSection] = _positions[DoubleSection].Build(*_data.DoubleIds);
    _repeated[StringSection] = _positions[StringSection].Build(*_data.StringIds);
}

SavableAPI::~SavableAPI() { Dispose(); }

void SavableAPI::Dispose() { _savable.Dispose(); }

void SavableAPI::InitValsIfNeed() {
    std::lock_guard lock(_recordMutex);
    for (SharedArray<std::uint16_t>* ids : {&_data.IntIds, &_data.UIntIds, &_data.LongIds, &_data.ULongIds,
                                            &_data.FloatIds, &_data.DoubleIds, &_data.StringIds})
        if (!*ids) *ids = std::make_shared<std::vector<std::uint16_t>>();
}

template <typename T>
bool SavableAPI::Append(Section<T> section, std::uint16_t id, T value) {
    // A full section may have room behind its gaps.
    if (section.count == MaxSectionEntries) CloseUp(section);
    if (!SavableAPIUtils::Append(section.count, section.ids, section.values, id, std::move(value))) return false;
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

template <typename T>
void SavableAPI::Delete(Section<T> section, std::uint16_t id) {
    if (section.repeated) {
        // The last occurrence goes, which the index does not know: the whole section is
        // walked, as a loaded file with repeated ids is rare.
        std::lock_guard lock(_recordMutex);
        CloseUp(section);
        SavableAPIUtils::Delete(section.ids, section.values, section.count, id);
        section.repeated = section.positions.Build(*section.ids);
    } else if (const std::uint32_t at = section.positions.Find(id); at != Savable::SectionIndex::NotFound) {
        std::lock_guard lock(_recordMutex);
        if (section.gaps.at.size() < section.count) section.gaps.at.resize(section.count, false);
        section.gaps.at[at] = true;
        ++section.gaps.count;
        section.positions.Remove(id);
        // Closing up costs the section's length, once per as many Deletes: amortised,
        // each Delete pays a constant share.
        if (2 * section.gaps.count >= section.count) CloseUp(section);
    }
    CountChange();
}

template <typename T>
void SavableAPI::CloseUp(Section<T> section) {
    if (section.gaps.count == 0) return;
    const std::vector<std::uint16_t>& ids = *section.ids;
    const std::vector<T>& values = *section.values;
    auto newIds = std::make_shared<std::vector<std::uint16_t>>();
    auto newValues = std::make_shared<std::vector<T>>();
    const std::size_t kept = section.count - section.gaps.count;
    newIds->reserve(std::max<std::size_t>(16, 2 * kept));
    newValues->reserve(std::max<std::size_t>(16, 2 * kept));
    // Only a section without repeated ids has gaps, so each kept id is simply told its
    // new place (a deleted one is out of the index already).
    for (std::size_t i = 0; i < section.count; ++i) {
        if (section.gaps.IsGap(i)) continue;
        section.positions.Add(ids[i], static_cast<std::uint32_t>(newIds->size()));
        newIds->push_back(ids[i]);
        newValues->push_back(values[i]);
    }
    section.count = static_cast<std::uint16_t>(kept);
    section.ids = std::move(newIds);
    section.values = std::move(newValues);
    section.gaps = {};
}

template <typename T>
T SavableAPI::Get(Section<T> section, std::uint16_t id, T defaultValue) {
    // Only this thread changes the record, so reading it needs no lock.
    const std::uint32_t at = section.positions.Find(id);
    if (at != Savable::SectionIndex::NotFound) return (*section.values)[at];
    std::lock_guard lock(_recordMutex);
    if (!Append(section, id, defaultValue)) WarnFull(section.index, id);
    return defaultValue;
}

// The numbers' Save and Get of a new id, reached from the inline paths of the header.
template void SavableAPI::Save(Section<std::int32_t>, std::uint16_t, std::int32_t);
template void SavableAPI::Save(Section<std::uint32_t>, std::uint16_t, std::uint32_t);
template void SavableAPI::Save(Section<std::int64_t>, std::uint16_t, std::int64_t);
template void SavableAPI::Save(Section<std::uint64_t>, std::uint16_t, std::uint64_t);
template void SavableAPI::Save(Section<float>, std::uint16_t, float);
template void SavableAPI::Save(Section<double>, std::uint16_t, double);
template std::int32_t SavableAPI::Get(Section<std::int32_t>, std::uint16_t, std::int32_t);
template std::uint32_t SavableAPI::Get(Section<std::uint32_t>, std::uint16_t, std::uint32_t);
template std::int64_t SavableAPI::Get(Section<std::int64_t>, std::uint16_t, std::int64_t);
template std::uint64_t SavableAPI::Get(Section<std::uint64_t>, std::uint16_t, std::uint64_t);
template float SavableAPI::Get(Section<float>, std::uint16_t, float);
template double SavableAPI::Get(Section<double>, std::uint16_t, double);

void SavableAPI::WarnFull(SectionIndex index, std::uint16_t id) {
    static constexpr const char* names[] = {"int", "uint", "long", "ulong", "float", "double", "string"};
    if (_fullWarned[index]) return;
    _fullWarned[index] = true;
    Platform::Log::Warning("Save store '" + _context.SourceFilePath + "': the " + names[index] +
                           " section is full (65535 entries); new id " + std::to_string(id) +
                           " was not stored, and further new ids of this section will not be either");
}

void SavableAPI::SaveString(std::uint16_t id, std::string value) { Save(Strings(), id, std::move(value)); }

void SavableAPI::DeleteInt(std::uint16_t id) { Delete(Ints(), id); }
void SavableAPI::DeleteUInt(std::uint16_t id) { Delete(UInts(), id); }
void SavableAPI::DeleteLong(std::uint16_t id) { Delete(Longs(), id); }
void SavableAPI::DeleteULong(std::uint16_t id) { Delete(ULongs(), id); }
void SavableAPI::DeleteFloat(std::uint16_t id) { Delete(Floats(), id); }
void SavableAPI::DeleteDouble(std::uint16_t id) { Delete(Doubles(), id); }
void SavableAPI::DeleteString(std::uint16_t id) { Delete(Strings(), id); }

std::string SavableAPI::GetString(std::uint16_t id, std::string defaultValue) {
    return Get(Strings(), id, std::move(defaultValue));
}

std::shared_ptr<const std::vector<std::uint16_t>> SavableAPI::GetAllIdsOfString() {
    if (_gaps[StringSection].count > 0) {
        std::lock_guard lock(_recordMutex);
        CloseUp(Strings());
    }
    return _data.StringIds;
}

std::uint64_t SavableAPI::SavedTimes() const { return _savedTimes.load(); }

bool SavableAPI::HasGaps() const {
    for (const Gaps& gaps : _gaps)
        if (gaps.count > 0) return true;
    return false;
}

namespace {

// The entries of a section that are not gaps, read as the writer reads numbers (the
// store may overwrite one meanwhile).
template <typename T, typename IsGap>
void Kept(std::uint16_t& count, SharedArray<std::uint16_t>& ids, SharedArray<T>& values, const IsGap& isGap) {
    auto keptIds = std::make_shared<std::vector<std::uint16_t>>();
    auto keptValues = std::make_shared<std::vector<T>>();
    for (std::size_t i = 0; i < count; ++i) {
        if (isGap(i)) continue;
        keptIds->push_back((*ids)[i]);
        if constexpr (std::is_arithmetic_v<T>)
            keptValues->push_back(LoadLive((*values)[i]));
        else
            keptValues->push_back((*values)[i]);
    }
    count = static_cast<std::uint16_t>(keptIds->size());
    ids = std::move(keptIds);
    values = std::move(keptValues);
}

}  // namespace

Savable::DataSource SavableAPI::ClosedUp() const {
    Savable::DataSource r = _data;
    auto close = [&](SectionIndex index, std::uint16_t& count, auto& ids, auto& values) {
        const Gaps& gaps = _gaps[index];
        if (gaps.count > 0) Kept(count, ids, values, [&gaps](std::size_t i) { return gaps.IsGap(i); });
    };
    close(IntSection, r.CountInts, r.IntIds, r.Ints);
    close(UIntSection, r.CountUInts, r.UIntIds, r.UInts);
    close(LongSection, r.CountLong, r.LongIds, r.Longs);
    close(ULongSection, r.CountULong, r.ULongIds, r.ULongs);
    close(FloatSection, r.CountFloat, r.FloatIds, r.Floats);
    close(DoubleSection, r.CountDouble, r.DoubleIds, r.Doubles);
    close(StringSection, r.CountString, r.StringIds, r.Strings);
    return r;
}

Savable::DataSource SavableAPI::DataSource() const {
    if (!HasGaps()) return _data;
    std::lock_guard lock(_recordMutex);
    return ClosedUp();
}

void SavableAPI::ReadRecord(const std::function<void(std::uint64_t, const Savable::DataSource&)>& reader) const {
    std::lock_guard lock(_recordMutex);
    if (!HasGaps()) return reader(_savedTimes.load(), _data);
    reader(_savedTimes.load(), ClosedUp());
}

}  // namespace Template::Scripts::Savable
