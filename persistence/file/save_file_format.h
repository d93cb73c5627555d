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
#include <string>
#include <vector>

#include "persistence/store/data_source.h"

namespace Template::Scripts::Savable {

// One section as the encoder reads it: count entries at ids and values.
template <typename T>
struct SectionView {
    std::uint16_t count = 0;
    const std::uint16_t* ids = nullptr;
    const T* values = nullptr;
};

// The seven sections, in file order, each with at least count elements behind its
// pointers. The store hands its writer such a view of its live arrays: entries past a
// count may be appended meanwhile, so nothing here reads a vector's own length.
struct RecordView {
    SectionView<std::int32_t> ints;
    SectionView<std::uint32_t> uints;
    SectionView<std::int64_t> longs;
    SectionView<std::uint64_t> ulongs;
    SectionView<float> floats;
    SectionView<double> doubles;
    SectionView<std::string> strings;
};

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
    // The file content for view; its counts are taken as they are.
    static void Encode(const RecordView& view, std::vector<std::uint8_t>& bytes);

    // Fills every section of record from bytes (all fourteen arrays exist afterwards).
    // Whatever the bytes do not hold reads as count 0, value 0 and id 0.
    static LoadReport Decode(std::span<const std::uint8_t> bytes, DataSource& record);

    // Size of the sections of record without the zero tail; 0 when Encode would fail.
    static std::size_t SectionsSize(const DataSource& record);
};

}  // namespace Template::Scripts::Savable
