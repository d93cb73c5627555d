// The baked font atlas: a font saved and loaded again is the font baked from
// the TrueType file, texel for texel and glyph for glyph; a damaged or
// foreign atlas file is refused with a message naming it, leaving the font
// as it was. The atlas holds every character the content's texts use, and
// draws any other as '?'.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backends/render/font.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using GlRender::Font;

// Reads the file unformatted, so bytes that look like white space are kept. A file that cannot be
// opened gives an empty vector.
std::vector<char> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held, and the temporary stream closes at the end of the statement, so the
// bytes are on file before a font loads them.
void Write(const fs::path& p, const std::vector<char>& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class FontAtlasFile : public TestSupport::TempDirTest {};

// Load takes both the TrueType file and a saved atlas, so the same call gives the two fonts
// compared here.
TEST_F(FontAtlasFile, SavedAtlasLoadsAsTheBakedFont) {
    Font baked;
    std::string error;
    ASSERT_TRUE(baked.Load(GlRender::kDefaultFontPath, error)) << error;
    const std::string path = (_dir / "font.atlas").string();
    ASSERT_TRUE(baked.Save(path, error)) << error;
    // Only the rows in use are stored: well under the whole atlas.
    EXPECT_LT(fs::file_size(path), static_cast<std::uintmax_t>(Font::kAtlasWidth) * Font::kAtlasHeight);

    Font loaded;
    ASSERT_TRUE(loaded.Load(path, error)) << error;
    EXPECT_TRUE(loaded.Atlas() == baked.Atlas());
    EXPECT_EQ(loaded.Ascent(), baked.Ascent());
    EXPECT_EQ(loaded.Descent(), baked.Descent());
    EXPECT_EQ(loaded.LineGap(), baked.LineGap());
    // The range runs past the characters the atlas holds. For those Get gives the '?' glyph in
    // both fonts, so the fallback is compared as well.
    for (std::uint32_t cp = 0; cp < 300; ++cp) {
        const GlRender::Glyph& a = loaded.Get(cp);
        const GlRender::Glyph& b = baked.Get(cp);
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.xoff == b.xoff && a.yoff == b.yoff &&
                    a.advance == b.advance && a.present == b.present)
            << "U+" << cp;
    }
    // Checks the loaded metrics through the call that text layout uses, with letters, spaces,
    // digits and punctuation in one line.
    EXPECT_EQ(loaded.LineWidth("OUT OF PASTE! 1,250"), baked.LineWidth("OUT OF PASTE! 1,250"));
}

TEST_F(FontAtlasFile, DamagedAtlasIsRefusedNamingTheFile) {
    Font baked;
    std::string error;
    ASSERT_TRUE(baked.Load(GlRender::kDefaultFontPath, error)) << error;
    const fs::path good = _dir / "good.atlas";
    ASSERT_TRUE(baked.Save(good.string(), error)) << error;
    const std::vector<char> bytes = Bytes(good);
    // The header takes 34 bytes and the glyph records follow it, 21 bytes each in code point order
    // from kFirst. A patch to a glyph therefore lands at kHeader + (character - kFirst) * 21 plus
    // the offset within the record, of which 20 is the last byte.
    constexpr std::size_t kHeader = 8 + 10 + 16;

    struct Case {
        const char* name;
        std::vector<char> bytes;
        const char* message;
    };
    // Returns a patched copy of the good file. The length stays the same, so the size check still
    // passes and only the patched field can be the cause of the refusal. The patch has to fit
    // inside the file, as nothing here extends it.
    auto with = [&](std::size_t at, std::vector<char> patch) {
        std::vector<char> b = bytes;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Each case names the message of the one check it should fail, so a file refused for another
    // reason fails the test. The first cut keeps 12 of the 34 header bytes; the second keeps the
    // whole header and loses the last 100 bytes, so only the comparison of sizes can find it.
    const Case cases[] = {
        {"cut in the header", std::vector<char>(bytes.begin(), bytes.begin() + 12), "is cut short"},
        {"cut in the texels", std::vector<char>(bytes.begin(), bytes.end() - 100), "not the size its header gives"},
        {"another atlas width", with(8, {0, 8}), "baked for another renderer"},
        {"another bake size", with(18, {0, 0, 0x40, 0x42}), "baked for another renderer"},
        {"an older format", with(6, {1}), "is of format 1, not 2"},
        {"no level step", with(16, {0, 0}), "level step of 0"},
        // The glyph of 'A' moved past the stored rows.
        {"a glyph outside", with(kHeader + ('A' - Font::kFirst) * 21 + 2, {char(0xFF), 0x7F}),
         "U+0041 outside the atlas"},
        {"no question mark", with(kHeader + ('?' - Font::kFirst) * 21 + 20, {0}), "no '?' glyph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = _dir / "bad.atlas";
        Write(path, c.bytes);
        Font font;
        // The font starts out holding the good atlas, so a refused load has something it could
        // spoil.
        ASSERT_TRUE(font.Load(good.string(), error)) << error;
        // Emptied so that the text searched below can only come from the refused load.
        error.clear();
        EXPECT_FALSE(font.Load(path.string(), error));
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The font loaded before is still whole.
        EXPECT_TRUE(font.Atlas() == baked.Atlas());
        EXPECT_TRUE(font.Get('A').present);
    }
}

// Every string in the content (texts, and names that may be shown), code
// point by code point: a character the atlas left out would draw as '?'.
TEST(FontGlyphs, EveryCharacterOfTheContentHasItsOwnGlyph) {
    Font font;
    std::string error;
    ASSERT_TRUE(font.Load(GlRender::kDefaultFontPath, error)) << error;
    // Get returns a reference to the stored glyph, and a character without one gets the '?' glyph
    // itself. Comparing addresses therefore finds a fallback even where two glyphs have equal
    // measures.
    const GlRender::Glyph* fallback = &font.Get('?');
    int strings = 0;
    // A std::function, because the lambda has to call itself for nested values; it captures its
    // own variable by reference.
    std::function<void(const nlohmann::json&, const fs::path&)> walk = [&](const nlohmann::json& value,
                                                                           const fs::path& file) {
        if (value.is_string()) {
            ++strings;
            const std::string& text = value.get_ref<const std::string&>();
            // NextCodepoint moves i past the bytes it reads, so the loop has no step of its own.
            for (std::size_t i = 0; i < text.size();) {
                std::uint32_t cp = GlRender::NextCodepoint(text, i);
                // A line break is not drawn as a glyph, and a real '?' has the fallback's address
                // and would always fail the check.
                if (cp == '\n' || cp == '?') continue;
                EXPECT_NE(&font.Get(cp), fallback) << file << ": U+" << std::hex << cp << " in \"" << text << "\"";
            }
        } else if (value.is_structured()) {
            // Going through a JSON object this way yields its values, so the keys are neither
            // checked nor counted.
            for (const auto& item : value) walk(item, file);
        }
    };
    for (const auto& entry : fs::recursive_directory_iterator(TP_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // Parsing without exceptions gives a discarded value for malformed text. That is neither a
        // string nor structured, so walk passes over it.
        walk(nlohmann::json::parse(in, nullptr, false), entry.path());
    }
    // Without a lower bound the test would pass with nothing checked if hardly any content was
    // read.
    EXPECT_GT(strings, 100);
}

TEST(FontGlyphs, CharactersOutsideTheAtlasDrawAsAQuestionMark) {
    Font font;
    std::string error;
    ASSERT_TRUE(font.Load(GlRender::kDefaultFontPath, error)) << error;
    struct Case {
        const char* name;
        std::uint32_t codepoint;
    };
    // Delete comes straight after '~', the last printable ASCII character, so that pair marks an
    // edge of the atlas: 0x7F falls back, while '~' is checked below to have its own glyph.
    const Case cases[] = {
        {"a control character", 0x07},
        {"delete", 0x7F},
        {"a C1 control", 0x9B},
        {"a Latin-1 letter", 0xE9},
        {"the division sign", 0xF7},
        {"the euro sign", 0x20AC},
        {"a bad byte's replacement", 0xFFFD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(&font.Get(c.codepoint), &font.Get('?'));
    }
    // The two bytes C3 A9 are one character in UTF-8 and give one '?', and the stray byte FF gives
    // another, so both strings measure as six characters. Decoding byte by byte would make the
    // first line wider.
    EXPECT_EQ(font.LineWidth("caf\xc3\xa9 \xff"), font.LineWidth("caf? ?"));
    EXPECT_NE(&font.Get('~'), &font.Get('?'));
    // The multiplication sign has its own glyph although it lies beyond ASCII, where the division
    // sign in the table above has none.
    EXPECT_NE(&font.Get(0xD7), &font.Get('?'));
}

}  // namespace
