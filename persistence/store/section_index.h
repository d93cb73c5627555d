#pragma once
// Where each id of a section sits: an open-addressing table from id to the position of
// its first occurrence, so Save and Get find an entry without walking the section.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace Template::Scripts::Savable {

class SectionIndex {
public:
    static constexpr std::uint32_t NotFound = 0xFFFFFFFFu;

    // Indexes ids in order; an id that occurs again keeps its first position.
    void Build(const std::vector<std::uint16_t>& ids) {
        Reset(TableBitsFor(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (Find(ids[i]) == NotFound) Insert(ids[i], static_cast<std::uint32_t>(i));
    }

    std::uint32_t Find(std::uint16_t id) const {
        if (_slots.empty()) return NotFound;
        for (std::uint32_t i = Home(id);; i = (i + 1) & _mask) {
            const std::uint32_t slot = _slots[i];
            if (slot == Empty) return NotFound;
            if ((slot >> 16) == id) return slot & 0xFFFFu;
        }
    }

    // Adds an id that is not in the index yet, found at position.
    void Add(std::uint16_t id, std::uint32_t position) {
        if (2 * (_count + 1) > _slots.size()) Grow();
        Insert(id, position);
    }

private:
    // An id with its position, id in the high half. No position reaches 0xFFFF (a section
    // holds at most 65535 entries), so this is never a real entry.
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;

    static int TableBitsFor(std::size_t entries) {
        // At most half full, and never smaller than 16 slots.
        return std::max(4, static_cast<int>(std::bit_width(2 * entries)));
    }
    void Reset(int bits) {
        _slots.assign(std::size_t{1} << bits, Empty);
        _mask = static_cast<std::uint32_t>(_slots.size() - 1);
        _shift = 32 - bits;
        _count = 0;
    }
    // Fibonacci hashing: consecutive ids land far apart.
    std::uint32_t Home(std::uint16_t id) const { return (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> _shift; }
    void Insert(std::uint16_t id, std::uint32_t position) {
        std::uint32_t i = Home(id);
        while (_slots[i] != Empty) i = (i + 1) & _mask;
        _slots[i] = (static_cast<std::uint32_t>(id) << 16) | position;
        ++_count;
    }
    void Grow() {
        std::vector<std::uint32_t> old;
        old.swap(_slots);
        Reset(TableBitsFor(_count + 1));
        for (std::uint32_t slot : old)
            if (slot != Empty) Insert(static_cast<std::uint16_t>(slot >> 16), slot & 0xFFFFu);
    }

    std::vector<std::uint32_t> _slots;
    std::uint32_t _mask = 0;
    int _shift = 32;
    std::uint32_t _count = 0;
};

}  // namespace Template::Scripts::Savable
