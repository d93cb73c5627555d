// The glTF reader, on the JSON library the content loader already uses:
// every element taken from the file is checked (its kind, its index, its
// bytes within their buffer) before a byte of a buffer is read.
#include "engine/gltf_reader.h"

#include <cmath>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include "engine/lexical_path.h"

namespace Engine {
namespace {

using Json = nlohmann::json;

constexpr int kMostNodeDepth = 64;
// Depth alone does not bound the work: two children that both name the same next node double the
// visits at each level.
constexpr std::size_t kMostNodeVisits = 4096;
constexpr std::size_t kMostJsonDepth = 64;
// The component type codes as glTF writes them, which are OpenGL's own.
constexpr int kFloat = 5126, kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123,
              kUnsignedInt = 5125;

// Builds the path used in messages: At("meshes", 2) is "/meshes/2".
std::string At(std::string_view kind, std::size_t index) {
    return "/" + std::string(kind) + "/" + std::to_string(index);
}

// Refused before parsing, so that a file of a million "[" costs no more
// than its bytes.
bool TooDeep(std::string_view json) {
    // Only brackets outside strings count, so a name such as "[[[" does not add to the depth.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 64 open brackets pass, the 65th is refused.
            if (++depth > kMostJsonDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket at depth 0 is left to the parser; taking it off here would
            // wrap the unsigned depth.
            --depth;
        }
    }
    return false;
}

// Collects six bits a character and writes three bytes for every four: "TWFu" gives 77, 97, 110.
// Padding may be left out, but any character outside the alphabet, a line break included, is a
// failure. On failure `out` may hold the bytes decoded so far.
bool Base64(std::string_view text, std::vector<unsigned char>& out) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out.clear();
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != '='; ++i) {
        int v = value(text[i]);
        if (v < 0) return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<unsigned char>(bits >> 16));
            out.push_back(static_cast<unsigned char>(bits >> 8));
            out.push_back(static_cast<unsigned char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Once padding starts, nothing but padding may follow.
    for (; i < text.size(); ++i)
        if (text[i] != '=') return false;
    // One character left over carries six bits, too few for a byte.
    if (count == 1) return false;
    // Two characters carry 12 bits, of which the low 4 are spare: "TQ" is 1232, and shifted by 4
    // gives 77.
    if (count == 2) out.push_back(static_cast<unsigned char>(bits >> 4));
    // Three characters carry 18 bits: two bytes and 2 spare bits, which the shifts drop.
    if (count == 3) {
        out.push_back(static_cast<unsigned char>(bits >> 10));
        out.push_back(static_cast<unsigned char>(bits >> 2));
    }
    return true;
}

// A checked range of a loaded buffer. The bytes belong to File, and a stride of 0 means that the
// elements lie one right after the other.
struct View {
    const std::vector<unsigned char>* buffer;
    std::size_t offset, length, stride;
};

// Access to one parsed document. Floats and Indices go through Accessor, BufferView and Buffer,
// each of which checks its own level before passing a range on. It refers to the document, the
// reader, the binary chunk and the two message strings without owning them, so it must not outlive
// the ReadGltf call that made it.
struct File {
    const Json& doc;
    std::string folder;
    const ContentFileReader& read;
    std::string_view binChunk;  // a .glb's buffer, empty otherwise
    std::string& where;
    std::string& why;
    // Sized once, before the first view is made. Views and spans keep pointers into it, so it must
    // not grow afterwards.
    std::vector<std::vector<unsigned char>> buffers;
    // Set once a buffer has passed its checks, so that accessors sharing it do not fetch it again.
    std::vector<bool> loaded;

    // Returns false so that a check can report and leave in one statement.
    bool Fail(std::string at, std::string message) {
        where = std::move(at);
        why = std::move(message);
        return false;
    }

    // The array of that name, or an empty one.
    const Json& List(const char* name) const {
        // Static, because the function returns a reference and a local array would be gone by
        // then.
        static const Json empty = Json::array();
        auto it = doc.find(name);
        return it != doc.end() && it->is_array() ? *it : empty;
    }

    // An element of a list by its index as the file writes it.
    const Json* Element(const char* list, const Json* index, const std::string& at, std::size_t& out) {
        // A null index stands for an absent key and fails like a negative or too large one. The
        // element found is known to be an object, so callers can look up its keys without another
        // check.
        const Json& items = List(list);
        if (!index || !index->is_number_integer() || index->get<long long>() < 0 ||
            static_cast<std::size_t>(index->get<long long>()) >= items.size() ||
            !items[static_cast<std::size_t>(index->get<long long>())].is_object()) {
            Fail(at, std::string("names no element of \"") + list + "\"");
            return nullptr;
        }
        out = static_cast<std::size_t>(index->get<long long>());
        return &items[out];
    }

    // A whole number of the object, at least `least`; `fallback` when absent.
    bool Number(const Json& object, const char* key, std::size_t fallback, std::size_t least, const std::string& at,
                std::size_t& out) {
        // An absent key yields the fallback as it is, even when that is below `least`. On a
        // failure `out` keeps its old value.
        auto it = object.find(key);
        if (it == object.end()) {
            out = fallback;
            return true;
        }
        // The upper bound keeps the sizes and offsets taken from the file small enough to add up
        // later without wrapping in 64 bits.
        if (!it->is_number_integer() || it->get<long long>() < static_cast<long long>(least) ||
            it->get<long long>() > 0x7FFFFFFF)
            return Fail(at + "/" + key, "expected a whole number from " + std::to_string(least));
        out = static_cast<std::size_t>(it->get<long long>());
        return true;
    }

    // The index must already have passed Element, as it does in BufferView. A buffer is loaded at
    // its first use, so one that no drawn accessor needs is never fetched.
    bool Buffer(std::size_t index, const std::vector<unsigned char>*& out) {
        std::string at = At("buffers", index);
        const Json& b = List("buffers")[index];
        if (!loaded[index]) {
            std::size_t length = 0;
            if (!Number(b, "byteLength", 0, 1, at, length)) return false;
            auto uri = b.find("uri");
            std::vector<unsigned char>& data = buffers[index];
            if (uri == b.end()) {
                // Only the first buffer may take the binary chunk. In a .gltf file that chunk is
                // empty, so there a buffer without a URI fails.
                if (index != 0 || binChunk.empty()) return Fail(at, "a buffer without a URI is a .glb file's own");
                data.assign(binChunk.begin(), binChunk.end());
            } else if (!uri->is_string()) {
                return Fail(at + "/uri", "expected a text");
            } else {
                const std::string& text = uri->get_ref<const std::string&>();
                if (text.rfind("data:", 0) == 0) {
                    // The payload starts 8 characters on, the length of ";base64,".
                    std::size_t comma = text.find(";base64,");
                    if (comma == std::string::npos || !Base64(std::string_view(text).substr(comma + 8), data))
                        return Fail(at + "/uri", "a data URI of the buffer must be base64");
                } else {
                    // The path is judged after joining, so a URI may climb out of this file's own
                    // folder as long as the result does not start with "..". The colon test also
                    // turns away other schemes and drive letters.
                    std::string joined = LexicalPath::Normal(folder.empty() ? text : folder + "/" + text);
                    if (text.empty() || text.front() == '/' || text.find(':') != std::string::npos ||
                        text.find('\\') != std::string::npos || joined == ".." || joined.rfind("../", 0) == 0)
                        return Fail(at + "/uri",
                                    "the buffer's URI must name a file of the content folder, relative to this file's, "
                                    "got \"" +
                                        text.substr(0, 80) + "\"");
                    std::string bytes, problem;
                    // The reader's own message is passed on, under the path of the URI that asked
                    // for the file.
                    if (!read(joined, bytes, problem)) return Fail(at + "/uri", problem);
                    data.assign(bytes.begin(), bytes.end());
                }
            }
            if (data.size() < length)
                return Fail(at, "the buffer holds " + std::to_string(data.size()) + " bytes, not the " +
                                    std::to_string(length) + " its byteLength says");
            // Bytes past byteLength are cut off, such as the padding at the end of a .glb chunk,
            // so that views are measured against the declared length.
            data.resize(length);
            loaded[index] = true;
        }
        out = &buffers[index];
        return true;
    }

    // Resolves a view and the buffer behind it. `out` is filled only when the whole range lies
    // within the buffer.
    bool BufferView(const Json* index, const std::string& at, View& out) {
        std::size_t i = 0;
        const Json* v = Element("bufferViews", index, at, i);
        if (!v) return false;
        std::string viewAt = At("bufferViews", i);
        std::size_t b = 0, offset = 0, length = 0, stride = 0;
        if (!Element("buffers", v->contains("buffer") ? &(*v)["buffer"] : nullptr, viewAt + "/buffer", b)) return false;
        if (!Number(*v, "byteOffset", 0, 0, viewAt, offset) || !Number(*v, "byteLength", 0, 1, viewAt, length) ||
            !Number(*v, "byteStride", 0, 0, viewAt, stride))
            return false;
        // 0 passes as "no stride given"; Accessor then puts in the size of an element.
        if (stride != 0 && (stride < 4 || stride > 252)) return Fail(viewAt + "/byteStride", "must be 4 to 252");
        const std::vector<unsigned char>* buffer = nullptr;
        if (!Buffer(b, buffer)) return false;
        // The offset is tested first so that the subtraction cannot wrap. In a buffer of 100
        // bytes, a view at 90 of length 20 fails, as only 10 are left.
        if (offset > buffer->size() || length > buffer->size() - offset)
            return Fail(viewAt, "the buffer view reaches past the end of its buffer (" +
                                    std::to_string(buffer->size()) + " bytes)");
        out = {buffer, offset, length, stride};
        return true;
    }

    // The accessor's elements: the bytes of the first, stride, count.
    struct Span {
        // Points into File's buffers and is good only as long as they are. `at` is the accessor's
        // path, so that callers can name it in their own messages.
        const unsigned char* data = nullptr;
        std::size_t stride = 0, count = 0;
        int componentType = 0, components = 0;
        bool normalized = false;
        std::string at;
    };
    // After a true result, `count` elements of `components` numbers can be read, `stride` bytes
    // apart, without another bounds check. The loops in Floats and Indices rely on this.
    bool Accessor(const Json* index, const std::string& at, Span& out) {
        std::size_t i = 0;
        const Json* a = Element("accessors", index, at, i);
        if (!a) return false;
        out.at = At("accessors", i);
        if (a->contains("sparse")) return Fail(out.at, "sparse accessors are not read");
        auto type = a->find("type");
        auto component = a->find("componentType");
        static const std::pair<const char*, int> kTypes[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}};
        // 0 stands for a type that is missing or not in the table, which is also how the matrix
        // types are refused.
        out.components = 0;
        if (type != a->end() && type->is_string())
            for (const auto& [name, n] : kTypes)
                if (*type == name) out.components = n;
        if (out.components == 0) return Fail(out.at + "/type", "expected \"SCALAR\", \"VEC2\", \"VEC3\" or \"VEC4\"");
        // Stays 0 for an unknown code. That includes 5124, the signed 32-bit integer, which lies
        // within the range but is no glTF component type.
        int size = 0;
        if (component != a->end() && component->is_number_integer()) {
            out.componentType = component->get<int>();
            size = out.componentType == kFloat || out.componentType == kUnsignedInt     ? 4
                   : out.componentType == kShort || out.componentType == kUnsignedShort ? 2
                   : out.componentType == kByte || out.componentType == kUnsignedByte   ? 1
                                                                                        : 0;
        }
        if (size == 0) return Fail(out.at + "/componentType", "expected a glTF component type (5120 to 5126)");
        auto normalized = a->find("normalized");
        if (normalized != a->end() && !normalized->is_boolean())
            return Fail(out.at + "/normalized", "expected true or false");
        out.normalized = normalized != a->end() && normalized->get<bool>();
        // Floats and 32-bit integers have no normalised reading.
        if (out.normalized && size == 4)
            return Fail(out.at + "/normalized", "only integers of a byte or two are normalised");
        std::size_t offset = 0;
        if (!Number(*a, "count", 0, 1, out.at, out.count) || !Number(*a, "byteOffset", 0, 0, out.at, offset))
            return false;
        // Limits what one accessor can make Floats or Indices allocate, before the mesh's own
        // totals are tested.
        if (out.count > kMostMeshIndices)
            return Fail(out.at, "more than " + std::to_string(kMostMeshIndices) + " elements");
        View view{};
        if (!BufferView(a->contains("bufferView") ? &(*a)["bufferView"] : nullptr, out.at + "/bufferView", view))
            return false;
        std::size_t element = static_cast<std::size_t>(size * out.components);
        out.stride = view.stride ? view.stride : element;
        // Count and stride are bounded, so the sum cannot wrap.
        std::size_t last = offset + (out.count - 1) * out.stride + element;
        // The last element needs its own bytes only, not a full stride: three elements of 12
        // bytes, 16 apart, end at byte 44 and not at 48.
        if (offset > view.length || last > view.length)
            return Fail(out.at, "the accessor's " + std::to_string(out.count) +
                                    " elements reach past its buffer view (" + std::to_string(view.length) + " bytes)");
        out.data = view.buffer->data() + view.offset + offset;
        return true;
    }

    // `width` floats an element; normalised integers scaled to 0..1 (or
    // -1..1 when signed). `plain`: integers that are not normalised are
    // taken as they are (positions and UVs may be, scaled by their node).
    bool Floats(const Json* index, const std::string& at, std::size_t width, std::vector<float>& out,
                std::string_view what, bool plain) {
        Span s;
        if (!Accessor(index, at, s)) return false;
        // A width of 4 also takes 3 components, for colours without an alpha.
        if (static_cast<std::size_t>(s.components) != width && !(width == 4 && s.components == 3))
            return Fail(s.at, std::string(what) + " needs " + std::to_string(width) + " components an element, got " +
                                  std::to_string(s.components));
        if (s.componentType == kUnsignedInt || (s.componentType != kFloat && !s.normalized && !plain))
            return Fail(s.at, std::string(what) +
                                  " must be floats or integers of a byte or two, normalised but for positions and UVs");
        // What the largest integer of the type stands for: 1 when normalised.
        float unit = !s.normalized                       ? 1.0f
                     : s.componentType == kUnsignedByte  ? 255.0f
                     : s.componentType == kByte          ? 127.0f
                     : s.componentType == kUnsignedShort ? 65535.0f
                                                         : 32767.0f;
        // With a width of 4 everything starts at 1, so the alpha of a three-component colour stays
        // opaque when the loop does not write it.
        out.assign(s.count * width, width == 4 ? 1.0f : 0.0f);
        for (std::size_t i = 0; i < s.count; ++i) {
            const unsigned char* e = s.data + i * s.stride;
            for (int c = 0; c < s.components; ++c) {
                float v = 0;
                switch (s.componentType) {
                    // Copied rather than read through a cast pointer, because the offset and
                    // stride are not checked for alignment.
                    case kFloat: std::memcpy(&v, e + c * 4, 4); break;
                    // A normalised 51 becomes 51 / 255 = 0.2; without normalising the unit is 1
                    // and it stays 51.
                    case kUnsignedByte: v = static_cast<float>(e[c]) / unit; break;
                    case kByte: v = static_cast<float>(static_cast<std::int8_t>(e[c])) / unit; break;
                    case kUnsignedShort: {
                        std::uint16_t u;
                        std::memcpy(&u, e + c * 2, 2);
                        v = static_cast<float>(u) / unit;
                        break;
                    }
                    default: {
                        std::int16_t u;
                        std::memcpy(&u, e + c * 2, 2);
                        v = static_cast<float>(u) / unit;
                        break;
                    }
                }
                // The most negative integer stands for -1 as the one after it.
                if (s.normalized) v = std::max(v, -1.0f);
                // The same bound as ReadNumbers sets for a node's numbers, so positions and
                // transforms both start from finite, moderate values.
                if (!std::isfinite(v) || std::abs(v) > 1e6f)
                    return Fail(s.at, std::string(what) + " holds a number that is not finite or past 1000000");
                out[i * width + static_cast<std::size_t>(c)] = v;
            }
        }
        return true;
    }

    // Each index is checked against the primitive's own vertex count, so Primitive can shift and
    // use the indices without testing them again.
    bool Indices(const Json* index, const std::string& at, std::size_t vertexCount, std::vector<std::uint32_t>& out) {
        Span s;
        if (!Accessor(index, at, s)) return false;
        if (s.components != 1) return Fail(s.at, "indices are single numbers");
        if (s.componentType != kUnsignedByte && s.componentType != kUnsignedShort && s.componentType != kUnsignedInt)
            return Fail(s.at, "indices are unsigned integers");
        if (s.normalized) return Fail(s.at, "indices are not normalised");
        out.resize(s.count);
        for (std::size_t i = 0; i < s.count; ++i) {
            const unsigned char* e = s.data + i * s.stride;
            // Cleared first, since the narrower types fill only part of the value.
            std::uint32_t v = 0;
            if (s.componentType == kUnsignedByte) {
                v = e[0];
            } else if (s.componentType == kUnsignedShort) {
                std::uint16_t u;
                std::memcpy(&u, e, 2);
                v = u;
            } else {
                std::memcpy(&v, e, 4);
            }
            if (v >= vertexCount)
                return Fail(s.at, "index " + std::to_string(v) + " is past the primitive's " +
                                      std::to_string(vertexCount) + " vertices");
            out[i] = v;
        }
        return true;
    }
};

// Reads an array of exactly `n` numbers into `out`, which must have room for them. Numbers are
// written as they are checked, so a failure can leave `out` half changed; the callers here give up
// on the file in that case.
bool ReadNumbers(const Json& object, const char* key, std::size_t n, float* out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(*it)[i].is_number()) return false;
        out[i] = (*it)[i].get<float>();
        if (!std::isfinite(out[i]) || std::abs(out[i]) > 1e6f) return false;
    }
    return true;
}

// Walks the nodes and flattens what they show into one mesh, with each node's transform already
// applied to the vertices. The visit count runs over the whole walk, not per branch.
struct Builder {
    File& file;
    GltfMesh& out;
    std::size_t visits = 0;

    // Everything is read and checked before the first vertex is appended, so a primitive that
    // fails adds nothing to the mesh. Keep new checks above that point.
    bool Primitive(const Json& p, const std::string& at, const glm::mat4& world) {
        if (!p.is_object()) return file.Fail(at, "expected a primitive object");
        std::size_t mode = 4;
        // An absent mode means 4, separate triangles, as glTF has it.
        if (!file.Number(p, "mode", 4, 0, at, mode)) return false;
        if (mode != 4 && mode != 5) return file.Fail(at + "/mode", "only triangles are drawn (mode 4, or 5: a strip)");
        auto attributes = p.find("attributes");
        if (attributes == p.end() || !attributes->is_object()) return file.Fail(at, "the primitive has no attributes");
        auto attribute = [&](const char* name) -> const Json* {
            auto it = attributes->find(name);
            return it == attributes->end() ? nullptr : &*it;
        };
        std::string attrAt = at + "/attributes";
        if (!attribute("POSITION")) return file.Fail(attrAt, "the primitive has no POSITION");
        std::vector<float> positions, normals, uv, uv2, colors;
        if (!file.Floats(attribute("POSITION"), attrAt + "/POSITION", 3, positions, "POSITION", true)) return false;
        std::size_t count = positions.size() / 3;
        // Indices are stored in 16 bits below, so this limit must not exceed 65536 if the cast is
        // to keep them whole.
        if (out.vertices.size() + count > kMostMeshVertices)
            return file.Fail(at, "the mesh has more than " + std::to_string(kMostMeshVertices) + " vertices");
        // One row for each attribute that may be missing. Its vector then stays empty, which is
        // what the vertex loop tests.
        struct Optional {
            const char* name;
            std::size_t width;
            std::vector<float>* values;
            bool plain;
        };
        for (Optional o : {Optional{"NORMAL", 3, &normals, false}, Optional{"TEXCOORD_0", 2, &uv, true},
                           Optional{"TEXCOORD_1", 2, &uv2, true}, Optional{"COLOR_0", 4, &colors, false}}) {
            if (!attribute(o.name)) continue;
            if (!file.Floats(attribute(o.name), attrAt + "/" + o.name, o.width, *o.values, o.name, o.plain))
                return false;
            // The vertex loop indexes all attributes by the position's number, so a shorter one
            // would be read past its end.
            if (o.values->size() / o.width != count)
                return file.Fail(attrAt + "/" + o.name, std::string(o.name) + " has another count than POSITION");
        }
        std::vector<std::uint32_t> indices;
        if (p.contains("indices")) {
            if (!file.Indices(&p["indices"], at + "/indices", count, indices)) return false;
        } else {
            // Without indices the vertices are used in file order, so the rest needs no second
            // path.
            indices.resize(count);
            for (std::size_t i = 0; i < count; ++i) indices[i] = static_cast<std::uint32_t>(i);
        }
        if (mode == 5) {
            if (indices.size() < 3) return file.Fail(at, "a strip needs at least 3 indices");
            // Each index after the second makes a triangle with the two before
            // it, every other one turned so that all wind alike; those
            // without area (where runs are joined) draw nothing and are left
            // out. At most three times the strip's indices, which are bounded.
            std::vector<std::uint32_t> list;
            list.resize(3 * (indices.size() - 2));
            std::size_t n = 0;
            for (std::size_t i = 0; i + 2 < indices.size(); ++i) {
                // The parity of `i` swaps the last two corners: indices 0 1 2 3 give the triangles
                // 0 1 2 and 1 3 2.
                std::uint32_t a = indices[i], b = indices[i + 1 + i % 2], c = indices[i + 2 - i % 2];
                if (a == b || b == c || a == c) continue;
                list[n++] = a;
                list[n++] = b;
                list[n++] = c;
            }
            // Gives back the room of the triangles that were skipped.
            list.resize(n);
            indices.swap(list);
        } else if (indices.size() % 3 != 0) {
            return file.Fail(at, "the triangles' indices are not a multiple of 3");
        }
        // Tested after a strip is unfolded, because the unfolded list is what gets stored.
        if (out.indices.size() + indices.size() > kMostMeshIndices)
            return file.Fail(at, "the mesh has more than " + std::to_string(kMostMeshIndices) + " indices");

        // White, so that a primitive without a material or without a base colour keeps its vertex
        // colours unchanged.
        glm::vec4 base(1);
        if (p.contains("material")) {
            std::size_t m = 0;
            const Json* material = file.Element("materials", &p["material"], at + "/material", m);
            if (!material) return false;
            auto pbr = material->find("pbrMetallicRoughness");
            if (pbr != material->end() && pbr->is_object() && pbr->contains("baseColorFactor") &&
                !ReadNumbers(*pbr, "baseColorFactor", 4, glm::value_ptr(base)))
                return file.Fail(At("materials", m) + "/pbrMetallicRoughness/baseColorFactor", "expected 4 numbers");
        }
        // Normals need the inverse transpose to stay at right angles to a surface scaled unevenly.
        // Scaled by (2, 1, 1), the normal (1, 1, 0) turns towards (0.5, 1, 0), which still meets
        // the stretched edge (2, -1, 0) at a right angle.
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
        // Where this primitive's vertices begin in the shared mesh. It must be taken before the
        // loop appends to it.
        auto first = static_cast<std::uint32_t>(out.vertices.size());
        for (std::size_t i = 0; i < count; ++i) {
            // Zeroed, so that texture coordinates the file does not give are 0.
            Platform::MeshVertex v{};
            glm::vec3 pos =
                glm::vec3(world * glm::vec4(positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2], 1));
            std::memcpy(v.position, glm::value_ptr(pos), sizeof v.position);
            if (!normals.empty()) {
                glm::vec3 n = normalMatrix * glm::vec3(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]);
                float length = glm::length(n);
                // A normal too short to divide by becomes straight up instead of a division by
                // zero.
                n = length > 1e-20f ? n / length : glm::vec3(0, 1, 0);
                std::memcpy(v.normal, glm::value_ptr(n), sizeof v.normal);
            }
            if (!uv.empty()) std::memcpy(v.uv, &uv[i * 2], sizeof v.uv);
            if (!uv2.empty()) std::memcpy(v.uv2, &uv2[i * 2], sizeof v.uv2);
            // The material's colour and the vertex's are multiplied: 0.5 and 0.8 give 0.4.
            glm::vec4 c = base;
            if (!colors.empty()) c *= glm::vec4(colors[i * 4], colors[i * 4 + 1], colors[i * 4 + 2], colors[i * 4 + 3]);
            std::memcpy(v.color, glm::value_ptr(c), sizeof v.color);
            out.vertices.push_back(v);
        }
        std::size_t firstIndex = out.indices.size();
        // The file counts from the primitive's own first vertex: with 100 vertices already in the
        // mesh, its index 2 becomes 102.
        for (std::uint32_t index : indices) out.indices.push_back(static_cast<std::uint16_t>(first + index));
        // Last, because it reads the positions and indices just appended.
        if (normals.empty()) SmoothNormals(first, firstIndex);
        return true;
    }

    // Normals from the triangles, for the vertices from `first` on.
    void SmoothNormals(std::uint32_t first, std::size_t firstIndex) {
        // One sum for each vertex from `first` on. The triangles from `firstIndex` on must use
        // only those vertices, or `i - first` would fall outside the list. The positions are
        // already transformed, so the normals need no matrix.
        std::vector<glm::vec3> sums(out.vertices.size() - first, glm::vec3(0));
        auto pos = [&](std::uint16_t i) { return glm::make_vec3(out.vertices[i].position); };
        for (std::size_t t = firstIndex; t + 2 < out.indices.size(); t += 3) {
            std::uint16_t a = out.indices[t], b = out.indices[t + 1], c = out.indices[t + 2];
            // The cross product is left at its length, twice the triangle's area, so that large
            // triangles weigh more in the average.
            glm::vec3 n = glm::cross(pos(b) - pos(a), pos(c) - pos(a));
            for (std::uint16_t i : {a, b, c}) sums[i - first] += n;
        }
        for (std::size_t i = 0; i < sums.size(); ++i) {
            // A vertex that no triangle uses, or whose triangles cancel out, has a sum of zero and
            // gets the upward normal.
            float length = glm::length(sums[i]);
            glm::vec3 n = length > 1e-20f ? sums[i] / length : glm::vec3(0, 1, 0);
            std::memcpy(out.vertices[first + i].normal, glm::value_ptr(n), sizeof(float) * 3);
        }
    }

    // Draws a node's mesh, then its children, depth first, each with the product of all transforms
    // above it. A node reached by two paths is drawn twice, once with each transform.
    bool Node(const Json* index, const std::string& at, const glm::mat4& parent, int depth) {
        std::size_t i = 0;
        const Json* node = file.Element("nodes", index, at, i);
        if (!node) return false;
        std::string nodeAt = At("nodes", i);
        // The roots are at depth 0. A node that is its own descendant would recurse without end
        // but for this test.
        if (depth > kMostNodeDepth) return file.Fail(nodeAt, "nodes nest deeper than 64 (or in a cycle)");
        if (++visits > kMostNodeVisits) return file.Fail(nodeAt, "more than 4096 nodes are drawn");
        glm::mat4 local(1);
        // A matrix, when present, is used instead of the three separate parts. glTF writes it
        // column by column, as glm stores it, so the numbers go straight in.
        if (node->contains("matrix")) {
            if (!ReadNumbers(*node, "matrix", 16, glm::value_ptr(local)))
                return file.Fail(nodeAt + "/matrix", "expected 16 numbers");
        } else {
            glm::vec3 t(0), s(1);
            // No rotation, in the file's order x, y, z, w; glm's constructor below wants w first.
            glm::vec4 r(0, 0, 0, 1);
            if ((node->contains("translation") && !ReadNumbers(*node, "translation", 3, glm::value_ptr(t))) ||
                (node->contains("rotation") && !ReadNumbers(*node, "rotation", 4, glm::value_ptr(r))) ||
                (node->contains("scale") && !ReadNumbers(*node, "scale", 3, glm::value_ptr(s))))
                return file.Fail(nodeAt, "translation, rotation and scale are 3, 4 and 3 numbers");
            // Applied from right to left: scale, rotate, then move. With a scale of 2 and a move
            // of 5, an x of 1 ends at 7.
            local = glm::translate(glm::mat4(1), t) * glm::mat4_cast(glm::quat(r.w, r.x, r.y, r.z)) *
                    glm::scale(glm::mat4(1), s);
        }
        glm::mat4 world = parent * local;
        // A mesh named by several nodes is read again for each, because its vertices are stored
        // already transformed.
        if (node->contains("mesh")) {
            std::size_t m = 0;
            const Json* mesh = file.Element("meshes", &(*node)["mesh"], nodeAt + "/mesh", m);
            if (!mesh) return false;
            auto primitives = mesh->find("primitives");
            if (primitives == mesh->end() || !primitives->is_array())
                return file.Fail(At("meshes", m), "the mesh has no primitives");
            for (std::size_t p = 0; p < primitives->size(); ++p)
                if (!Primitive((*primitives)[p], At("meshes", m) + "/primitives/" + std::to_string(p), world))
                    return false;
        }
        if (auto children = node->find("children"); children != node->end()) {
            if (!children->is_array()) return file.Fail(nodeAt + "/children", "expected a list of nodes");
            for (std::size_t c = 0; c < children->size(); ++c)
                if (!Node(&(*children)[c], nodeAt + "/children/" + std::to_string(c), world, depth + 1)) return false;
        }
        return true;
    }
};

// A .glb file: its JSON chunk and its binary chunk.
bool Chunks(std::string_view bytes, std::string_view& json, std::string_view& bin, std::string& why) {
    // Copies four bytes from any offset. It does not check the size, so the callers below must
    // have made sure that the bytes are there.
    auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    // 20 bytes are the 12 of the file's header and the 8 of the first chunk's, which covers the
    // fixed offsets read here.
    if (bytes.size() < 20 || word(0) != 0x46546C67u) {
        why = "not a binary glTF file (no \"glTF\" header)";
        return false;
    }
    if (word(4) != 2) {
        why = "binary glTF version " + std::to_string(word(4)) + ", only 2 is read";
        return false;
    }
    // The first chunk's length, with its type in the next word. It is measured against the bytes
    // at hand before the text is cut out.
    std::uint32_t length = word(12);
    if (word(16) != 0x4E4F534Au || length > bytes.size() - 20) {
        why = "the binary glTF file's first chunk is not a whole JSON chunk";
        return false;
    }
    json = bytes.substr(20, length);
    // Cannot pass the end, since the length was checked above, so the subtractions that follow do
    // not wrap.
    std::size_t next = 20 + static_cast<std::size_t>(length);
    // A missing second chunk, or one of another type, is no error here: `bin` stays empty and only
    // a buffer that needs it will fail.
    if (bytes.size() - next >= 8 && word(next + 4) == 0x004E4942u) {
        std::uint32_t binLength = word(next);
        if (binLength > bytes.size() - next - 8) {
            why = "the binary glTF file's binary chunk is cut short";
            return false;
        }
        bin = bytes.substr(next + 8, binLength);
    }
    return true;
}

}  // namespace

// Fills `out` with one flat mesh, or returns false with the reason in `why` and, where there is
// one, the place in the JSON in `where`. Cheap checks of the container and the header come first,
// then the walk over the nodes, which loads buffers as it needs them. After a failure `out` may
// hold the primitives read before it.
bool ReadGltf(const std::string& relative, std::string_view bytes, const ContentFileReader& read, GltfMesh& out,
              std::string& where, std::string& why) {
    out = {};
    where.clear();
    // The ending decides, in lower case only; with any other name the bytes are taken as JSON
    // text.
    bool binary = relative.size() >= 4 && relative.compare(relative.size() - 4, 4, ".glb") == 0;
    std::string_view json = bytes, bin;
    if (binary && !Chunks(bytes, json, bin, why)) return false;
    if (TooDeep(json)) {
        why = "the JSON nests deeper than 64";
        return false;
    }
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // that the next line catches.
    Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        why = "not a glTF file: malformed JSON, or not an object";
        return false;
    }
    auto asset = doc.find("asset");
    const Json* version =
        asset != doc.end() && asset->is_object() && asset->contains("version") ? &(*asset)["version"] : nullptr;
    // Any 2.x passes, while "20" does not, because the dot is part of the test.
    if (!version || !version->is_string() || version->get_ref<const std::string&>().rfind("2.", 0) != 0) {
        where = "/asset";
        why = "not a glTF 2.0 file (\"asset\": {\"version\": \"2.0\"})";
        return false;
    }
    // The extensions a file may require: only the quantised attributes are
    // read (integers for positions, normals and colours).
    if (auto required = doc.find("extensionsRequired"); required != doc.end() && required->is_array())
        for (std::size_t i = 0; i < required->size(); ++i)
            if ((*required)[i] != "KHR_mesh_quantization") {
                where = "/extensionsRequired/" + std::to_string(i);
                why = "an extension that is not read";
                return false;
            }

    File file{doc, LexicalPath::Parent(relative), read, bin, where, why, {}, {}};
    // Both lists get their full size before the walk starts, which keeps the pointers in views and
    // spans valid.
    file.buffers.resize(file.List("buffers").size());
    file.loaded.assign(file.buffers.size(), false);
    Builder builder{file, out};
    const Json& scenes = file.List("scenes");
    // Only the scene the file names is drawn, the first one when it names none. Nodes outside that
    // scene are left out.
    if (!scenes.empty()) {
        std::size_t scene = 0;
        if (!file.Number(doc, "scene", 0, 0, "", scene)) return false;
        if (scene >= scenes.size() || !scenes[scene].is_object()) return file.Fail("/scene", "names no scene");
        auto nodes = scenes[scene].find("nodes");
        if (nodes != scenes[scene].end() && nodes->is_array())
            for (std::size_t i = 0; i < nodes->size(); ++i)
                if (!builder.Node(&(*nodes)[i], At("scenes", scene) + "/nodes/" + std::to_string(i), glm::mat4(1), 0))
                    return false;
    } else {
        // Without scenes, the roots are the nodes that no other node lists as a child; starting
        // from every node would draw the children twice. If all nodes lie in cycles there is no
        // root, and the call ends with no triangles.
        const Json& nodes = file.List("nodes");
        std::vector<bool> child(nodes.size(), false);
        // Children that are no valid index are passed over here; Node reports them when it reaches
        // their parent.
        for (const Json& node : nodes)
            if (node.is_object() && node.contains("children") && node["children"].is_array())
                for (const Json& c : node["children"])
                    if (c.is_number_integer() && c.get<long long>() >= 0 &&
                        static_cast<std::size_t>(c.get<long long>()) < child.size())
                        child[static_cast<std::size_t>(c.get<long long>())] = true;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // Node takes its index as a JSON value, as a children list holds it, so the number is
            // wrapped in one.
            Json index = i;
            if (!child[i] && !builder.Node(&index, At("nodes", i), glm::mat4(1), 0)) return false;
        }
    }
    // Reached when no node shows a mesh, but also when strips had only triangles without area. No
    // single place in the file is to blame, so `where` is emptied.
    if (out.indices.empty()) {
        where.clear();
        why = "the file shows no triangles";
        return false;
    }
    return true;
}

}  // namespace Engine
