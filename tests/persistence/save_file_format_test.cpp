// The save file's bytes: the documented example, the zero tail, text prefixes, and
// files that end early or carry a damaged text.
#include "persistence/file/save_file_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "memory_file.h"
#include "persistence/store/savable_api.h"
#include "test_files.h"

namespace {

using namespace Template::Scripts::Savable;
using PersistenceTests::Array;
using PersistenceTests::Bytes;
using PersistenceTests::Encoded;
using PersistenceTests::MemoryFile;
using PersistenceTests::Values;

// Int id 3 = 42 and text id 1 = "ab".
DataSource ExampleRecord() {
    // The counts are set by hand beside the arrays and must agree with them: Encode turns down a
    // record whose count is larger than its arrays.
    DataSource record;
    record.CountInts = 1;
    record.IntIds = Array<std::uint16_t>({3});
    record.Ints = Array<std::int32_t>({42});
    record.CountString = 1;
    record.StringIds = Array<std::uint16_t>({1});
    record.Strings = Array<std::string>({"ab"});
    return record;
}

// Each section is a little-endian 16-bit count, then the values, then the ids. The first eight
// bytes are count 1, value 0x2A = 42 and id 3. Ten zero bytes follow, the counts of five empty
// sections. The text section starts at offset 18 with count 1, length prefix 2, the letters "ab"
// and id 1, which makes 25 bytes in all.
const Bytes kExampleSections = {0x01, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x03, 0x00,  // int32 section
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x01, 0x00, 0x02, 0x61, 0x62, 0x01, 0x00};  // text section

Bytes ExampleFile() {
    Bytes bytes = kExampleSections;
    // 256 bytes is the smallest file, so the 25 bytes of sections are followed by 231 zeros.
    bytes.resize(256, 0);
    return bytes;
}

DataSource TextRecord(const std::string& text) {
    DataSource record;
    record.CountString = 1;
    // The id is not 0, because 0 is what the loader gives for an id it could not read; a lost id
    // would otherwise look like a correct one.
    record.StringIds = Array<std::uint16_t>({7});
    record.Strings = Array<std::string>({text});
    return record;
}

TEST(SaveFileFormat, ExampleStoreIsWrittenByteForByte) {
    EXPECT_EQ(Encoded(ExampleRecord()), ExampleFile());

    // The same bytes come out of a store holding those entries.
    auto file = std::make_shared<MemoryFile>();
    {
        // The store lives in an inner scope: its destruction has to bring both entries into the
        // file before the content is compared below.
        SavableAPI store({"example"}, file);
        store.SaveInt(3, 42);
        store.SaveString(1, "ab");
    }
    EXPECT_EQ(file->Content("example"), ExampleFile());
}

TEST(SaveFileFormat, EmptyStoreIs256ZeroBytesAndLoadsAsSevenEmptySections) {
    // Seven counts of zero are 14 zero bytes, and the tail is zero as well, so nothing in the file
    // tells the sections from the padding.
    const Bytes bytes = Encoded(DataSource{});
    EXPECT_EQ(bytes, Bytes(256, 0));

    DataSource record;
    const auto report = SaveFileFormat::Decode(bytes, record);
    EXPECT_FALSE(report.EndedEarly);
    // Decode has to leave an empty array for each section rather than a null pointer, so that code
    // reading the record can dereference it without a check. The id arrays share one type and fit
    // in one loop; the texts are checked separately.
    for (const auto* ids : {&record.IntIds, &record.UIntIds, &record.LongIds, &record.ULongIds, &record.FloatIds,
                            &record.DoubleIds, &record.StringIds}) {
        ASSERT_TRUE(*ids);
        EXPECT_TRUE((*ids)->empty());
    }
    ASSERT_TRUE(record.Strings);
    EXPECT_EQ(record.CountString, 0);
}

TEST(SaveFileFormat, ExampleLoadsBack) {
    DataSource record;
    const auto report = SaveFileFormat::Decode(ExampleFile(), record);
    EXPECT_FALSE(report.EndedEarly);
    EXPECT_EQ(Values(record.IntIds), std::vector<std::uint16_t>{3});
    EXPECT_EQ(Values(record.Ints), std::vector<std::int32_t>{42});
    EXPECT_EQ(Values(record.StringIds), std::vector<std::uint16_t>{1});
    EXPECT_EQ(Values(record.Strings), std::vector<std::string>{"ab"});
}

// Seven empty sections take 14 bytes; one text entry adds its prefix, its bytes and its id.
TEST(SaveFileFormat, FileSizeIsThePowerOfTwoBufferThatHoldsTheSections) {
    struct Case {
        std::size_t textLength;
        std::size_t sections;
        std::size_t file;
    };
    // Sections take 14 + prefix + length + 2 bytes. Length 238 needs a two-byte prefix, giving 14
    // + 2 + 238 + 2 = 256, which just fits; one letter more gives 257 and doubles the file to 512.
    // At 16384 the prefix grows to three bytes, so the sections take 16403 and not 16402.
    const Case cases[] = {
        {0, 17, 256},     {127, 144, 256},       {238, 256, 256},       {239, 257, 512},       {494, 512, 512},
        {495, 513, 1024}, {16000, 16018, 16384}, {16366, 16384, 16384}, {16367, 16385, 32768}, {16384, 16403, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textLength);
        const DataSource record = TextRecord(std::string(c.textLength, 'q'));
        // SectionsSize leaves out the zero tail, so it marks where the padding checked below
        // begins.
        EXPECT_EQ(SaveFileFormat::SectionsSize(record), c.sections);
        const Bytes bytes = Encoded(record);
        EXPECT_EQ(bytes.size(), c.file);
        for (std::size_t i = c.sections; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
    }
}

TEST(SaveFileFormat, TextLengthIsAnUnsignedLeb128Prefix) {
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // Each byte carries seven bits, lowest first, and its top bit says that another byte follows.
    // 300 is 2 * 128 + 44, so it becomes 0x2C with the top bit set, 0xAC, and then 0x02. The pairs
    // 127 and 128, and 16383 and 16384, sit on either side of a change in prefix size.
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
        {70000, {0xF0, 0xA2, 0x04}},
    };
    // The text section starts after six empty sections and its own count.
    constexpr std::size_t prefixAt = 12 + 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'w');
        const Bytes bytes = Encoded(TextRecord(text));
        // Stops before the iterators below could run past the end of a result that is too short.
        ASSERT_GE(bytes.size(), prefixAt + c.prefix.size());
        EXPECT_EQ(Bytes(bytes.begin() + prefixAt, bytes.begin() + prefixAt + c.prefix.size()), c.prefix);

        DataSource loaded;
        EXPECT_FALSE(SaveFileFormat::Decode(bytes, loaded).EndedEarly);
        EXPECT_EQ(Values(loaded.Strings), std::vector<std::string>{text});
        // The id lies directly behind the text, so it reads as 7 only if the loader moved on by
        // exactly the prefix and the text.
        EXPECT_EQ(Values(loaded.StringIds), std::vector<std::uint16_t>{7});
    }
}

TEST(SaveFileFormat, SectionsThatFillTheFileExactlyLoadCompletely) {
    const Bytes withTail = ExampleFile();
    // Only the 25 section bytes are kept. Running out of bytes right after the last id is a
    // complete file, so the loader may not count on a tail or on a size of 256.
    const Bytes exact(withTail.begin(), withTail.begin() + kExampleSections.size());
    DataSource record;
    EXPECT_FALSE(SaveFileFormat::Decode(exact, record).EndedEarly);
    EXPECT_EQ(Values(record.StringIds), std::vector<std::uint16_t>{1});
}

// A value or id that does not fit in what is left reads as 0 and consumes nothing; later
// sections read as empty.
TEST(SaveFileFormat, FileCutInsideASection) {
    struct Case {
        std::size_t length;
        std::int32_t value;
        std::uint16_t intId;
        std::vector<std::string> texts;
        std::vector<std::uint16_t> textIds;
    };
    // With 5 bytes, the count is read and three bytes are left, too few for the value, which
    // becomes 0 without moving the position. The id then takes the bytes 0x2A 0x00, hence 42. With
    // 22 bytes, the prefix says 2 but one letter remains, so both the text and its id come out
    // empty.
    const Case cases[] = {
        {1, 0, 0, {}, {}},         // inside the first count: no entries at all
        {5, 0, 42, {}, {}},        // inside the int value: the id comes from the bytes left
        {7, 42, 0, {}, {}},        // inside the int id
        {20, 42, 3, {""}, {0}},    // after the text count
        {22, 42, 3, {""}, {0}},    // inside the text: the prefix promises more than remains
        {24, 42, 3, {"ab"}, {0}},  // inside the text id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes cut(kExampleSections.begin(), kExampleSections.begin() + c.length);
        DataSource record;
        EXPECT_TRUE(SaveFileFormat::Decode(cut, record).EndedEarly);
        // A cut inside the first count leaves no int entry to compare, only a count of 0.
        if (c.length > 2) {
            EXPECT_EQ(Values(record.Ints), std::vector<std::int32_t>{c.value});
            EXPECT_EQ(Values(record.IntIds), std::vector<std::uint16_t>{c.intId});
        } else {
            EXPECT_EQ(record.CountInts, 0);
        }
        EXPECT_EQ(record.CountUInts, 0);
        EXPECT_EQ(Values(record.Strings), c.texts);
        EXPECT_EQ(Values(record.StringIds), c.textIds);
        // Count and array size must agree even for a cut file, since readers index the array up to
        // the count.
        EXPECT_EQ(record.Strings->size(), record.CountString);
    }
}

// Length prefixes that cannot be right stop the loader at that text.
TEST(SaveFileFormat, DamagedTextStopsReadingTheFile) {
    const Bytes sixEmpty(12, 0);
    struct Case {
        const char* name;
        Bytes text;  // the text section, after its count of 2
    };
    // 0x64 promises 100 bytes where three remain. A lone 0x80 announces a further byte that is not
    // there. Five bytes of seven bits already cover 32 bits, so a sixth is refused. The last
    // prefix is 4294967295, which would be -1 as a signed 32-bit number and must not pass the
    // length check that way.
    const Case cases[] = {
        {"prefix promises more than remains", {0x64, 'a', 'b', 'c'}},
        {"prefix is cut off", {0x80}},
        {"prefix longer than five bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {"huge prefix", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = sixEmpty;
        // A count of 2 with bytes for one text shows what becomes of the entries after the damaged
        // one: they keep their place, with an empty text and id 0.
        bytes.insert(bytes.end(), {0x02, 0x00});
        bytes.insert(bytes.end(), c.text.begin(), c.text.end());

        DataSource record;
        const auto report = SaveFileFormat::Decode(bytes, record);
        EXPECT_TRUE(report.DamagedText);
        EXPECT_EQ(record.CountString, 2);
        EXPECT_EQ(Values(record.Strings), (std::vector<std::string>{"", ""}));
        EXPECT_EQ(Values(record.StringIds), (std::vector<std::uint16_t>{0, 0}));
    }
}

TEST(SaveFileFormat, DamagedFileIsReportedOnceAndKeptBesideTheSaveFile) {
    Bytes damaged(12, 0);
    // One text whose prefix promises 127 bytes while a single letter is left.
    damaged.insert(damaged.end(), {0x01, 0x00, 0x7F, 'a'});
    auto file = std::make_shared<MemoryFile>();
    file->Put("slot", damaged);

    // The capture has to exist before the store does, or a warning given while loading would be
    // missed.
    Engine::LogCapture log;
    SavableAPI store({"slot"}, file);
    // The damaged entry stays in the store as id 0 with an empty text, so id 0 is found and the
    // fallback is not used.
    EXPECT_EQ(store.GetString(0, "fallback"), "");
    EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("'slot'"));
    EXPECT_EQ(file->Content("slot.damaged"), damaged);
    // The save file itself is left alone until the store changes.
    EXPECT_EQ(file->Content("slot"), damaged);
}

TEST(SaveFileFormat, MissingOrEmptyFileLoadsQuietly) {
    auto file = std::make_shared<MemoryFile>();
    file->Put("empty", {});
    Engine::LogCapture log;
    SavableAPI missing({"missing"}, file);
    SavableAPI empty({"empty"}, file);
    EXPECT_EQ(missing.DataSource().CountInts, 0);
    EXPECT_EQ(empty.GetInt(1, 3), 3);
    // Neither case may log at any level: a first start without a save file is normal.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SaveFileFormat, RecordWhoseCountExceedsItsArraysIsNotEncoded) {
    DataSource record = ExampleRecord();
    // The arrays still hold one entry, so encoding two would read past their end.
    record.CountInts = 2;
    Bytes bytes;
    EXPECT_FALSE(SaveFileFormat::Encode(record, bytes));
    // The output stays empty as well, so a refused record leaves no half-built file behind.
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
