// Mesh assets: a glTF file of the content folder, read once and shared by
// every renderer that names it.
#include "engine/content_internal.h"
#include "engine/content_loader.h"
#include "engine/gltf_reader.h"
#include "platform/rendering.h"

namespace Engine {

Platform::Asset* JsonContent::LoadMesh(const std::string& relative, AssetSlot& slot) {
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
    GltfMesh data;
    std::string where;
    if (!ReadGltf(relative, bytes, read, data, where, why)) {
        slot.failure = ContentText::Line(file, where, why);
        ReportLine(slot.failure);
        return nullptr;
    }
    auto mesh = std::make_unique<Platform::Mesh>();
    mesh->Assign(std::move(data.vertices), std::move(data.indices));
    const Platform::ClassInfo* cls = Platform::FindClass(std::type_index(typeid(Platform::Mesh)));
    Platform::AssetAccess::Set(*mesh, relative, cls);
    slot.asset = std::move(mesh);
    return slot.asset.get();
}

}  // namespace Engine
