#pragma once
// The eight value readers of the save file loader; all share one LittleEndianReader.
#include <bit>
#include <cstdint>
#include <string>

#include "persistence/file/byte_reader.h"
#include "persistence/file/little_endian_reader.h"

namespace Template::Scripts::Savable {

// Reads a fixed-width value whose bits are stored as the unsigned integer Bits.
template <typename T, typename Bits>
class FixedWidthReader : public IByteReader<T> {
public:
    explicit FixedWidthReader(LittleEndianReader& reader) : _reader(reader) {}

    bool IsAbleToRead() override { return _reader.CanRead(sizeof(Bits)); }
    T Read() override {
        if (!IsAbleToRead()) {
            // Remember the short read, so the loader can tell a cut file from a whole one.
            Next();
            return T{};
        }
        return std::bit_cast<T>(Next());
    }

private:
    Bits Next() {
        if constexpr (sizeof(Bits) == 2)
            return _reader.ReadUInt16();
        else if constexpr (sizeof(Bits) == 4)
            return _reader.ReadUInt32();
        else
            return _reader.ReadUInt64();
    }

    LittleEndianReader& _reader;
};

class UShortReader final : public FixedWidthReader<std::uint16_t, std::uint16_t> {
    using FixedWidthReader::FixedWidthReader;
};
class IntReader final : public FixedWidthReader<std::int32_t, std::uint32_t> {
    using FixedWidthReader::FixedWidthReader;
};
class UIntReader final : public FixedWidthReader<std::uint32_t, std::uint32_t> {
    using FixedWidthReader::FixedWidthReader;
};
class LongReader final : public FixedWidthReader<std::int64_t, std::uint64_t> {
    using FixedWidthReader::FixedWidthReader;
};
class ULongReader final : public FixedWidthReader<std::uint64_t, std::uint64_t> {
    using FixedWidthReader::FixedWidthReader;
};
class FloatReader final : public FixedWidthReader<float, std::uint32_t> {
    using FixedWidthReader::FixedWidthReader;
};
class DoubleReader final : public FixedWidthReader<double, std::uint64_t> {
    using FixedWidthReader::FixedWidthReader;
};

class StringReader final : public IByteReader<std::string> {
public:
    explicit StringReader(LittleEndianReader& reader) : _reader(reader) {}

    bool IsAbleToRead() override { return _reader.CanRead(1); }
    std::string Read() override { return _reader.ReadString(); }

private:
    LittleEndianReader& _reader;
};

}  // namespace Template::Scripts::Savable
