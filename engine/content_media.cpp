// Assets made from other files than JSON: meshes from glTF files, textures
// from binary PPM images (Netpbm's P6: a line of text, then the RGB bytes:
// no decoder to ship to the browser, and the page's download compresses
// them as a PNG would be); each read once and shared by everything that
// names it.
#include <string_view>

#include "engine/content_internal.h"
#include "engine/content_loader.h"
#include "engine/gltf_reader.h"
#include "platform/rendering.h"

namespace Engine {
namespace {

constexpr int kMostTextureSide = 4096;

// "P6", blanks, width, blanks, height, blanks, "255", one blank; `at` is
// where the pixels begin. Comments ("#" to the line's end) are not written
// by the atlas tool and not read.
bool ReadPpmHeader(std::string_view bytes, int& width, int& height, std::size_t& at) {
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
    at = 2;
    auto number = [&](int& out) {
        std::size_t start = at;
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t'))
            ++at;
        if (at == start) return false;
        long value = 0;
        std::size_t digits = at;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - digits < 6)
            value = value * 10 + (bytes[at++] - '0');
        out = static_cast<int>(value);
        return at > digits && value > 0;
    };
    int most = 0;
    if (!number(width) || !number(height) || !number(most) || most != 255 || at >= bytes.size()) return false;
    ++at;  // the one blank before the pixels
    return true;
}

template <class T>
void Name(T& asset, const std::string& relative) {
    Platform::AssetAccess::Set(asset, relative, Platform::FindClass(std::type_index(typeid(T))));
}

}  // namespace

Platform::Asset* JsonContent::LoadFileAsset(const std::string& relative, AssetSlot& slot) {
    std::string file = DisplayPath(relative), bytes, why;
    switch (ReadContentFile(relative, bytes, why)) {
        case FileRead::Missing: slot.missing = true; return nullptr;
        case FileRead::Failed:
            slot.failure = ContentText::Line(file, "", why);
            ReportLine(slot.failure);
            return nullptr;
        case FileRead::Ok: break;
    }
    // Buffers are read as every content file is: inside the folder, regular
    // files, within the size limit.
    ContentFileReader read = [this](const std::string& path, std::string& out, std::string& problem) {
        std::string normal;
        if (!NormalizePath(path, normal, problem, PathKind::Any)) return false;
        FileRead result = ReadContentFile(normal, out, problem);
        if (result == FileRead::Missing) problem = "no file " + ContentText::Quote(normal);
        return result == FileRead::Ok;
    };
    auto fail = [&](const std::string& where, const std::string& message) -> Platform::Asset* {
        slot.failure = ContentText::Line(file, where, message);
        ReportLine(slot.failure);
        return nullptr;
    };
    if (relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".ppm") == 0) {
        int width = 0, height = 0;
        std::size_t at = 0;
        if (!ReadPpmHeader(bytes, width, height, at))
            return fail("", "not a binary PPM image (\"P6\", width, height, 255, then the pixels)");
        if (width > kMostTextureSide || height > kMostTextureSide)
            return fail("", "the image is " + std::to_string(width) + "x" + std::to_string(height) +
                                " pixels, more than 4096 a side");
        std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (bytes.size() - at < pixels * 3)
            return fail(
                "", "the image holds fewer pixels than its " + std::to_string(width) + "x" + std::to_string(height));
        std::vector<std::uint8_t> rgba(pixels * 4);
        for (std::size_t i = 0; i < pixels; ++i) {
            for (std::size_t c = 0; c < 3; ++c) rgba[i * 4 + c] = static_cast<std::uint8_t>(bytes[at + i * 3 + c]);
            rgba[i * 4 + 3] = 255;
        }
        auto texture = std::make_unique<Platform::Texture>();
        texture->Assign(width, height, std::move(rgba));
        Name(*texture, relative);
        slot.asset = std::move(texture);
        return slot.asset.get();
    }
    GltfMesh data;
    std::string where;
    if (!ReadGltf(relative, bytes, read, data, where, why)) return fail(where, why);
    auto mesh = std::make_unique<Platform::Mesh>();
    mesh->Assign(std::move(data.vertices), std::move(data.indices));
    Name(*mesh, relative);
    slot.asset = std::move(mesh);
    return slot.asset.get();
}

}  // namespace Engine
