#include "backends/render/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#ifndef TP_FONT_BAKED_ONLY
#include <stb/stb_truetype.h>
#endif

namespace GlRender {
namespace {

// Distance field: the glyph edge at 128, 64 levels per texel, so the field
// runs flat (0 outside, 255 inside) from 2 texels off the edge on: the
// renderer only looks within about a screen pixel of the edge, which is
// under 2 texels for text drawn at half the bake size and up, and the flat
// stretches cost gzip next to nothing. 3 texels of margin keep a flat 0 at
// every glyph's border, so linear filtering never reads a neighbour.
#ifndef TP_FONT_BAKED_ONLY
constexpr int kPadding = 3;
constexpr unsigned char kOnEdge = 128;
constexpr float kDistanceScale = 64.0f;
#endif
// The field is kept in steps of 8 (8 levels per texel): the edge at 128
// stays exactly on a step and moves by at most 1/16 texel, a fifth of a
// pixel at three times the bake size, while the atlas downloads in two
// thirds of the bytes of the full 256 levels.
constexpr int kLevelStep = 8;

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The baked atlas file: this magic (with the format's version in its last
// byte but one), then little-endian fields: u16 atlas width, u16 stored
// rows, u16 first and last code point, u16 level step, f32 bake size,
// ascent, descent and line gap; per code point u16 x, y, w, h, f32 xoff,
// yoff, advance, u8 present; then the stored rows of the atlas, one byte a
// texel: its level (the texel divided by the level step; the texel is the
// level times the step, at most 255), as its difference (mod 256) from the
// prediction left + above - above-left clamped to 0..255. The distance
// field's smooth slopes become runs of small numbers, which the page's gzip
// packs some 5% tighter than the plain levels.
constexpr char kBakedMagic[8] = {'T', 'P', 'F', 'O', 'N', 'T', 2, '\n'};
constexpr std::size_t kVersionAt = 6;
constexpr std::size_t kBakedHeader = 8 + 5 * 2 + 4 * 4;
constexpr std::size_t kBakedGlyph = 4 * 2 + 3 * 4 + 1;

// The prediction of texel (x, y) from its decoded neighbours.
unsigned char Predict(const std::uint8_t* atlas, int x, int y) {
    int left = x > 0 ? atlas[static_cast<std::size_t>(y) * Font::kAtlasWidth + static_cast<std::size_t>(x - 1)] : 0;
    int up = y > 0 ? atlas[static_cast<std::size_t>(y - 1) * Font::kAtlasWidth + static_cast<std::size_t>(x)] : 0;
    int corner = x > 0 && y > 0
                     ? atlas[static_cast<std::size_t>(y - 1) * Font::kAtlasWidth + static_cast<std::size_t>(x - 1)]
                     : 0;
    return static_cast<unsigned char>(std::clamp(left + up - corner, 0, 255));
}

}  // namespace

bool Font::Load(const std::string& path, std::string& error) {
    std::vector<unsigned char> file;
    if (!ReadFile(path, file) || file.empty()) {
        error = "cannot read the font file \"" + path + "\"";
        return false;
    }
    if (file.size() >= sizeof kBakedMagic && std::memcmp(file.data(), kBakedMagic, kVersionAt) == 0)
        return LoadBaked(path, file, error);
#ifdef TP_FONT_BAKED_ONLY
    // A build that ships its atlas baked leaves the baker (stb_truetype) out.
    error = "\"" + path + "\" is not a baked font atlas";
    return false;
#else
    stbtt_fontinfo info;
    int offset = stbtt_GetFontOffsetForIndex(file.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, file.data(), offset)) {
        error = "\"" + path + "\" is not a TrueType font";
        return false;
    }
    float scale = stbtt_ScaleForMappingEmToPixels(&info, kBakeSize);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);

    struct Bitmap {
        int cp = 0, w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf = nullptr;
    };
    std::vector<Bitmap> bitmaps;
    auto freeAll = [&] {
        for (Bitmap& b : bitmaps) stbtt_FreeSDF(b.sdf, nullptr);
    };
    // Baked aside, so that a font that fails leaves the one loaded before.
    Glyph glyphs[kLast - kFirst + 1];
    for (int cp = kFirst; cp <= kLast; ++cp) {
        if (!Bakes(cp)) continue;
        Glyph& g = glyphs[cp - kFirst];
        int glyph = stbtt_FindGlyphIndex(&info, cp);
        if (glyph == 0 && cp != ' ') continue;
        int advance, bearing;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        g.advance = static_cast<float>(advance) * scale;
        g.present = true;
        Bitmap b;
        b.cp = cp;
        b.sdf = stbtt_GetGlyphSDF(&info, scale, glyph, kPadding, kOnEdge, kDistanceScale, &b.w, &b.h, &b.xoff, &b.yoff);
        if (b.sdf) bitmaps.push_back(b);  // else a blank glyph: advance only
    }
    // Shelf packing, one texel apart, tallest first, so that each shelf holds
    // glyphs of about its own height.
    std::stable_sort(bitmaps.begin(), bitmaps.end(), [](const Bitmap& a, const Bitmap& b) { return a.h > b.h; });
    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight, 0);
    int penX = 1, penY = 1, shelf = 0;
    for (const Bitmap& b : bitmaps) {
        if (penX + b.w + 1 > kAtlasWidth) {
            penX = 1;
            penY += shelf + 1;
            shelf = 0;
        }
        if (b.w + 2 > kAtlasWidth || penY + b.h + 1 > kAtlasHeight) {
            freeAll();
            error = "the glyphs of \"" + path + "\" do not fit the atlas";
            return false;
        }
        for (int row = 0; row < b.h; ++row)
            for (int col = 0; col < b.w; ++col) {
                int level = (b.sdf[row * b.w + col] + kLevelStep / 2) / kLevelStep;
                atlas[static_cast<std::size_t>(penY + row) * kAtlasWidth + static_cast<std::size_t>(penX + col)] =
                    static_cast<std::uint8_t>(std::min(level * kLevelStep, 255));
            }
        Glyph& g = glyphs[b.cp - kFirst];
        g.x = static_cast<std::uint16_t>(penX);
        g.y = static_cast<std::uint16_t>(penY);
        g.w = static_cast<std::uint16_t>(b.w);
        g.h = static_cast<std::uint16_t>(b.h);
        g.xoff = static_cast<float>(b.xoff);
        g.yoff = static_cast<float>(b.yoff);
        penX += b.w + 1;
        if (b.h > shelf) shelf = b.h;
    }
    freeAll();
    if (!glyphs['?' - kFirst].present) {
        error = "\"" + path + "\" has no '?' glyph";
        return false;
    }
    std::copy(std::begin(glyphs), std::end(glyphs), std::begin(_glyphs));
    _ascent = static_cast<float>(ascent) * scale;
    _descent = static_cast<float>(descent) * scale;
    _lineGap = static_cast<float>(lineGap) * scale;
    _atlas = std::move(atlas);
    return true;
#endif
}

namespace {

void PutU16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void PutF32(std::vector<unsigned char>& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((bits >> (8 * i)) & 0xFF));
}

unsigned GetU16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

float GetF32(const unsigned char* p) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

bool Font::Save(const std::string& path, std::string& error) const {
    if (!Loaded()) {
        error = "no font to write to \"" + path + "\"";
        return false;
    }
    int rows = 0;
    for (const Glyph& g : _glyphs)
        if (g.present) rows = std::max(rows, g.y + g.h + 1);
    std::vector<unsigned char> out(kBakedMagic, kBakedMagic + sizeof kBakedMagic);
    PutU16(out, kAtlasWidth);
    PutU16(out, static_cast<unsigned>(rows));
    PutU16(out, kFirst);
    PutU16(out, kLast);
    PutU16(out, kLevelStep);
    for (float f : {kBakeSize, _ascent, _descent, _lineGap}) PutF32(out, f);
    for (const Glyph& g : _glyphs) {
        for (unsigned v : {g.x, g.y, g.w, g.h}) PutU16(out, v);
        for (float f : {g.xoff, g.yoff, g.advance}) PutF32(out, f);
        out.push_back(g.present ? 1 : 0);
    }
    // Baking left every texel on a step (or at 255, the top step's).
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(rows) * kAtlasWidth);
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<std::uint8_t>((_atlas[i] + kLevelStep / 2) / kLevelStep);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kAtlasWidth; ++x)
            out.push_back(static_cast<unsigned char>(
                levels[static_cast<std::size_t>(y) * kAtlasWidth + static_cast<std::size_t>(x)] -
                Predict(levels.data(), x, y)));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write the font atlas \"" + path + "\"";
    return ok;
}

bool Font::LoadBaked(const std::string& path, const std::vector<unsigned char>& file, std::string& error) {
    auto bad = [&](const std::string& what) {
        error = "the font atlas \"" + path + "\" " + what;
        return false;
    };
    if (file[kVersionAt] != kBakedMagic[kVersionAt])
        return bad("is of format " + std::to_string(file[kVersionAt]) + ", not " +
                   std::to_string(kBakedMagic[kVersionAt]) + "; bake it again");
    constexpr std::size_t kGlyphs = kLast - kFirst + 1;
    if (file.size() < kBakedHeader + kGlyphs * kBakedGlyph) return bad("is cut short");
    const unsigned char* p = file.data() + sizeof kBakedMagic;
    unsigned width = GetU16(p), rows = GetU16(p + 2), first = GetU16(p + 4), last = GetU16(p + 6);
    unsigned step = GetU16(p + 8);
    float bakeSize = GetF32(p + 10);
    // The renderer scales by kBakeSize and samples a kAtlasWidth-wide texture:
    // an atlas baked for other numbers would draw wrong, so it is refused.
    if (width != kAtlasWidth || rows > kAtlasHeight || first != kFirst || last != kLast || bakeSize != kBakeSize)
        return bad("was baked for another renderer (atlas " + std::to_string(width) + " wide, code points " +
                   std::to_string(first) + " to " + std::to_string(last) + "); bake it again");
    if (file.size() != kBakedHeader + kGlyphs * kBakedGlyph + static_cast<std::size_t>(rows) * width)
        return bad("has " + std::to_string(file.size()) + " bytes, not the size its header gives");
    if (step < 1 || step > 255) return bad("has a level step of " + std::to_string(step) + ", not 1 to 255");
    Glyph glyphs[kGlyphs];
    const unsigned char* g = file.data() + kBakedHeader;
    for (std::size_t i = 0; i < kGlyphs; ++i, g += kBakedGlyph) {
        Glyph& glyph = glyphs[i];
        glyph.x = static_cast<std::uint16_t>(GetU16(g));
        glyph.y = static_cast<std::uint16_t>(GetU16(g + 2));
        glyph.w = static_cast<std::uint16_t>(GetU16(g + 4));
        glyph.h = static_cast<std::uint16_t>(GetU16(g + 6));
        glyph.xoff = GetF32(g + 8);
        glyph.yoff = GetF32(g + 12);
        glyph.advance = GetF32(g + 16);
        glyph.present = g[20] != 0;
        if (glyph.present && (glyph.x + glyph.w > kAtlasWidth || glyph.y + glyph.h > static_cast<int>(rows))) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04zX", kFirst + i);
            return bad(std::string("places the glyph of ") + name + " outside the atlas");
        }
    }
    if (!glyphs['?' - kFirst].present) return bad("has no '?' glyph");
    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight, 0);
    for (int y = 0; y < static_cast<int>(rows); ++y)
        for (int x = 0; x < kAtlasWidth; ++x, ++g) {
            std::size_t at = static_cast<std::size_t>(y) * kAtlasWidth + static_cast<std::size_t>(x);
            atlas[at] = static_cast<std::uint8_t>(*g + Predict(atlas.data(), x, y));
        }
    // Levels to texels, once every prediction has read its neighbours' levels.
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * kAtlasWidth; ++i)
        atlas[i] = static_cast<std::uint8_t>(std::min(atlas[i] * step, 255u));
    std::copy(std::begin(glyphs), std::end(glyphs), std::begin(_glyphs));
    _ascent = GetF32(p + 14);
    _descent = GetF32(p + 18);
    _lineGap = GetF32(p + 22);
    _atlas = std::move(atlas);
    return true;
}

const Glyph& Font::Get(std::uint32_t cp) const {
    if (cp >= static_cast<std::uint32_t>(kFirst) && cp <= static_cast<std::uint32_t>(kLast) &&
        _glyphs[cp - kFirst].present)
        return _glyphs[cp - kFirst];
    return _glyphs['?' - kFirst];
}

float Font::LineWidth(std::string_view text) const {
    float width = 0;
    for (std::size_t i = 0; i < text.size();) width += Get(NextCodepoint(text, i)).advance;
    return width;
}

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
