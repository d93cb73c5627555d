// The glTF reader: tinygltf parses the file and decodes its buffers; what is
// taken from the model is checked here, element by element, before a byte
// of a buffer is read.
#include "engine/gltf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

namespace Engine {
namespace {

constexpr int kMostNodeDepth = 64;
constexpr std::size_t kMostNodeVisits = 4096;
// Buffers are looked up as "<this><folder>/<uri>": a prefix no path of the
// content has, so that tinygltf's second guess ("./<uri>") finds nothing.
constexpr std::string_view kBase = "@/";

std::string At(std::string_view kind, std::size_t index) { return "/" + std::string(kind) + "/" + std::to_string(index); }

struct Files {
    const ContentFileReader* read;
};

std::string Strip(const std::string& path) {
    return path.rfind(kBase, 0) == 0 ? path.substr(kBase.size()) : std::string();
}

bool FileExists(const std::string& path, void* user) {
    std::string relative = Strip(path), bytes, why;
    return !relative.empty() && (*static_cast<Files*>(user)->read)(relative, bytes, why);
}

std::string ExpandFilePath(const std::string& path, void*) { return path; }

bool ReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    std::string relative = Strip(path), bytes, why;
    if (relative.empty() || !(*static_cast<Files*>(user)->read)(relative, bytes, why)) {
        if (err) *err = why.empty() ? "not in the content folder" : why;
        return false;
    }
    out->assign(bytes.begin(), bytes.end());
    return true;
}

bool WriteWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "content is never written";
    return false;
}

// Images are neither decoded nor needed: a mesh's colours come from its
// materials and vertices.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;
}

// The JSON part of the file, before tinygltf sees it: buffer URIs that leave
// the folder and images held in buffers are refused here, with their place.
bool JsonPart(std::string_view bytes, bool binary, std::string_view& json, std::string& where, std::string& why) {
    json = bytes;
    if (!binary) return true;
    auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 20 || word(0) != 0x46546C67u) {
        why = "not a binary glTF file (no \"glTF\" header)";
        return false;
    }
    if (word(4) != 2) {
        why = "binary glTF version " + std::to_string(word(4)) + ", only 2 is read";
        return false;
    }
    std::uint32_t length = word(12);
    if (word(16) != 0x4E4F534Au || length > bytes.size() - 20) {
        why = "the binary glTF file's first chunk is not a whole JSON chunk";
        return false;
    }
    json = bytes.substr(20, length);
    return true;
}

bool CheckReferences(std::string_view json, const std::string& folder, std::string& where, std::string& why) {
    nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return true;  // tinygltf says what is wrong with it
    if (auto buffers = doc.find("buffers"); buffers != doc.end() && buffers->is_array())
        for (std::size_t i = 0; i < buffers->size(); ++i) {
            const nlohmann::json& b = (*buffers)[i];
            auto uri = b.is_object() ? b.find("uri") : b.end();
            if (!b.is_object() || uri == b.end() || !uri->is_string()) continue;
            const std::string& text = uri->get_ref<const std::string&>();
            if (text.rfind("data:", 0) == 0) continue;
            std::string joined = std::filesystem::path(folder.empty() ? text : folder + "/" + text)
                                     .lexically_normal()
                                     .generic_string();
            if (text.empty() || text.front() == '/' || text.find(':') != std::string::npos || joined == ".." ||
                joined.rfind("../", 0) == 0) {
                where = At("buffers", i) + "/uri";
                why = "the buffer's URI must name a file of the content folder, relative to this file's, got \"" +
                      text.substr(0, 80) + "\"";
                return false;
            }
        }
    if (auto images = doc.find("images"); images != doc.end() && images->is_array())
        for (std::size_t i = 0; i < images->size(); ++i)
            if ((*images)[i].is_object() && (*images)[i].contains("bufferView")) {
                where = At("images", i);
                why = "images are not read (a mesh is coloured by its materials and vertices)";
                return false;
            }
    return true;
}

// One accessor's values as floats, `width` a vertex (2, 3 or 4), normalised
// integers scaled to 0..1; every byte read is checked to be in its buffer.
struct Reader {
    const tinygltf::Model& model;
    std::string& where;
    std::string& why;

    bool Fail(std::string at, std::string message) {
        where = std::move(at);
        why = std::move(message);
        return false;
    }

    // The accessor's elements: their bytes, stride and size.
    bool Span(int index, const unsigned char*& data, std::size_t& stride, std::size_t& elementSize, std::size_t& count,
              std::string_view what) {
        if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
            return Fail(where, std::string(what) + " names accessor " + std::to_string(index) + ", which does not exist");
        const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
        std::string at = At("accessors", static_cast<std::size_t>(index));
        if (a.sparse.isSparse) return Fail(at, "sparse accessors are not read");
        int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
        int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
        if (componentSize <= 0 || components <= 0) return Fail(at, "unknown component type or element type");
        if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size())
            return Fail(at, "the accessor has no buffer view");
        const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
        std::string viewAt = At("bufferViews", static_cast<std::size_t>(a.bufferView));
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
            return Fail(viewAt, "the buffer view names no buffer");
        const std::vector<unsigned char>& buffer = model.buffers[static_cast<std::size_t>(view.buffer)].data;
        if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset)
            return Fail(viewAt, "the buffer view reaches past the end of its buffer (" + std::to_string(buffer.size()) +
                                    " bytes)");
        elementSize = static_cast<std::size_t>(componentSize) * static_cast<std::size_t>(components);
        stride = view.byteStride ? view.byteStride : elementSize;
        count = a.count;
        if (count > kMostMeshIndices) return Fail(at, "more than " + std::to_string(kMostMeshIndices) + " elements");
        if (count == 0) {
            data = nullptr;
            return true;
        }
        // Both terms are small enough (count is capped, stride is at most
        // 252) that the sums cannot wrap.
        std::size_t last = a.byteOffset + (count - 1) * stride + elementSize;
        if (a.byteOffset > view.byteLength || last > view.byteLength)
            return Fail(at, "the accessor's " + std::to_string(count) + " elements reach past its buffer view (" +
                                std::to_string(view.byteLength) + " bytes)");
        data = buffer.data() + view.byteOffset + a.byteOffset;
        return true;
    }

    bool Floats(int index, int width, std::vector<float>& out, std::string_view what) {
        const unsigned char* data = nullptr;
        std::size_t stride = 0, size = 0, count = 0;
        if (!Span(index, data, stride, size, count, what)) return false;
        const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
        std::string at = At("accessors", static_cast<std::size_t>(index));
        int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
        if (components != width && !(width == 4 && components == 3))
            return Fail(at, std::string(what) + " needs " + std::to_string(width) + " components an element, got " +
                                std::to_string(components));
        bool normalised = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                          a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !(normalised && a.normalized))
            return Fail(at, std::string(what) + " must be floats or normalised unsigned integers");
        out.assign(count * static_cast<std::size_t>(width), width == 4 ? 1.0f : 0.0f);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* e = data + i * stride;
            for (int c = 0; c < components; ++c) {
                float v = 0;
                if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
                    std::memcpy(&v, e + c * 4, 4);
                } else if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
                    v = static_cast<float>(e[c]) / 255.0f;
                } else {
                    std::uint16_t s;
                    std::memcpy(&s, e + c * 2, 2);
                    v = static_cast<float>(s) / 65535.0f;
                }
                if (!std::isfinite(v)) return Fail(at, std::string(what) + " holds a number that is not finite");
                out[i * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] = v;
            }
        }
        return true;
    }

    bool Indices(int index, std::size_t vertexCount, std::vector<std::uint32_t>& out) {
        const unsigned char* data = nullptr;
        std::size_t stride = 0, size = 0, count = 0;
        if (!Span(index, data, stride, size, count, "the primitive's indices")) return false;
        const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
        std::string at = At("accessors", static_cast<std::size_t>(index));
        if (a.type != TINYGLTF_TYPE_SCALAR) return Fail(at, "indices are single numbers");
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* e = data + i * stride;
            std::uint32_t v = 0;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = e[0]; break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t s;
                    std::memcpy(&s, e, 2);
                    v = s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&v, e, 4); break;
                default: return Fail(at, "indices are unsigned integers");
            }
            if (v >= vertexCount)
                return Fail(at, "index " + std::to_string(v) + " is past the primitive's " + std::to_string(vertexCount) +
                                    " vertices");
            out[i] = v;
        }
        return true;
    }
};

glm::mat4 NodeMatrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    glm::mat4 m(1);
    if (node.translation.size() == 3)
        m = glm::translate(m, glm::vec3(node.translation[0], node.translation[1], node.translation[2]));
    if (node.rotation.size() == 4)
        m *= glm::mat4_cast(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                      static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
    if (node.scale.size() == 3) m = glm::scale(m, glm::vec3(node.scale[0], node.scale[1], node.scale[2]));
    return m;
}

struct Builder {
    const tinygltf::Model& model;
    Reader reader;
    GltfMesh& out;
    std::size_t visits = 0;

    bool Primitive(const tinygltf::Primitive& p, const std::string& at, const glm::mat4& world) {
        if (p.mode != TINYGLTF_MODE_TRIANGLES) return reader.Fail(at + "/mode", "only triangles are drawn (mode 4)");
        auto attribute = [&](const char* name) {
            auto it = p.attributes.find(name);
            return it == p.attributes.end() ? -1 : it->second;
        };
        std::vector<float> positions, normals, uv, uv2, colors;
        reader.where = at + "/attributes/POSITION";
        if (attribute("POSITION") < 0) return reader.Fail(at + "/attributes", "the primitive has no POSITION");
        if (!reader.Floats(attribute("POSITION"), 3, positions, "POSITION")) return false;
        std::size_t count = positions.size() / 3;
        if (out.vertices.size() + count > kMostMeshVertices)
            return reader.Fail(at, "the mesh has more than " + std::to_string(kMostMeshVertices) + " vertices");
        struct Optional {
            const char* name;
            int width;
            std::vector<float>* values;
        };
        for (Optional o : {Optional{"NORMAL", 3, &normals}, Optional{"TEXCOORD_0", 2, &uv},
                           Optional{"TEXCOORD_1", 2, &uv2}, Optional{"COLOR_0", 4, &colors}}) {
            int index = attribute(o.name);
            if (index < 0) continue;
            reader.where = at + "/attributes/" + o.name;
            if (!reader.Floats(index, o.width, *o.values, o.name)) return false;
            if (o.values->size() / static_cast<std::size_t>(o.width) != count)
                return reader.Fail(At("accessors", static_cast<std::size_t>(index)),
                                   std::string(o.name) + " has another count than POSITION");
        }
        std::vector<std::uint32_t> indices;
        if (p.indices >= 0) {
            reader.where = at + "/indices";
            if (!reader.Indices(p.indices, count, indices)) return false;
        } else {
            indices.resize(count);
            for (std::size_t i = 0; i < count; ++i) indices[i] = static_cast<std::uint32_t>(i);
        }
        if (indices.size() % 3 != 0) return reader.Fail(at, "the triangles' indices are not a multiple of 3");
        if (out.indices.size() + indices.size() > kMostMeshIndices)
            return reader.Fail(at, "the mesh has more than " + std::to_string(kMostMeshIndices) + " indices");

        glm::vec4 base(1);
        if (p.material >= 0) {
            if (static_cast<std::size_t>(p.material) >= model.materials.size())
                return reader.Fail(at + "/material", "names a material that does not exist");
            const std::vector<double>& f = model.materials[static_cast<std::size_t>(p.material)].pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) base = glm::vec4(f[0], f[1], f[2], f[3]);
        }
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
        auto first = static_cast<std::uint32_t>(out.vertices.size());
        for (std::size_t i = 0; i < count; ++i) {
            Platform::MeshVertex v{};
            glm::vec3 pos = glm::vec3(world * glm::vec4(positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2], 1));
            std::memcpy(v.position, glm::value_ptr(pos), sizeof v.position);
            if (!normals.empty()) {
                glm::vec3 n = normalMatrix * glm::vec3(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]);
                float length = glm::length(n);
                n = length > 1e-20f ? n / length : glm::vec3(0, 1, 0);
                std::memcpy(v.normal, glm::value_ptr(n), sizeof v.normal);
            }
            if (!uv.empty()) std::memcpy(v.uv, &uv[i * 2], sizeof v.uv);
            if (!uv2.empty()) std::memcpy(v.uv2, &uv2[i * 2], sizeof v.uv2);
            glm::vec4 c = base;
            if (!colors.empty()) c *= glm::vec4(colors[i * 4], colors[i * 4 + 1], colors[i * 4 + 2], colors[i * 4 + 3]);
            std::memcpy(v.color, glm::value_ptr(c), sizeof v.color);
            out.vertices.push_back(v);
        }
        std::size_t firstIndex = out.indices.size();
        for (std::uint32_t index : indices) out.indices.push_back(static_cast<std::uint16_t>(first + index));
        if (normals.empty()) SmoothNormals(first, firstIndex);
        return true;
    }

    // Normals from the triangles, for the vertices from `first` on.
    void SmoothNormals(std::uint32_t first, std::size_t firstIndex) {
        std::vector<glm::vec3> sums(out.vertices.size() - first, glm::vec3(0));
        auto pos = [&](std::uint16_t i) { return glm::make_vec3(out.vertices[i].position); };
        for (std::size_t t = firstIndex; t + 2 < out.indices.size(); t += 3) {
            std::uint16_t a = out.indices[t], b = out.indices[t + 1], c = out.indices[t + 2];
            glm::vec3 n = glm::cross(pos(b) - pos(a), pos(c) - pos(a));
            for (std::uint16_t i : {a, b, c}) sums[i - first] += n;
        }
        for (std::size_t i = 0; i < sums.size(); ++i) {
            float length = glm::length(sums[i]);
            glm::vec3 n = length > 1e-20f ? sums[i] / length : glm::vec3(0, 1, 0);
            std::memcpy(out.vertices[first + i].normal, glm::value_ptr(n), sizeof(float) * 3);
        }
    }

    bool Node(int index, const glm::mat4& parent, int depth) {
        if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size())
            return reader.Fail(reader.where, "names node " + std::to_string(index) + ", which does not exist");
        std::string at = At("nodes", static_cast<std::size_t>(index));
        if (depth > kMostNodeDepth) return reader.Fail(at, "nodes nest deeper than 64 (or in a cycle)");
        if (++visits > kMostNodeVisits) return reader.Fail(at, "more than 4096 nodes are drawn");
        const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(index)];
        glm::mat4 world = parent * NodeMatrix(node);
        if (node.mesh >= 0) {
            if (static_cast<std::size_t>(node.mesh) >= model.meshes.size())
                return reader.Fail(at + "/mesh", "names a mesh that does not exist");
            const tinygltf::Mesh& mesh = model.meshes[static_cast<std::size_t>(node.mesh)];
            for (std::size_t i = 0; i < mesh.primitives.size(); ++i)
                if (!Primitive(mesh.primitives[i], At("meshes", static_cast<std::size_t>(node.mesh)) + "/primitives/" +
                                                       std::to_string(i),
                               world))
                    return false;
        }
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            reader.where = at + "/children/" + std::to_string(i);
            if (!Node(node.children[i], world, depth + 1)) return false;
        }
        return true;
    }
};

std::string FirstLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::size_t newline = text.find('\n');
    if (newline != std::string::npos) text = text.substr(0, newline);
    return text.empty() ? "the file is not a glTF 2.0 file" : text;
}

}  // namespace

bool ReadGltf(const std::string& relative, std::string_view bytes, const ContentFileReader& read, GltfMesh& out,
              std::string& where, std::string& why) {
    out = {};
    where.clear();
    bool binary = relative.size() >= 4 && relative.compare(relative.size() - 4, 4, ".glb") == 0;
    std::string folder = std::filesystem::path(relative).parent_path().generic_string();
    std::string_view json;
    if (!JsonPart(bytes, binary, json, where, why) || !CheckReferences(json, folder, where, why)) return false;
    if (bytes.size() > 0xFFFFFFFFu) {
        why = "the file is too large";
        return false;
    }

    Files files{&read};
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&FileExists, &ExpandFilePath, &ReadWholeFile, &WriteWholeFile, &files});
    loader.SetImageLoader(&SkipImage, nullptr);
    tinygltf::Model model;
    std::string error, warning;
    std::string base = std::string(kBase) + folder;
    bool ok = binary ? loader.LoadBinaryFromMemory(&model, &error, &warning,
                                                   reinterpret_cast<const unsigned char*>(bytes.data()),
                                                   static_cast<unsigned int>(bytes.size()), base)
                     : loader.LoadASCIIFromString(&model, &error, &warning, bytes.data(),
                                                  static_cast<unsigned int>(bytes.size()), base);
    if (!ok) {
        why = FirstLine(error);
        return false;
    }

    Builder builder{model, Reader{model, where, why}, out};
    std::vector<int> roots;
    if (!model.scenes.empty()) {
        std::size_t scene = model.defaultScene >= 0 ? static_cast<std::size_t>(model.defaultScene) : 0;
        if (scene >= model.scenes.size()) {
            where = "/scene";
            why = "names a scene that does not exist";
            return false;
        }
        roots = model.scenes[scene].nodes;
        where = At("scenes", scene) + "/nodes";
    } else {
        std::vector<bool> child(model.nodes.size(), false);
        for (const tinygltf::Node& node : model.nodes)
            for (int c : node.children)
                if (c >= 0 && static_cast<std::size_t>(c) < child.size()) child[static_cast<std::size_t>(c)] = true;
        for (std::size_t i = 0; i < model.nodes.size(); ++i)
            if (!child[i]) roots.push_back(static_cast<int>(i));
    }
    for (int root : roots)
        if (!builder.Node(root, glm::mat4(1), 0)) return false;
    if (out.indices.empty()) {
        where.clear();
        why = "the file shows no triangles";
        return false;
    }
    return true;
}

}  // namespace Engine
