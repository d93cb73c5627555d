#pragma once
// The byte layout of a save file.
//
// Seven sections in a fixed order (int32, uint32, int64, uint64, float32, float64, text),
// each a uint16 count, then the values in entry order, then the uint16 ids in the same
// order; little-endian throughout; a text is its UTF-8 byte count as unsigned LEB128
// followed by those bytes. The sections are followed by zero bytes up to the capacity of
// the buffer they were assembled in: 256 bytes, doubled as often as needed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "persistence/store/data_source.h"

namespace Template::Scripts::Savable {

struct SaveFileFormat {
    static constexpr std::size_t MinimumFileSize = 256;

    // What the loader met besides whole sections.
    struct LoadReport {
        // The bytes ended before the seventh section was complete.
        bool EndedEarly = false;
        // A text's length prefix ran past the end; reading stopped there.
        bool DamagedText = false;
    };

    // The file content for record. Returns false, leaving bytes empty, when a section's
    // count does not match its arrays.
    static bool Encode(const DataSource& record, std::vector<std::uint8_t>& bytes);

    // Fills every section of record from bytes (all fourteen arrays exist afterwards).
    // Whatever the bytes do not hold reads as count 0, value 0 and id 0.
    static LoadReport Decode(std::span<const std::uint8_t> bytes, DataSource& record);

    // Size of the sections of record without the zero tail; 0 when Encode would fail.
    static std::size_t SectionsSize(const DataSource& record);
};

}  // namespace Template::Scripts::Savable
