#pragma once
// A font baked once into a signed-distance atlas (one byte a texel), so that
// one small texture draws text sharp at every size. Holds what the game
// writes: printable ASCII (its texts, and numbers in American English) and
// the multiplication sign (the settings panel's close button); any other
// character, the rest of Latin-1 among them, draws as '?'.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace GlRender {

struct Glyph {
    // Atlas rectangle, texels.
    std::uint16_t x = 0, y = 0, w = 0, h = 0;
    // Offset of the bitmap's top-left from the pen on the baseline, in
    // atlas texels, y downwards as in the bitmap.
    float xoff = 0, yoff = 0;
    float advance = 0;  // texels at the bake size
    bool present = false;
};

class Font {
public:
    static constexpr int kFirst = 32;
    static constexpr int kLast = 255;
    // Whether the atlas holds a glyph of the code point. The rest of Latin-1
    // would double the atlas's download (some 14 KB more gzipped) and
    // nothing writes it.
    static constexpr bool Bakes(int cp) { return (cp >= kFirst && cp <= 126) || cp == 0xD7; }
    // The glyphs take 160 of the rows (packed tallest first).
    static constexpr int kAtlasWidth = 512;
    static constexpr int kAtlasHeight = 256;
    // Pixel height of the em at which glyphs are baked: a distance field
    // this size still draws clean edges at three times it (the largest
    // titles on a phone), in half the texels it took at 44.
    static constexpr float kBakeSize = 32.0f;

    // Reads a TrueType file and bakes the atlas, or reads an atlas baked
    // before (a file Save wrote, told apart by its first bytes); false with a
    // message naming the file when it cannot be read or is not usable.
    bool Load(const std::string& path, std::string& error);
    // Writes the baked atlas, glyphs and metrics, so that a later Load skips
    // the baking (20 ms natively, more in a browser). The stored atlas ends
    // at its last used row.
    bool Save(const std::string& path, std::string& error) const;
    bool Loaded() const { return !_atlas.empty(); }

    const std::vector<std::uint8_t>& Atlas() const { return _atlas; }
    // The glyph of a code point, '?' for one outside the atlas.
    const Glyph& Get(std::uint32_t codepoint) const;
    // Ascent and descent (negative) of the baked em, in texels.
    float Ascent() const { return _ascent; }
    float Descent() const { return _descent; }
    float LineGap() const { return _lineGap; }
    // Width of one line of UTF-8 text at the bake size, texels.
    float LineWidth(std::string_view utf8) const;

private:
    bool LoadBaked(const std::string& path, const std::vector<unsigned char>& file, std::string& error);

    std::vector<std::uint8_t> _atlas;
    Glyph _glyphs[kLast - kFirst + 1];
    float _ascent = 0, _descent = 0, _lineGap = 0;
};

// Reads one code point from UTF-8 at text[i], advancing i; a bad byte
// reads as U+FFFD.
std::uint32_t NextCodepoint(std::string_view text, std::size_t& i);

}  // namespace GlRender

namespace GlRender {
// The game's font (Debian's fonts-dejavu-core).
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}  // namespace GlRender
