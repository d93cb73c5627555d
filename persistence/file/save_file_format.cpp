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
std::size_t SectionSize(const SectionView<T>& section) {
    std::size_t size = 2 + 2 * static_cast<std::size_t>(section.count);
    if constexpr (std::is_arithmetic_v<T>) return size + sizeof(T) * section.count;
    for (std::size_t i = 0; i < section.count; ++i) size += ValueSize(section.values[i]);
    return size;
}

template <typename T>
SectionView<T> View(std::uint16_t count, const SharedArray<std::uint16_t>& ids, const SharedArray<T>& values) {
    if (count == 0) return {};
    return {count, ids->data(), values->data()};
}

// Only for a record whose sections all match their arrays.
RecordView ViewOf(const DataSource& r) {
    return {View(r.CountInts, r.IntIds, r.Ints),        View(r.CountUInts, r.UIntIds, r.UInts),
            View(r.CountLong, r.LongIds, r.Longs),      View(r.CountULong, r.ULongIds, r.ULongs),
            View(r.CountFloat, r.FloatIds, r.Floats),   View(r.CountDouble, r.DoubleIds, r.Doubles),
            View(r.CountString, r.StringIds, r.Strings)};
}

bool AllMatch(const DataSource& r) {
    return Matches(r.CountInts, r.IntIds, r.Ints) && Matches(r.CountUInts, r.UIntIds, r.UInts) &&
           Matches(r.CountLong, r.LongIds, r.Longs) && Matches(r.CountULong, r.ULongIds, r.ULongs) &&
           Matches(r.CountFloat, r.FloatIds, r.Floats) && Matches(r.CountDouble, r.DoubleIds, r.Doubles) &&
           Matches(r.CountString, r.StringIds, r.Strings);
}

std::size_t ViewSize(const RecordView& v) {
    return SectionSize(v.ints) + SectionSize(v.uints) + SectionSize(v.longs) + SectionSize(v.ulongs) +
           SectionSize(v.floats) + SectionSize(v.doubles) + SectionSize(v.strings);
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
    void WriteSection(const SectionView<T>& section) {
        Write(section.count);
        if (section.count == 0) return;
        WriteAll</*Live=*/true>(section.values, section.count);
        WriteAll</*Live=*/false>(section.ids, section.count);
    }

private:
    // The writer holds the store's lock while it encodes, and the ids below a section's
    // count only change under that lock, so whole arrays are copied at once where the
    // machine's byte order already is the file's. Live values are the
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

std::size_t SaveFileFormat::SectionsSize(const DataSource& r) {
    if (!AllMatch(r)) return 0;
    return ViewSize(ViewOf(r));
}

bool SaveFileFormat::Encode(const DataSource& r, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (!AllMatch(r)) return false;
    Encode(ViewOf(r), bytes);
    return true;
}

void SaveFileFormat::Encode(const RecordView& v, std::vector<std::uint8_t>& bytes) {
    const std::size_t size = ViewSize(v);
    const std::size_t capacity = std::bit_ceil(size < MinimumFileSize ? MinimumFileSize : size);
    bytes.assign(capacity, 0);
    ByteWriter writer(bytes);
    writer.WriteSection(v.ints);
    writer.WriteSection(v.uints);
    writer.WriteSection(v.longs);
    writer.WriteSection(v.ulongs);
    writer.WriteSection(v.floats);
    writer.WriteSection(v.doubles);
    writer.WriteSection(v.strings);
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
