#pragma once
// Decodes little-endian values from a loaded save file, never past its end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Template::Scripts::Savable {

class LittleEndianReader {
public:
    explicit LittleEndianReader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

    std::size_t Remaining() const { return _bytes.size() - _position; }
    bool CanRead(std::size_t size) const { return size <= Remaining(); }

    // Each needs CanRead(sizeof(T)); a read that does not fit returns 0 and is remembered
    // as a short read.
    std::uint16_t ReadUInt16() { return ReadUnsigned<std::uint16_t>(); }
    std::uint32_t ReadUInt32() { return ReadUnsigned<std::uint32_t>(); }
    std::uint64_t ReadUInt64() { return ReadUnsigned<std::uint64_t>(); }

    // A text: an unsigned LEB128 byte count (at most five bytes), then that many UTF-8
    // bytes. A prefix that is cut off or promises more bytes than remain marks the file
    // as damaged and moves to its end, so every later read finds nothing.
    std::string ReadString();

    // True when some read wanted bytes beyond the end.
    bool HadShortRead() const { return _shortRead; }
    // True when a text's length prefix did not fit the file.
    bool IsDamaged() const { return _damaged; }

private:
    template <typename T>
    T ReadUnsigned() {
        if (!CanRead(sizeof(T))) {
            _shortRead = true;
            return 0;
        }
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<T>(value | static_cast<T>(static_cast<T>(_bytes[_position + i]) << (8 * i)));
        _position += sizeof(T);
        return value;
    }
    void Abandon();

    std::span<const std::uint8_t> _bytes;
    std::size_t _position = 0;
    bool _shortRead = false;
    bool _damaged = false;
};

}  // namespace Template::Scripts::Savable
