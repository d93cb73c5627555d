/*
 * Generates the built-in meshes as interleaved positions and normals with 16-bit triangle indices.
 * BuildMesh picks a shape function by kind, which fills a Builder and returns its data. The box,
 * plane, sphere, cylinder, rounded box and saw set their normals as they add vertices, while the
 * tube adds positions first and has ComputeNormals derive the normals from its triangles. Cap
 * closes both the cylinder and the saw, and the saw takes a scaled cylinder as its hub. No state
 * is kept between calls.
 */
#include "backends/render/meshes.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace GlRender {
namespace {

constexpr float kPi = 3.14159265358979f;

// Collects one mesh. Indices are 16 bits, so a mesh must stay within 65536 vertices; beyond that
// they would wrap silently.
struct Builder {
    MeshData data;

    std::uint16_t Vertex(glm::vec3 p, glm::vec3 n) {
        // Taken before the insert, while the count still equals the new vertex's index.
        auto index = static_cast<std::uint16_t>(data.VertexCount());
        data.vertices.insert(data.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        return index;
    }
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) { data.indices.insert(data.indices.end(), {a, b, c}); }
    // The corners must follow the outline in order, since the quad is split along the diagonal
    // from a to c.
    void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
};

// One face of a box: its normal and two edge directions spanning it, cut
// along each direction into as many cells as `cells` gives for that axis.
void BoxFace(Builder& b, glm::vec3 normal, glm::vec3 u, glm::vec3 v, glm::vec3 half, glm::ivec3 cells) {
    // For a unit axis the dot product picks that axis's count: cells (1, 48, 1) with v = (0, 1, 0)
    // give 48. The minimum of 1 keeps the divisions below from dividing by zero.
    auto along = [&](glm::vec3 axis) { return std::max(1, static_cast<int>(glm::dot(glm::abs(axis), glm::vec3(cells)))); };
    const int nu = along(u), nv = along(v);
    glm::vec3 c = normal * half;
    glm::vec3 du = u * half, dv = v * half;
    auto first = static_cast<std::uint16_t>(b.data.VertexCount());
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            // Maps 0..nu onto -1..1, so the first and last columns lie exactly on the face's
            // edges.
            float s = 2.0f * static_cast<float>(i) / static_cast<float>(nu) - 1.0f;
            float t = 2.0f * static_cast<float>(j) / static_cast<float>(nv) - 1.0f;
            b.Vertex(c + du * s + dv * t, normal);
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // A row holds nu + 1 vertices, so adding nu + 1 steps to the same column one row
            // further along v.
            auto a = static_cast<std::uint16_t>(first + j * (nu + 1) + i);
            auto d = static_cast<std::uint16_t>(a + nu + 1);
            b.Quad(a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(d + 1), d);
        }
}

MeshData Box(glm::vec3 half, glm::ivec3 cells) {
    Builder b;
    BoxFace(b, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, half, cells);
    BoxFace(b, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, half, cells);
    BoxFace(b, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, half, cells);
    BoxFace(b, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, half, cells);
    BoxFace(b, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, half, cells);
    BoxFace(b, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, half, cells);
    return b.data;
}

MeshData Plane(glm::ivec3 cells) {
    Builder b;
    // A zero half-height puts the face at y = 0. It spans x and z, so a y count in cells has no
    // effect.
    BoxFace(b, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0.5f, 0.0f, 0.5f}, cells);
    return b.data;
}

MeshData Sphere(float radius, int slices, int stacks) {
    Builder b;
    // Rows run from the +y pole to the -y pole, and each repeats its first point at the end so
    // that quads need no wraparound: 24 slices and 16 stacks give 17 * 25 = 425 vertices. A pole
    // row collapses to one point, so one triangle of each quad there has no area.
    for (int i = 0; i <= stacks; ++i) {
        float phi = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        for (int j = 0; j <= slices; ++j) {
            float theta = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
            glm::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            b.Vertex(n * radius, n);
        }
    }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            auto a = static_cast<std::uint16_t>(i * (slices + 1) + j);
            auto c = static_cast<std::uint16_t>(a + slices + 1);
            b.Quad(a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(c + 1), c);
        }
    return b.data;
}

// A disc cap at height y facing up or down, on the outline of the side.
void Cap(Builder& b, const std::vector<glm::vec2>& outline, float y, bool up) {
    glm::vec3 n{0, up ? 1.0f : -1.0f, 0};
    auto centre = b.Vertex({0, y, 0}, n);
    auto first = static_cast<std::uint16_t>(b.data.VertexCount());
    for (glm::vec2 p : outline) b.Vertex({p.x, y, p.y}, n);
    auto count = static_cast<std::uint16_t>(outline.size());
    // The modulo joins the last point to the first, so the outline must not repeat its start. A
    // fan also needs the outline to go round the centre without doubling back in angle.
    for (std::uint16_t i = 0; i < count; ++i)
        b.Triangle(centre, static_cast<std::uint16_t>(first + i), static_cast<std::uint16_t>(first + (i + 1) % count));
}

MeshData Cylinder(int segments) {
    Builder b;
    std::vector<glm::vec2> outline;
    for (int j = 0; j < segments; ++j) {
        float theta = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
        outline.push_back({0.5f * std::cos(theta), 0.5f * std::sin(theta)});
    }
    // Vertices come in pairs, bottom at even and top at odd indices. The first pair is repeated at
    // the end, so the quads below can use a + 2 without wrapping.
    for (int j = 0; j <= segments; ++j) {
        glm::vec2 p = outline[static_cast<std::size_t>(j % segments)];
        // The outline has radius 0.5, so doubling gives a unit normal.
        glm::vec3 n{p.x * 2, 0, p.y * 2};
        b.Vertex({p.x, -0.5f, p.y}, n);
        b.Vertex({p.x, 0.5f, p.y}, n);
    }
    for (int j = 0; j < segments; ++j) {
        auto a = static_cast<std::uint16_t>(2 * j);
        b.Quad(a, static_cast<std::uint16_t>(a + 2), static_cast<std::uint16_t>(a + 3), static_cast<std::uint16_t>(a + 1));
    }
    // The caps add rim vertices of their own, because a shared vertex could not hold both the
    // side's and the cap's normal.
    Cap(b, outline, 0.5f, true);
    Cap(b, outline, -0.5f, false);
    return b.data;
}

// A unit box with rounded edges: each face is a grid on the cube [-1, 1]
// whose points are pulled onto the surface of the inner box grown by radius.
MeshData RoundedBox(float radius) {
    Builder b;
    // Sizes here are for the cube [-1, 1] and are halved at the end: a radius of 0.4 gives inner
    // 0.6 and edges rounded by 0.2. The radius must be above 0, or p would equal core and have no
    // direction to normalize.
    float inner = 1 - radius;
    // Three segments round each edge; the flat middle of a face needs none.
    const float steps[] = {-1.0f, -inner - radius * 0.66f, -inner - radius * 0.33f, -inner,
                           inner, inner + radius * 0.33f,  inner + radius * 0.66f,  1.0f};
    constexpr int n = static_cast<int>(sizeof steps / sizeof steps[0]);
    const glm::vec3 axes[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& face : axes) {
        // Faces share no vertices, but points on a common edge get the same position and normal
        // from both sides, so shading runs on across it.
        auto first = static_cast<std::uint16_t>(b.data.VertexCount());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                glm::vec3 p = face[0] + face[1] * steps[i] + face[2] * steps[j];
                glm::vec3 core = glm::clamp(p, glm::vec3(-inner), glm::vec3(inner));
                // With inner 0.6, p = (1, 0.6, 0.6) has core (0.6, 0.6, 0.6) and normal (1, 0, 0),
                // and ends at (0.5, 0.3, 0.3).
                glm::vec3 normal = glm::normalize(p - core);
                b.Vertex((core + normal * radius) * 0.5f, normal);
            }
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                auto a = static_cast<std::uint16_t>(first + i * n + j);
                b.Quad(a, static_cast<std::uint16_t>(a + n), static_cast<std::uint16_t>(a + n + 1),
                       static_cast<std::uint16_t>(a + 1));
            }
    }
    return b.data;
}

// Smooth normals from the triangles, for surfaces given by positions alone.
void ComputeNormals(MeshData& m) {
    std::vector<glm::vec3> normals(m.VertexCount(), glm::vec3(0));
    auto pos = [&](std::size_t i) { return glm::vec3(m.vertices[i * 6], m.vertices[i * 6 + 1], m.vertices[i * 6 + 2]); };
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        std::size_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        // Left unnormalised: its length is twice the triangle's area, so larger triangles weigh
        // more in the sum. Its direction follows the index order, so callers must order corners to
        // make it point outwards.
        glm::vec3 n = glm::cross(pos(b) - pos(a), pos(c) - pos(a));
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (std::size_t i = 0; i < normals.size(); ++i) {
        float len = glm::length(normals[i]);
        // A vertex in no triangle, or whose sum cancels out, gets +y instead of a division by
        // zero.
        glm::vec3 n = len > 0 ? normals[i] / len : glm::vec3(0, 1, 0);
        m.vertices[i * 6 + 3] = n.x;
        m.vertices[i * 6 + 4] = n.y;
        m.vertices[i * 6 + 5] = n.z;
    }
}

// A paste tube along z: a narrow neck at the back (where the cap sits), a
// round body, and a front end pressed flat into a wide seal.
MeshData Tube() {
    // An elliptical cross-section at z with its half-widths in x and y.
    struct Ring {
        float z, rx, ry;
    };
    const Ring rings[] = {{-1.0f, 0.22f, 0.22f}, {-0.9f, 0.36f, 0.36f}, {-0.78f, 0.5f, 0.5f},  {-0.6f, 0.56f, 0.56f},
                          {-0.2f, 0.58f, 0.56f}, {0.2f, 0.6f, 0.48f},   {0.55f, 0.63f, 0.32f}, {0.85f, 0.66f, 0.14f},
                          {1.0f, 0.68f, 0.06f}};
    constexpr int segments = 28;
    Builder b;
    for (const Ring& r : rings)
        for (int j = 0; j < segments; ++j) {
            float theta = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
            // The zero normal is a placeholder until ComputeNormals runs. No ring repeats its
            // first point, as a doubled seam would split the sums and show as a crease.
            b.Vertex({r.rx * std::cos(theta), r.ry * std::sin(theta), r.z}, {0, 0, 0});
        }
    int ringCount = static_cast<int>(sizeof rings / sizeof rings[0]);
    for (int i = 0; i + 1 < ringCount; ++i)
        for (int j = 0; j < segments; ++j) {
            auto a = static_cast<std::uint16_t>(i * segments + j);
            auto a1 = static_cast<std::uint16_t>(i * segments + (j + 1) % segments);
            b.Quad(a, a1, static_cast<std::uint16_t>(a1 + segments), static_cast<std::uint16_t>(a + segments));
        }
    // Both ends closed with a fan around their centre.
    auto back = b.Vertex({0, 0, rings[0].z}, {0, 0, 0});
    auto front = b.Vertex({0, 0, rings[ringCount - 1].z}, {0, 0, 0});
    for (int j = 0; j < segments; ++j) {
        auto jn = (j + 1) % segments;
        // The back fan runs opposite to the front one, so that both cross products point out of
        // the tube.
        b.Triangle(back, static_cast<std::uint16_t>(jn), static_cast<std::uint16_t>(j));
        auto last = (ringCount - 1) * segments;
        b.Triangle(front, static_cast<std::uint16_t>(last + j), static_cast<std::uint16_t>(last + jn));
    }
    ComputeNormals(b.data);
    return b.data;
}

// A circular saw blade lying flat (it spins about y): a toothed outline,
// flat top and bottom faces and the rim between them.
MeshData Saw() {
    constexpr int teeth = 14;
    constexpr float outer = 0.7f, inner = 0.56f, half = 0.04f;
    std::vector<glm::vec2> outline;
    for (int t = 0; t < teeth; ++t) {
        float a = 2 * kPi * static_cast<float>(t) / teeth;
        float step = 2 * kPi / teeth;
        // Each tooth climbs from the inner to the outer radius over 80% of its step and drops back
        // over the rest, which gives it a slanted and a steep side.
        outline.push_back({inner * std::cos(a), inner * std::sin(a)});
        outline.push_back({outer * std::cos(a + step * 0.8f), outer * std::sin(a + step * 0.8f)});
    }
    Builder b;
    Cap(b, outline, half, true);
    Cap(b, outline, -half, false);
    // Every rim edge gets four vertices of its own, which keeps the teeth flat-shaded with sharp
    // corners.
    for (std::size_t i = 0; i < outline.size(); ++i) {
        glm::vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
        glm::vec2 edge = q - p;
        // A quarter turn of the edge. The outline runs by growing angle, so this points outwards:
        // an edge along +z at the +x side gives (1, 0, 0).
        glm::vec3 n = glm::normalize(glm::vec3(edge.y, 0, -edge.x));
        auto a = b.Vertex({p.x, -half, p.y}, n);
        auto c = b.Vertex({q.x, -half, q.y}, n);
        auto d = b.Vertex({q.x, half, q.y}, n);
        auto e = b.Vertex({p.x, half, p.y}, n);
        b.Quad(a, c, d, e);
    }
    // A hub standing out of both faces.
    MeshData hub = Cylinder(16);
    auto base = static_cast<std::uint16_t>(b.data.VertexCount());
    for (std::size_t i = 0; i < hub.VertexCount(); ++i) {
        const float* v = &hub.vertices[i * 6];
        // Gives radius 0.15 and y from -0.08 to 0.08, past the blade's 0.04. The normals stay
        // right because x and z scale alike.
        b.Vertex({v[0] * 0.3f, v[1] * 0.16f, v[2] * 0.3f}, {v[3], v[4], v[5]});
    }
    // The hub's indices count from its own first vertex, so they are shifted past the blade's.
    for (std::uint16_t index : hub.indices) b.data.indices.push_back(static_cast<std::uint16_t>(base + index));
    return b.data;
}

}  // namespace

MeshData BuildMesh(Engine::MeshKind mesh, int longAxis) {
    glm::ivec3 cells(1);
    // Any other value, such as the default -1, leaves one cell per axis.
    if (longAxis >= 0 && longAxis < 3) cells[longAxis] = kFineCells;
    switch (mesh) {
        case Engine::MeshKind::Cube: return Box({0.5f, 0.5f, 0.5f}, cells);
        case Engine::MeshKind::Sphere: return Sphere(0.5f, 24, 16);
        case Engine::MeshKind::Cylinder: return Cylinder(24);
        case Engine::MeshKind::Tooth: return RoundedBox(0.4f);
        case Engine::MeshKind::Tube: return Tube();
        case Engine::MeshKind::Saw: return Saw();
        case Engine::MeshKind::Plane: return Plane(cells);
        case Engine::MeshKind::Count: break;
    }
    return Box({0.5f, 0.5f, 0.5f}, cells);
}

// Must name the same kinds to which BuildMesh passes cells; for the others longAxis changes
// nothing.
bool HasFineVariant(Engine::MeshKind mesh) { return mesh == Engine::MeshKind::Cube || mesh == Engine::MeshKind::Plane; }

}  // namespace GlRender
