// Assets made from other files than JSON: meshes from glTF files, textures
// from PNG images; each read once and shared by everything that names it.
#include <climits>

#include "engine/content_internal.h"
#include "engine/content_loader.h"
#include "engine/gltf_reader.h"
#include "platform/rendering.h"

// PNG alone, from memory, with this file's own copy of the decoder.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace Engine {
namespace {

constexpr int kMostTextureSide = 4096;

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
    if (relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".png") == 0) {
        int width = 0, height = 0, channels = 0;
        if (bytes.size() > INT_MAX) return fail("", "the image is too large");
        auto data = reinterpret_cast<const stbi_uc*>(bytes.data());
        auto size = static_cast<int>(bytes.size());
        if (!stbi_info_from_memory(data, size, &width, &height, &channels))
            return fail("", std::string("not a PNG image that can be read (") + stbi_failure_reason() + ")");
        if (width > kMostTextureSide || height > kMostTextureSide)
            return fail("", "the image is " + std::to_string(width) + "x" + std::to_string(height) +
                                " pixels, more than 4096 a side");
        stbi_uc* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
        if (!pixels) return fail("", std::string("the image cannot be decoded (") + stbi_failure_reason() + ")");
        std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        stbi_image_free(pixels);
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
