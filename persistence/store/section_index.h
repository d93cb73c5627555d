#pragma once
// Where each id of a section sits, so Save, Get and Delete find an entry without walking
// the section: a slot for every one of the 65536 ids (128 KiB a section) holding the
// position of the id's first occurrence, one read to find any id, nothing to probe, and
// removing an id leaves every other where it was.
#include <cstdint>
#include <vector>

namespace Template::Scripts::Savable {

class SectionIndex {
public:
    static constexpr std::uint32_t NotFound = 0xFFFFFFFFu;

    // Indexes ids in order; an id that occurs again keeps its first position. True when
    // some id occurs more than once.
    bool Build(const std::vector<std::uint16_t>& ids) {
        _at.assign(std::size_t{1} << 16, kNoPosition);
        bool repeated = false;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (_at[ids[i]] == kNoPosition)
                _at[ids[i]] = static_cast<std::uint16_t>(i);
            else
                repeated = true;
        }
        return repeated;
    }

    std::uint32_t Find(std::uint16_t id) const {
        if (_at.empty()) [[unlikely]]
            return NotFound;
        const std::uint16_t at = _at[id];
        return at == kNoPosition ? NotFound : at;
    }

    // Adds an id that is not in the index yet, found at position.
    void Add(std::uint16_t id, std::uint32_t position) {
        if (_at.empty()) _at.assign(std::size_t{1} << 16, kNoPosition);
        _at[id] = static_cast<std::uint16_t>(position);
    }

    // Forgets an id that is in the index; the other ids keep their positions.
    void Remove(std::uint16_t id) { _at[id] = kNoPosition; }

private:
    // No position reaches 0xFFFF (a section holds at most 65535 entries).
    static constexpr std::uint16_t kNoPosition = 0xFFFFu;

    std::vector<std::uint16_t> _at;
};

}  // namespace Template::Scripts::Savable
