#include "persistence/store/savable_api.h"

#include <algorithm>
#include <type_traits>
#include <utility>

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
    _repeated[IntSection] = _positions[IntSection].Build(*_data.IntIds);
    _repeated[UIntSection] = _positions[UIntSection].Build(*_data.UIntIds);
    _repeated[LongSection] = _positions[LongSection].Build(*_data.LongIds);
    _repeated[ULongSection] = _positions[ULongSection].Build(*_data.ULongIds);
    _repeated[FloatSection] = _positions[FloatSection].Build(*_data.FloatIds);
    _repeated[DoubleSection] = _positions[DoubleSection].Build(*_data.DoubleIds);
    _repeated[StringSection] = _positions[StringSection].Build(*_data.StringIds);
}

// Stops the writer while the record and mutex it reads through ReadRecord still exist. A store
// already disposed by its owner passes through _savable.Dispose() a second time here.
SavableAPI::~SavableAPI() { Dispose(); }

void SavableAPI::Dispose() { _savable.Dispose(); }

void SavableAPI::InitValsIfNeed() {
    std::lock_guard lock(_recordMutex);
    for (SharedArray<std::uint16_t>* ids : {&_data.IntIds, &_data.UIntIds, &_data.LongIds, &_data.ULongIds,
                                            &_data.FloatIds, &_data.DoubleIds, &_data.StringIds})
        if (!*ids) *ids = std::make_shared<std::vector<std::uint16_t>>();
}

template <typename T>
bool SavableAPI::AddNew(Section<T> section, std::uint16_t id, T value) {
    if (AppendInPlace(section, id, value)) return true;
    std::lock_guard lock(_recordMutex);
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
    if (!AddNew(section, id, std::move(value))) {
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
        section.gaps.Set(at);
        section.positions.Remove(id);
        // Closing up costs the section's length, once per as many Deletes: amortised,
        // each Delete pays a constant share.
        if (2 * section.gaps.count >= section.count) CloseUp(section);
    }
    CountChange();
}

// Compiled with the index and the gaps' bits in it: the loop over the section is most of
// what a Delete costs on average.
template <typename T>
[[gnu::flatten]] void SavableAPI::CloseUp(Section<T> section) {
    if (section.gaps.count == 0) return;
    const std::size_t count = section.count;
    const std::size_t kept = count - section.gaps.count;
    // Only a section without repeated ids has gaps, so each kept id is simply told its
    // new place (a deleted one is out of the index already).
    if (section.ids.use_count() == 1 && section.values.use_count() == 1) {
        // Nobody else holds the arrays: the entries after the first gap move up in place
        // (the writer, which reads them, is kept out by the lock), and nothing is allocated.
        std::vector<std::uint16_t>& ids = *section.ids;
        std::vector<T>& values = *section.values;
        std::size_t to = 0;
        while (to < count && !section.gaps.IsGap(to)) ++to;
        for (std::size_t from = to + 1; from < count; ++from) {
            if (section.gaps.IsGap(from)) continue;
            ids[to] = ids[from];
            values[to] = std::move(values[from]);
            section.positions.Add(ids[to], static_cast<std::uint32_t>(to));
            ++to;
        }
        ids.resize(kept);
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(kept), values.end());
    } else {
        const std::vector<std::uint16_t>& ids = *section.ids;
        const std::vector<T>& values = *section.values;
        auto newIds = std::make_shared<std::vector<std::uint16_t>>();
        auto newValues = std::make_shared<std::vector<T>>();
        newIds->reserve(std::max<std::size_t>(16, 2 * kept));
        newValues->reserve(std::max<std::size_t>(16, 2 * kept));
        for (std::size_t i = 0; i < count; ++i) {
            if (section.gaps.IsGap(i)) continue;
            section.positions.Add(ids[i], static_cast<std::uint32_t>(newIds->size()));
            newIds->push_back(ids[i]);
            newValues->push_back(values[i]);
        }
        section.ids = std::move(newIds);
        section.values = std::move(newValues);
    }
    section.count = static_cast<std::uint16_t>(kept);
    section.gaps.Clear();
}

template <typename T>
T SavableAPI::Get(Section<T> section, std::uint16_t id, T defaultValue) {
    // Only this thread changes the record, so reading it needs no lock.
    const std::uint32_t at = section.positions.Find(id);
    if (at != Savable::SectionIndex::NotFound) return (*section.values)[at];
    if (!AddNew(section, id, defaultValue)) WarnFull(section.index, id);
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

// The entries of one section that are not gaps, read as the writer reads numbers (the
// store may overwrite one meanwhile).
template <typename T, typename IsGap>
SectionView<T> CloseUpInto(std::uint16_t count, const SharedArray<std::uint16_t>& ids, const SharedArray<T>& values,
                           const IsGap& isGap, std::uint16_t& keptCount, SharedArray<std::uint16_t>& keptIds,
                           SharedArray<T>& keptValues) {
    keptIds = std::make_shared<std::vector<std::uint16_t>>();
    keptValues = std::make_shared<std::vector<T>>();
    keptIds->reserve(count);
    keptValues->reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (isGap(i)) continue;
        keptIds->push_back((*ids)[i]);
        if constexpr (std::is_arithmetic_v<T>)
            keptValues->push_back(LoadLive((*values)[i]));
        else
            keptValues->push_back((*values)[i]);
    }
    keptCount = static_cast<std::uint16_t>(keptIds->size());
    return {keptCount, keptIds->data(), keptValues->data()};
}

// The same, in place of the section's own arrays.
template <typename T, typename IsGap>
void Kept(std::uint16_t& count, SharedArray<std::uint16_t>& ids, SharedArray<T>& values, const IsGap& isGap) {
    std::uint16_t keptCount = 0;
    SharedArray<std::uint16_t> keptIds;
    SharedArray<T> keptValues;
    CloseUpInto(count, ids, values, isGap, keptCount, keptIds, keptValues);
    count = keptCount;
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

SavableAPI::Moment SavableAPI::ReadMoment() const {
    Moment moment;
    // Read first, so the record read after it is at least as new as the counter says.
    moment.savedTimes = _savedTimes.load(std::memory_order_acquire);
    auto counts = [this] {
        return std::array<std::uint16_t, 7>{LoadPublished(_data.CountInts),  LoadPublished(_data.CountUInts),
                                            LoadPublished(_data.CountLong),  LoadPublished(_data.CountULong),
                                            LoadPublished(_data.CountFloat), LoadPublished(_data.CountDouble),
                                            LoadPublished(_data.CountString)};
    };
    // New ids are appended without the lock, so counts are only ever raised meanwhile:
    // the same seven counts read twice in a row are the counts of one moment (a file never
    // pairs a new id of one section with an older state of another).
    moment.counts = counts();
    for (int attempt = 0;; ++attempt) {
        const std::array<std::uint16_t, 7> again = counts();
        if (again == moment.counts) break;
        moment.counts = again;
        // Appends that keep coming are sent to the lock, which is held here.
        if (attempt == 8) _writerWaits.store(true, std::memory_order_relaxed);
    }
    _writerWaits.store(false, std::memory_order_relaxed);
    return moment;
}

RecordView SavableAPI::ViewAt(const Moment& moment, Savable::DataSource& closed) const {
    auto view = [&](SectionIndex index, const auto& ids, const auto& values, std::uint16_t& keptCount, auto& keptIds,
                    auto& keptValues) {
        using T = typename std::decay_t<decltype(values)>::element_type::value_type;
        const std::uint16_t count = moment.counts[index];
        const Gaps& gaps = _gaps[index];
        if (gaps.count > 0)
            return CloseUpInto<T>(
                count, ids, values, [&gaps](std::size_t i) { return gaps.IsGap(i); }, keptCount, keptIds, keptValues);
        if (count == 0) return SectionView<T>{};
        return SectionView<T>{count, ids->data(), values->data()};
    };
    Savable::DataSource& c = closed;
    return {view(IntSection, _data.IntIds, _data.Ints, c.CountInts, c.IntIds, c.Ints),
            view(UIntSection, _data.UIntIds, _data.UInts, c.CountUInts, c.UIntIds, c.UInts),
            view(LongSection, _data.LongIds, _data.Longs, c.CountLong, c.LongIds, c.Longs),
            view(ULongSection, _data.ULongIds, _data.ULongs, c.CountULong, c.ULongIds, c.ULongs),
            view(FloatSection, _data.FloatIds, _data.Floats, c.CountFloat, c.FloatIds, c.Floats),
            view(DoubleSection, _data.DoubleIds, _data.Doubles, c.CountDouble, c.DoubleIds, c.Doubles),
            view(StringSection, _data.StringIds, _data.Strings, c.CountString, c.StringIds, c.Strings)};
}

namespace {

template <typename T>
void CopyOut(const SectionView<T>& section, std::uint16_t& count, SharedArray<std::uint16_t>& ids,
             SharedArray<T>& values) {
    count = section.count;
    ids = std::make_shared<std::vector<std::uint16_t>>(section.ids, section.ids + section.count);
    values = std::make_shared<std::vector<T>>();
    values->reserve(section.count);
    for (std::size_t i = 0; i < section.count; ++i) {
        if constexpr (std::is_arithmetic_v<T>)
            values->push_back(LoadLive(section.values[i]));
        else
            values->push_back(section.values[i]);
    }
}

}  // namespace

void SavableAPI::ReadRecord(const std::function<void(std::uint64_t, const Savable::DataSource&)>& reader) const {
    std::lock_guard lock(_recordMutex);
    const Moment moment = ReadMoment();
    Savable::DataSource closed;
    const RecordView v = ViewAt(moment, closed);
    Savable::DataSource r;
    CopyOut(v.ints, r.CountInts, r.IntIds, r.Ints);
    CopyOut(v.uints, r.CountUInts, r.UIntIds, r.UInts);
    CopyOut(v.longs, r.CountLong, r.LongIds, r.Longs);
    CopyOut(v.ulongs, r.CountULong, r.ULongIds, r.ULongs);
    CopyOut(v.floats, r.CountFloat, r.FloatIds, r.Floats);
    CopyOut(v.doubles, r.CountDouble, r.DoubleIds, r.Doubles);
    CopyOut(v.strings, r.CountString, r.StringIds, r.Strings);
    reader(moment.savedTimes, r);
}

bool SavableAPI::EncodeRecord(std::uint64_t& savedTimes, std::vector<std::uint8_t>& bytes) const {
    std::lock_guard lock(_recordMutex);
    const Moment moment = ReadMoment();
    Savable::DataSource closed;
    SaveFileFormat::Encode(ViewAt(moment, closed), bytes);
    savedTimes = moment.savedTimes;
    return true;
}

}  // namespace Template::Scripts::Savable
