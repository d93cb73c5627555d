/*
 * Converts a whole record to and from the bytes of a save file. The file is seven sections in a
 * fixed order (int, unsigned int, long, unsigned long, float, double, string), each a 16-bit
 * count, then the values, then their 16-bit ids. Encode computes the exact size first, allocates a
 * zero-filled buffer and lets ByteWriter fill it without bounds checks, so the size functions and
 * the writer must agree byte for byte. Decode walks the same order through one shared reader; no
 * section carries a tag, so a change of order on one side shifts everything after it.
 */
#include "persistence/file/save_file_format.h"

#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

#include "persistence/file/byte_readers.h"
#include "persistence/file/little_endian_reader.h"
#include "persistence/store/live_value.h"
#include "persistence/store/savable_api_utils.h"

namespace Template::Scripts::Savable {
namespace {

// Bytes taken by a text's length prefix at seven bits per byte: 127 needs one, while 300 is
// shifted once to 2 and needs two. Must match the loop in ByteWriter's text overload.
std::size_t PrefixSize(std::size_t length) {
    std::size_t size = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++size;
    }
    return size;
}

template <typename T>
std::size_t ValueSize(const T&) {
    return sizeof(T);
}
// Chosen over the template for texts, where sizeof would measure the string object and not its
// characters.
std::size_t ValueSize(const std::string& text) { return PrefixSize(text.size()) + text.size(); }

// Checks that a section can be encoded. Arrays may be longer than count, as the entries beyond it
// are not written, and may be absent when count is 0.
template <typename T>
bool Matches(std::uint16_t count, const SharedArray<std::uint16_t>& ids, const SharedArray<T>& values) {
    if (count == 0) return true;
    return ids && values && ids->size() >= count && values->size() >= count;
}

template <typename T>
std::size_t SectionSize(std::uint16_t count, const SharedArray<T>& values) {
    // Two bytes for the count and two for each id. Three 32-bit integers thus take 2 + 6 + 12 = 20
    // bytes.
    std::size_t size = 2 + 2 * static_cast<std::size_t>(count);
    if constexpr (std::is_arithmetic_v<T>) return size + sizeof(T) * count;
    for (std::size_t i = 0; i < count; ++i) size += ValueSize((*values)[i]);
    return size;
}

// Writes into a buffer that is already as large as the whole file.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& bytes) : _bytes(bytes) {}

    template <typename Bits>
    void WriteBits(Bits bits) {
        // Shifting puts the lowest byte first whatever the machine's own order: 0x1234 is stored
        // as 34 12.
        for (std::size_t i = 0; i < sizeof(Bits); ++i) _bytes[_position++] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    void Write(std::uint16_t v) { WriteBits(v); }
    void Write(std::int32_t v) { WriteBits(static_cast<std::uint32_t>(v)); }
    void Write(std::uint32_t v) { WriteBits(v); }
    void Write(std::int64_t v) { WriteBits(static_cast<std::uint64_t>(v)); }
    void Write(std::uint64_t v) { WriteBits(v); }
    void Write(float v) { WriteBits(std::bit_cast<std::uint32_t>(v)); }
    void Write(double v) { WriteBits(std::bit_cast<std::uint64_t>(v)); }
    void Write(const std::string& text) {
        std::size_t length = text.size();
        while (length >= 0x80) {
            // The high bit says that more length bytes follow; the cast keeps the low eight bits.
            // For 300 this stores AC, and the remaining 2 goes out as the last byte.
            _bytes[_position++] = static_cast<std::uint8_t>(length | 0x80);
            length >>= 7;
        }
        _bytes[_position++] = static_cast<std::uint8_t>(length);
        std::memcpy(_bytes.data() + _position, text.data(), text.size());
        _position += text.size();
    }

    template <typename T>
    void WriteSection(std::uint16_t count, const SharedArray<std::uint16_t>& ids, const SharedArray<T>& values) {
        Write(count);
        // An empty section is its count alone, and its arrays may be null, so they must not be
        // touched.
        if (count == 0) return;
        // Values go before ids, the order in which ReadSection takes them back.
        WriteAll</*Live=*/true>(values->data(), count);
        WriteAll</*Live=*/false>(ids->data(), count);
    }

private:
    // The writer holds the store's lock while it encodes, so whole arrays are copied at
    // once where the machine's byte order already is the file's. Live values are the
    // exception: the store overwrites the numbers of existing ids without the lock, so
    // they are read one by one as atomics (plain loads on the machines we build for).
    template <bool Live, typename T>
    void WriteAll(const T* values, std::size_t count) {
        if constexpr (std::is_arithmetic_v<T> && !Live && std::endian::native == std::endian::little) {
            std::memcpy(_bytes.data() + _position, values, sizeof(T) * count);
            _position += sizeof(T) * count;
        } else if constexpr (std::is_arithmetic_v<T>) {
            if constexpr (std::endian::native == std::endian::little) {
                std::uint8_t* out = _bytes.data() + _position;
                for (std::size_t i = 0; i < count; ++i, out += sizeof(T)) {
                    const T v = LoadLive(values[i]);
                    std::memcpy(out, &v, sizeof(T));
                }
                _position += sizeof(T) * count;
            } else {
                for (std::size_t i = 0; i < count; ++i) Write(LoadLive(values[i]));
            }
        } else {
            // Texts have no fixed width, so each goes out separately with its own prefix. They are
            // read plainly and rely on the lock, unlike the live numbers.
            for (std::size_t i = 0; i < count; ++i) Write(values[i]);
        }
    }

    std::vector<std::uint8_t>& _bytes;
    std::size_t _position = 0;
};

// Reads one section in the order WriteSection stores it. A count that cannot be read comes back as
// 0, so sections wholly beyond the end of a cut file turn out empty.
template <typename T>
void ReadSection(LittleEndianReader& bytes, IByteReader<T>& valueReader, std::uint16_t& count,
                 SharedArray<std::uint16_t>& ids, SharedArray<T>& values) {
    UShortReader ushortReader(bytes);
    count = ushortReader.Read();
    values = SavableAPIUtils::Create(count, valueReader);
    ids = SavableAPIUtils::Create(count, ushortReader);
}

}  // namespace

// Gives 0 when some section's arrays are missing or shorter than its count. That cannot be
// mistaken for a real size, since seven empty sections already take 14 bytes.
std::size_t SaveFileFormat::SectionsSize(const DataSource& r) {
    if (!Matches(r.CountInts, r.IntIds, r.Ints) || !Matches(r.CountUInts, r.UIntIds, r.UInts) ||
        !Matches(r.CountLong, r.LongIds, r.Longs) || !Matches(r.CountULong, r.ULongIds, r.ULongs) ||
        !Matches(r.CountFloat, r.FloatIds, r.Floats) || !Matches(r.CountDouble, r.DoubleIds, r.Doubles) ||
        !Matches(r.CountString, r.StringIds, r.Strings))
        return 0;
    return SectionSize(r.CountInts, r.Ints) + SectionSize(r.CountUInts, r.UInts) + SectionSize(r.CountLong, r.Longs) +
           SectionSize(r.CountULong, r.ULongs) + SectionSize(r.CountFloat, r.Floats) +
           SectionSize(r.CountDouble, r.Doubles) + SectionSize(r.CountString, r.Strings);
}

bool SaveFileFormat::Encode(const DataSource& r, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::size_t size = SectionsSize(r);
    // Refuses the record before any array is read; bytes stays empty.
    if (size == 0) return false;
    // Raised to the minimum first, then rounded up to a power of two: 5000 bytes become 8192,
    // provided the minimum is not above that.
    const std::size_t capacity = std::bit_ceil(size < MinimumFileSize ? MinimumFileSize : size);
    // The zeros beyond the last section are padding. Decode stops after the seventh section and
    // never looks at them.
    bytes.assign(capacity, 0);
    ByteWriter writer(bytes);
    writer.WriteSection(r.CountInts, r.IntIds, r.Ints);
    writer.WriteSection(r.CountUInts, r.UIntIds, r.UInts);
    writer.WriteSection(r.CountLong, r.LongIds, r.Longs);
    writer.WriteSection(r.CountULong, r.ULongIds, r.ULongs);
    writer.WriteSection(r.CountFloat, r.FloatIds, r.Floats);
    writer.WriteSection(r.CountDouble, r.DoubleIds, r.Doubles);
    writer.WriteSection(r.CountString, r.StringIds, r.Strings);
    return true;
}

SaveFileFormat::LoadReport SaveFileFormat::Decode(std::span<const std::uint8_t> bytes, DataSource& r) {
    // All the value readers hold a reference to this one reader, so each section starts where the
    // one before it ended.
    LittleEndianReader reader(bytes);
    IntReader intReader(reader);
    UIntReader uintReader(reader);
    LongReader longReader(reader);
    ULongReader ulongReader(reader);
    FloatReader floatReader(reader);
    DoubleReader doubleReader(reader);
    StringReader stringReader(reader);

    ReadSection(reader, intReader, r.CountInts, r.IntIds, r.Ints);
    ReadSection(reader, uintReader, r.CountUInts, r.UIntIds, r.UInts);
    ReadSection(reader, longReader, r.CountLong, r.LongIds, r.Longs);
    ReadSection(reader, ulongReader, r.CountULong, r.ULongIds, r.ULongs);
    ReadSection(reader, floatReader, r.CountFloat, r.FloatIds, r.Floats);
    ReadSection(reader, doubleReader, r.CountDouble, r.DoubleIds, r.Doubles);
    ReadSection(reader, stringReader, r.CountString, r.StringIds, r.Strings);

    // Judged after all sections, because the reader's flags stay set once raised: a short read
    // anywhere in the file shows up here, while the record holds whatever could be read.
    LoadReport report;
    report.DamagedText = reader.IsDamaged();
    report.EndedEarly = reader.HadShortRead() || reader.IsDamaged();
    return report;
}

}  // namespace Template::Scripts::Savable
