#!/usr/bin/env python3
"""Makes the meshes of content/meshes/ as glTF 2.0 files.

Each mesh is written as NAME.gltf (the description) and NAME.bin (its
vertices and indices). The files are committed: the game never runs this
script, and a change to the art is a change to this file.

    tools/make_meshes.py            write content/meshes/*.gltf and *.bin
    tools/make_meshes.py --check    exit 1, naming the files, if they differ from
                                    what would be written (the test runs this)
    tools/make_meshes.py --sizes    print each mesh's vertices, triangles and bytes

Space: +y up, +z forward (the way the tube runs), x to the right, in scene
units; the game's prefabs scale the meshes as their colliders need. Vertex
colours multiply the material's colour, so a part that keeps its own colour
(the tube's cap) is given it here and the rest stays white.
"""
import json
import math
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "meshes")
WHITE = (1.0, 1.0, 1.0, 1.0)


def norm(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / n, v[1] / n, v[2] / n) if n > 0 else (0.0, 1.0, 0.0)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


class Mesh:
    """Positions, normals, one UV set and colours per vertex; 16-bit indices."""

    def __init__(self, textured=False):
        self.pos, self.nrm, self.uv, self.col, self.idx = [], [], [], [], []
        self.textured = textured

    def vertex(self, p, n, uv=(0.0, 0.0), col=WHITE):
        self.pos.append(tuple(p))
        self.nrm.append(tuple(n))
        self.uv.append(tuple(uv))
        self.col.append(tuple(col))
        return len(self.pos) - 1

    def tri(self, a, b, c):
        self.idx += [a, b, c]

    def quad(self, a, b, c, d):
        self.tri(a, b, c)
        self.tri(a, c, d)

    def add(self, other, transform=lambda p: p, normal=lambda n: n, col=None):
        base = len(self.pos)
        for p, n, uv, c in zip(other.pos, other.nrm, other.uv, other.col):
            self.vertex(transform(p), norm(normal(n)), uv, col or c)
        self.idx += [base + i for i in other.idx]
        return self

    def smooth_normals(self, first=0):
        """Normals from the triangles, for the vertices from `first` on."""
        acc = [[0.0, 0.0, 0.0] for _ in self.pos]
        for t in range(0, len(self.idx), 3):
            a, b, c = self.idx[t : t + 3]
            if a < first:
                continue
            n = cross(sub(self.pos[b], self.pos[a]), sub(self.pos[c], self.pos[a]))
            for i in (a, b, c):
                for k in range(3):
                    acc[i][k] += n[k]
        for i in range(first, len(self.pos)):
            self.nrm[i] = norm(acc[i])


# ---------------------------------------------------------------- shapes


def box_face(m, normal, u, v, half, cells):
    def along(axis):
        return max(1, int(sum(abs(axis[k]) * cells[k] for k in range(3))))

    nu, nv = along(u), along(v)
    c = [normal[k] * half[k] for k in range(3)]
    du = [u[k] * half[k] for k in range(3)]
    dv = [v[k] * half[k] for k in range(3)]
    first = len(m.pos)
    for j in range(nv + 1):
        for i in range(nu + 1):
            s = 2.0 * i / nu - 1.0
            t = 2.0 * j / nv - 1.0
            m.vertex([c[k] + du[k] * s + dv[k] * t for k in range(3)], normal, ((s + 1) / 2, (t + 1) / 2))
    for j in range(nv):
        for i in range(nu):
            a = first + j * (nu + 1) + i
            d = a + nu + 1
            m.quad(a, a + 1, d + 1, d)


def box(half=(0.5, 0.5, 0.5), cells=(1, 1, 1)):
    """A box; `cells` cuts each axis into slices (a long box that a shader
    bends then curves smoothly instead of along its corners)."""
    m = Mesh()
    for n, u, v in (
        ((1, 0, 0), (0, 0, 1), (0, 1, 0)),
        ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
        ((0, 1, 0), (1, 0, 0), (0, 0, 1)),
        ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
        ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
        ((0, 0, -1), (1, 0, 0), (0, 1, 0)),
    ):
        box_face(m, n, u, v, half, cells)
    return m


def sphere(radius=0.5, slices=24, stacks=16):
    m = Mesh()
    for i in range(stacks + 1):
        phi = math.pi * i / stacks
        for j in range(slices + 1):
            theta = 2 * math.pi * j / slices
            n = (math.sin(phi) * math.cos(theta), math.cos(phi), math.sin(phi) * math.sin(theta))
            m.vertex([k * radius for k in n], n, (j / slices, i / stacks))
    for i in range(stacks):
        for j in range(slices):
            a = i * (slices + 1) + j
            c = a + slices + 1
            m.quad(a, a + 1, c + 1, c)
    return m


def cap(m, outline, y, up):
    """A flat disc at height y on an outline of (x, z) points."""
    n = (0.0, 1.0 if up else -1.0, 0.0)
    centre = m.vertex((0.0, y, 0.0), n, (0.5, 0.5))
    first = len(m.pos)
    for x, z in outline:
        m.vertex((x, y, z), n, (0.5 + x, 0.5 + z))
    count = len(outline)
    for i in range(count):
        m.tri(centre, first + i, first + (i + 1) % count)


def cylinder(segments=24):
    """Diameter 1, height 1, standing on the y axis."""
    m = Mesh()
    outline = [(0.5 * math.cos(2 * math.pi * j / segments), 0.5 * math.sin(2 * math.pi * j / segments)) for j in range(segments)]
    for j in range(segments + 1):
        x, z = outline[j % segments]
        n = (x * 2, 0.0, z * 2)
        m.vertex((x, -0.5, z), n, (j / segments, 0.0))
        m.vertex((x, 0.5, z), n, (j / segments, 1.0))
    for j in range(segments):
        a = 2 * j
        m.quad(a, a + 2, a + 3, a + 1)
    cap(m, outline, 0.5, True)
    cap(m, outline, -0.5, False)
    return m


def rounded_box(radius=0.4):
    """A unit box with rounded edges: each face a grid on [-1, 1] pulled onto
    the inner box grown by the radius."""
    m = Mesh()
    inner = 1 - radius
    steps = [-1.0, -inner - radius * 0.66, -inner - radius * 0.33, -inner, inner, inner + radius * 0.33, inner + radius * 0.66, 1.0]
    n = len(steps)
    faces = (
        ((1, 0, 0), (0, 0, 1), (0, 1, 0)),
        ((-1, 0, 0), (0, 1, 0), (0, 0, 1)),
        ((0, 1, 0), (1, 0, 0), (0, 0, 1)),
        ((0, -1, 0), (0, 0, 1), (1, 0, 0)),
        ((0, 0, 1), (0, 1, 0), (1, 0, 0)),
        ((0, 0, -1), (1, 0, 0), (0, 1, 0)),
    )
    for f0, f1, f2 in faces:
        first = len(m.pos)
        for i in range(n):
            for j in range(n):
                p = [f0[k] + f1[k] * steps[i] + f2[k] * steps[j] for k in range(3)]
                core = [min(max(p[k], -inner), inner) for k in range(3)]
                nn = norm(sub(p, core))
                m.vertex([(core[k] + nn[k] * radius) * 0.5 for k in range(3)], nn, ((steps[i] + 1) / 2, (steps[j] + 1) / 2))
        for i in range(n - 1):
            for j in range(n - 1):
                a = first + i * n + j
                m.quad(a, a + n, a + n + 1, a + 1)
    return m


def tube():
    """A paste tube along z: a narrow neck at the back (where the cap sits),
    a round body, and a front end pressed flat into a wide seal."""
    rings = [(-1.0, 0.22, 0.22), (-0.9, 0.36, 0.36), (-0.78, 0.5, 0.5), (-0.6, 0.56, 0.56), (-0.2, 0.58, 0.56),
             (0.2, 0.6, 0.48), (0.55, 0.63, 0.32), (0.85, 0.66, 0.14), (1.0, 0.68, 0.06)]
    segments = 28
    m = Mesh()
    for z, rx, ry in rings:
        for j in range(segments):
            theta = 2 * math.pi * j / segments
            m.vertex((rx * math.cos(theta), ry * math.sin(theta), z), (0, 0, 0), (j / segments, (z + 1) / 2))
    count = len(rings)
    for i in range(count - 1):
        for j in range(segments):
            a = i * segments + j
            a1 = i * segments + (j + 1) % segments
            m.quad(a, a1, a1 + segments, a + segments)
    back = m.vertex((0, 0, rings[0][0]), (0, 0, 0))
    front = m.vertex((0, 0, rings[-1][0]), (0, 0, 0))
    last = (count - 1) * segments
    for j in range(segments):
        jn = (j + 1) % segments
        m.tri(back, jn, j)
        m.tri(front, last + j, last + jn)
    m.smooth_normals()
    return m


def saw():
    """A circular blade lying flat (it spins about y): a toothed outline,
    flat faces, the rim between them and a hub."""
    teeth, outer, inner, half = 14, 0.7, 0.56, 0.04
    step = 2 * math.pi / teeth
    outline = []
    for t in range(teeth):
        a = step * t
        outline.append((inner * math.cos(a), inner * math.sin(a)))
        outline.append((outer * math.cos(a + step * 0.8), outer * math.sin(a + step * 0.8)))
    m = Mesh()
    cap(m, outline, half, True)
    cap(m, outline, -half, False)
    for i, (px, pz) in enumerate(outline):
        qx, qz = outline[(i + 1) % len(outline)]
        n = norm((qz - pz, 0.0, -(qx - px)))
        a = m.vertex((px, -half, pz), n)
        c = m.vertex((qx, -half, qz), n)
        d = m.vertex((qx, half, qz), n)
        e = m.vertex((px, half, pz), n)
        m.quad(a, c, d, e)
    m.add(cylinder(16), lambda p: (p[0] * 0.3, p[1] * 0.16, p[2] * 0.3), lambda n: (n[0] / 0.3, n[1] / 0.16, n[2] / 0.3))
    return m


MESHES = {
    "cube": lambda: box(),
    # The gum: a box cut into 48 slices along z, its long axis.
    "gum": lambda: box(cells=(1, 1, 48)),
    # The finish banner: cut along x.
    "banner": lambda: box(cells=(48, 1, 1)),
    "sphere": lambda: sphere(),
    "cylinder": lambda: cylinder(),
    "tooth": lambda: rounded_box(),
    "tube": tube,
    "saw": saw,
}

# ---------------------------------------------------------------- glTF


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def encode(name, m):
    """The .gltf text and the .bin bytes of one mesh."""
    if len(m.pos) > 65535:
        raise ValueError(f"{name}: {len(m.pos)} vertices, more than 16-bit indices reach")
    # UVs only where a material reads them, colours only where one is not
    # white: the rest would be bytes to download for nothing.
    streams = [("POSITION", "VEC3", m.pos), ("NORMAL", "VEC3", m.nrm)]
    if m.textured:
        streams.append(("TEXCOORD_0", "VEC2", m.uv))
    if any(c != WHITE for c in m.col):
        streams.append(("COLOR_0", "VEC4", m.col))
    blob = bytearray()
    views, accessors, attributes = [], [], {}
    for attr, kind, values in streams:
        offset = len(blob)
        for v in values:
            blob += struct.pack("<%df" % len(v), *v)
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob) - offset, "target": 34962})
        accessor = {"bufferView": len(views) - 1, "componentType": 5126, "count": len(values), "type": kind}
        if attr == "POSITION":
            accessor["min"] = [f32(min(p[k] for p in values)) for k in range(3)]
            accessor["max"] = [f32(max(p[k] for p in values)) for k in range(3)]
        accessors.append(accessor)
        attributes[attr] = len(accessors) - 1
    offset = len(blob)
    blob += struct.pack("<%dH" % len(m.idx), *m.idx)
    views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob) - offset, "target": 34963})
    accessors.append({"bufferView": len(views) - 1, "componentType": 5123, "count": len(m.idx), "type": "SCALAR"})
    while len(blob) % 4:
        blob.append(0)
    doc = {
        "asset": {"version": "2.0", "generator": "tools/make_meshes.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": name, "mesh": 0}],
        "meshes": [{"name": name, "primitives": [{"attributes": attributes, "indices": len(accessors) - 1}]}],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"uri": name + ".bin", "byteLength": len(blob)}],
    }
    return json.dumps(doc, indent=1) + "\n", bytes(blob)


def outputs():
    files = {}
    for name, make in MESHES.items():
        text, blob = encode(name, make())
        files[name + ".gltf"] = text.encode()
        files[name + ".bin"] = blob
    return files


def main(argv):
    args = argv[1:]
    if args not in ([], ["--check"], ["--sizes"]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    files = outputs()
    if args == ["--sizes"]:
        for name, make in MESHES.items():
            m = make()
            size = len(files[name + ".gltf"]) + len(files[name + ".bin"])
            print(f"{name}: {len(m.pos)} vertices, {len(m.idx) // 3} triangles, {size} bytes")
        return 0
    stale = []
    for path, data in files.items():
        full = os.path.join(OUT, path)
        old = None
        if os.path.exists(full):
            with open(full, "rb") as f:
                old = f.read()
        if old == data:
            continue
        if args == ["--check"]:
            stale.append(path)
            continue
        os.makedirs(OUT, exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    known = set(files)
    extra = [n for n in sorted(os.listdir(OUT)) if n.endswith((".gltf", ".bin")) and n not in known] if os.path.isdir(OUT) else []
    if args == ["--check"] and (stale or extra):
        for path in stale:
            print(f"make_meshes: content/meshes/{path} is not what tools/make_meshes.py makes", file=sys.stderr)
        for path in extra:
            print(f"make_meshes: content/meshes/{path} is made by no mesh of tools/make_meshes.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
