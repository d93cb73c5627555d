/*
 * Decodes length-prefixed texts; the shared position moves forward only once the whole text is
 * known to fit, or to the end of the file when it does not.
 */
#include "persistence/file/little_endian_reader.h"

namespace Template::Scripts::Savable {

std::string LittleEndianReader::ReadString() {
    if (!CanRead(1)) {
        _shortRead = true;
        return {};
    }
    std::uint64_t length = 0;
    std::size_t position = _position;
    for (int group = 0;; ++group) {
        if (group == 5 || position == _bytes.size()) {
            Abandon();
            return {};
        }
        const std::uint8_t byte = _bytes[position++];
        // Each byte adds seven bits, lowest group first: AC 02 gives 0x2C + (2 << 7) = 44 + 256 =
        // 300.
        length |= static_cast<std::uint64_t>(byte & 0x7Fu) << (7 * group);
        if ((byte & 0x80u) == 0) break;
    }
    // Compares with the bytes left instead of adding length to position, so a huge length cannot
    // wrap around.
    if (length > _bytes.size() - position) {
        Abandon();
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(_bytes.data() + position);
    _position = position + static_cast<std::size_t>(length);
    return std::string(text, static_cast<std::size_t>(length));
}

void LittleEndianReader::Abandon() {
    _damaged = true;
    _position = _bytes.size();
}

}  // namespace Template::Scripts::Savable
