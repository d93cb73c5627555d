/*
 * Bakes one font into an atlas of distance fields, and decodes UTF-8 text to look glyphs up in it.
 * Load fills the line metrics, the glyph table and the atlas, all at the size kBakeSize, and has
 * to succeed before Get or LineWidth is used. LineWidth steps through a string with NextCodepoint
 * and sums the advances of what Get returns.
 */
#include "backends/gl/font.h"

#include <cstdio>
#include <cstring>

#include <stb/stb_truetype.h>

namespace GlRender {
namespace {

// Distance field: the glyph edge at 128, 24 levels per texel, 5 texels of
// margin so the edge can be softened or outlined at any scale.
constexpr int kPadding = 5;
constexpr unsigned char kOnEdge = 128;
// 128 / 5 = 25.6 levels per texel, so the value falls to 0 just at the rim of the margin, 5 texels
// outside the edge.
constexpr float kDistanceScale = 128.0f / kPadding;

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

bool Font::Load(const std::string& path, std::string& error) {
    std::vector<unsigned char> file;
    if (!ReadFile(path, file) || file.empty()) {
        error = "cannot read the font file \"" + path + "\"";
        return false;
    }
    // info keeps a pointer into file, so file must live until the last glyph is baked.
    stbtt_fontinfo info;
    int offset = stbtt_GetFontOffsetForIndex(file.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, file.data(), offset)) {
        error = "\"" + path + "\" is not a TrueType font";
        return false;
    }
    float scale = stbtt_ScaleForMappingEmToPixels(&info, kBakeSize);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    _ascent = static_cast<float>(ascent) * scale;
    _descent = static_cast<float>(descent) * scale;
    _lineGap = static_cast<float>(lineGap) * scale;

    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight, 0);
    // Shelf packing, one texel apart.
    int penX = 1, penY = 1, shelf = 0;
    for (int cp = kFirst; cp <= kLast; ++cp) {
        Glyph& g = _glyphs[cp - kFirst];
        g = {};
        if (cp >= 127 && cp < 160) continue;  // control characters
        int glyph = stbtt_FindGlyphIndex(&info, cp);
        // Glyph 0 means the font lacks the character; it stays not present and Get answers with
        // '?'.
        if (glyph == 0 && cp != ' ') continue;
        int advance, bearing;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        g.advance = static_cast<float>(advance) * scale;
        g.present = true;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf = stbtt_GetGlyphSDF(&info, scale, glyph, kPadding, kOnEdge, kDistanceScale, &w, &h, &xoff, &yoff);
        if (!sdf) continue;  // a blank glyph: advance only
        // Glyphs fill a row from the left, and a new row starts below the tallest one so far.
        // After a 20x30 glyph at (1, 1) the next goes to x = 22, and the next row to y = 32.
        if (penX + w + 1 > kAtlasWidth) {
            penX = 1;
            penY += shelf + 1;
            shelf = 0;
        }
        if (penY + h + 1 > kAtlasHeight) {
            stbtt_FreeSDF(sdf, nullptr);
            error = "the glyphs of \"" + path + "\" do not fit the atlas";
            return false;
        }
        for (int row = 0; row < h; ++row)
            std::memcpy(&atlas[static_cast<std::size_t>(penY + row) * kAtlasWidth + static_cast<std::size_t>(penX)],
                        sdf + static_cast<std::ptrdiff_t>(row) * w, static_cast<std::size_t>(w));
        stbtt_FreeSDF(sdf, nullptr);
        g.x = static_cast<std::uint16_t>(penX);
        g.y = static_cast<std::uint16_t>(penY);
        g.w = static_cast<std::uint16_t>(w);
        g.h = static_cast<std::uint16_t>(h);
        g.xoff = static_cast<float>(xoff);
        g.yoff = static_cast<float>(yoff);
        penX += w + 1;
        if (h > shelf) shelf = h;
    }
    // Get falls back to '?' without a further check, so a font lacking it is refused.
    if (!_glyphs['?' - kFirst].present) {
        error = "\"" + path + "\" has no '?' glyph";
        return false;
    }
    _atlas = std::move(atlas);
    return true;
}

const Glyph& Font::Get(std::uint32_t cp) const {
    if (cp >= static_cast<std::uint32_t>(kFirst) && cp <= static_cast<std::uint32_t>(kLast) && _glyphs[cp - kFirst].present)
        return _glyphs[cp - kFirst];
    return _glyphs['?' - kFirst];
}

// The width is in pixels at the bake size, so a caller drawing at another size has to scale it.
// Empty text gives 0.
float Font::LineWidth(std::string_view text) const {
    float width = 0;
    for (std::size_t i = 0; i < text.size();) width += Get(NextCodepoint(text, i)).advance;
    return width;
}

// Reads one character at i, which must be inside text, and moves i past it. The bytes C3 A9 give
// one extra byte, 3 from the first and 0x29 from the second: (3 << 6) | 0x29 = 0xE9. A malformed
// or cut-off sequence yields 0xFFFD and moves i by one byte only, so decoding resumes at the next
// byte and a loop over the text still ends.
std::uint32_t NextCodepoint(std::string_view text, std::size_t& i) {
    auto c = static_cast<unsigned char>(text[i++]);
    if (c < 0x80) return c;
    std::size_t extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    if (extra == 0 || i + extra > text.size()) return 0xFFFD;
    std::uint32_t cp = c & (0x3Fu >> extra);
    for (std::size_t k = 0; k < extra; ++k) {
        auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    i += extra;
    return cp;
}

}  // namespace GlRender
