#pragma once
// The store's in-memory table: seven sections, each a count, an id array and a value array.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Template::Scripts::Savable {

// Arrays are shared by reference between copies of a record; a section that gains or
// loses an entry gets new arrays, so an array handed out earlier keeps its old content.
template <typename T>
using SharedArray = std::shared_ptr<std::vector<T>>;

// A section's count is 16 bits wide, so it can never hold more than this.
inline constexpr std::uint16_t MaxSectionEntries = 65535;

struct DataSource {
    std::uint16_t CountInts = 0;
    std::uint16_t CountUInts = 0;
    std::uint16_t CountLong = 0;
    std::uint16_t CountULong = 0;
    std::uint16_t CountFloat = 0;
    std::uint16_t CountDouble = 0;
    std::uint16_t CountString = 0;

    SharedArray<std::uint16_t> IntIds;
    SharedArray<std::int32_t> Ints;
    SharedArray<std::uint16_t> UIntIds;
    SharedArray<std::uint32_t> UInts;
    SharedArray<std::uint16_t> LongIds;
    SharedArray<std::int64_t> Longs;
    SharedArray<std::uint16_t> ULongIds;
    SharedArray<std::uint64_t> ULongs;
    SharedArray<std::uint16_t> FloatIds;
    SharedArray<float> Floats;
    SharedArray<std::uint16_t> DoubleIds;
    SharedArray<double> Doubles;
    SharedArray<std::uint16_t> StringIds;
    SharedArray<std::string> Strings;
};

}  // namespace Template::Scripts::Savable
