#pragma once
// Routines over one section of the store: a count, an id array and a value array.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "persistence/file/byte_reader.h"
#include "persistence/store/data_source.h"

namespace Template::Scripts::Savable {

struct SavableAPIUtils {
    static constexpr std::size_t kFirstRoom = 16;

    // An array of count values, read in order; empty (never absent) for a count of 0.
    // A small section gets room for a few new ids, so that its first ones are appended
    // in place.
    template <typename T>
    static SharedArray<T> Create(std::uint16_t count, IByteReader<T>& reader) {
        auto array = std::make_shared<std::vector<T>>();
        array->reserve(std::max<std::size_t>(kFirstRoom, count));
        for (std::uint16_t i = 0; i < count; ++i) {
            // A reader that cannot read consumes nothing, so it never can again: the rest
            // are all the zero it returns.
            if (!reader.IsAbleToRead()) {
                array->resize(count, reader.Read());
                break;
            }
            array->push_back(reader.Read());
        }
        return array;
    }

    // The position of the first occurrence of id, scanning the whole id array.
    static std::optional<std::size_t> IndexOf(const SharedArray<std::uint16_t>& ids, std::uint16_t id) {
        if (!ids) return std::nullopt;
        const std::vector<std::uint16_t>& list = *ids;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == id) return i;
        return std::nullopt;
    }

    // Appends id with value. The arrays grow in place, with spare room kept, while the
    // section is their only holder; an array that a copy of the record (or a caller of
    // GetAllIdsOfString) still holds is never changed: the section moves to new arrays
    // first. Returns false, changing nothing, when the section already holds
    // MaxSectionEntries.
    template <typename T>
    static bool Append(std::uint16_t& count, SharedArray<std::uint16_t>& ids, SharedArray<T>& array, std::uint16_t id,
                       T value) {
        if (count == MaxSectionEntries) return false;
        Own(ids, count);
        Own(array, count);
        ids->push_back(id);
        array->push_back(std::move(value));
        count = static_cast<std::uint16_t>(count + 1);
        return true;
    }

    // Overwrites the first occurrence of id in place, or appends id with value. Returns
    // false, changing nothing, when id is new and the section already holds
    // MaxSectionEntries.
    template <typename T>
    static bool Update(std::uint16_t& count, SharedArray<std::uint16_t>& ids, SharedArray<T>& array, std::uint16_t id,
                       T value) {
        for (std::size_t i = 0; i < count; ++i) {
            if ((*ids)[i] == id) {
                (*array)[i] = std::move(value);
                return true;
            }
        }
        return Append(count, ids, array, id, std::move(value));
    }

    // Removes the last occurrence of id, if any, into new arrays.
    template <typename T>
    static void Delete(SharedArray<std::uint16_t>& ids, SharedArray<T>& array, std::uint16_t& countArray,
                       std::uint16_t id) {
        if (!ids) return;
        const std::vector<std::uint16_t>& list = *ids;
        std::optional<std::size_t> last;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == id) last = i;
        if (!last) return;
        auto newIds = std::make_shared<std::vector<std::uint16_t>>();
        auto newArray = std::make_shared<std::vector<T>>();
        newIds->reserve(list.size() - 1);
        newArray->reserve(list.size() - 1);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i == *last) continue;
            newIds->push_back(list[i]);
            newArray->push_back((*array)[i]);
        }
        countArray = static_cast<std::uint16_t>(list.size() - 1);
        ids = std::move(newIds);
        array = std::move(newArray);
    }

    // Makes the section the only holder of its first count elements.
    template <typename T>
    static void Own(SharedArray<T>& array, std::uint16_t count) {
        if (array && array.use_count() == 1 && array->size() == count) return;
        auto own = std::make_shared<std::vector<T>>();
        own->reserve(std::max<std::size_t>(kFirstRoom, 2 * static_cast<std::size_t>(count)));
        if (array && count > 0) own->assign(array->begin(), array->begin() + count);
        array = std::move(own);
    }

    // The value of the first occurrence of id; a missing id is stored with defaultValue
    // (unless the section is full) and defaultValue is returned.
    template <typename T>
    static T GetValue(std::uint16_t& count, SharedArray<std::uint16_t>& ids, SharedArray<T>& array, std::uint16_t id,
                      T defaultValue) {
        if (auto i = IndexOf(ids, id)) return (*array)[*i];
        Update(count, ids, array, id, defaultValue);
        return defaultValue;
    }
};

}  // namespace Template::Scripts::Savable
