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
    """Positions, normals, one UV set and colours per vertex; a triangle list."""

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


def rgb(hex_colour, alpha=1.0):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i : i + 2], 16) / 255 for i in (0, 2, 4)) + (alpha,)


def lathe(m, rings, segments, colour, close_start=False, close_end=False, axis="z"):
    """A surface of rings around an axis: each ring (t, rx, ry, colour or
    None) is an ellipse at t along the axis. Smooth normals from the faces."""
    first = len(m.pos)
    for t, rx, ry, *c in rings:
        for j in range(segments):
            a = 2 * math.pi * j / segments
            x, y = rx * math.cos(a), ry * math.sin(a)
            p = (x, y, t) if axis == "z" else (x, t, y)
            m.vertex(p, (0, 0, 0), (j / segments, 0), (c[0] if c and c[0] else colour))
    count = len(rings)
    for i in range(count - 1):
        for j in range(segments):
            a = first + i * segments + j
            b = first + i * segments + (j + 1) % segments
            if axis == "z":
                m.quad(a, b, b + segments, a + segments)
            else:
                m.quad(a, a + segments, b + segments, b)
    for close, ring in ((close_start, 0), (close_end, count - 1)):
        if not close:
            continue
        t = rings[ring][0]
        c = rings[ring][3] if len(rings[ring]) > 3 and rings[ring][3] else colour
        centre = m.vertex((0, 0, t) if axis == "z" else (0, t, 0), (0, 0, 0), (0.5, 0.5), c)
        base = first + ring * segments
        for j in range(segments):
            a, b = base + j, base + (j + 1) % segments
            if (ring == 0) == (axis == "z"):
                m.tri(centre, b, a)
            else:
                m.tri(centre, a, b)
    m.smooth_normals(first)


TUBE_RED = rgb("#E5322D")
TUBE_WHITE = rgb("#FFFFFF")
TUBE_BAND = rgb("#1E6FD9")
CRIMP = rgb("#D9DEE6")


def tube():
    """A toothpaste tube lying along z, cap end (-z) towards the camera: a
    shoulder and a short neck at the back, a round body printed red with a
    white and a blue band, flattening towards the front into a crimped seal
    with ridges across it."""
    m = Mesh()
    rings = [(-1.08, 0.2, 0.2, TUBE_WHITE), (-0.96, 0.22, 0.22, TUBE_WHITE), (-0.93, 0.36, 0.36, TUBE_WHITE),
             (-0.86, 0.5, 0.5, TUBE_WHITE), (-0.76, 0.57, 0.57, TUBE_WHITE)]
    # The body: round behind, flatter and wider towards the seal; its print.
    steps = 10
    for i in range(steps + 1):
        t = i / steps
        z = -0.7 + 1.48 * t
        flat = t ** 1.6
        rx = 0.58 + 0.12 * flat
        ry = 0.57 * (1 - flat) + 0.07 * flat
        c = TUBE_RED
        if 0.15 < t < 0.25:
            c = TUBE_WHITE
        elif 0.25 <= t < 0.35:
            c = TUBE_BAND
        elif t > 0.95:
            c = CRIMP
        rings.append((z, rx, ry, c))
    lathe(m, rings, 18, TUBE_RED, close_start=True)
    # The seal: a flat strip across the front, ridged along its width, its
    # front edge cut in small teeth.
    first = len(m.pos)
    cols, depth = 16, 2
    for k in range(depth + 1):
        z = 0.78 + 0.2 * k / depth
        for i in range(cols + 1):
            x = -0.72 + 1.44 * i / cols
            edge = 0.02 * (1 - abs(((i % 2) * 2 - 1))) if k == depth else 0
            ridge = 0.018 * math.cos(math.pi * 2 * k / depth)
            m.vertex((x, 0.06 + ridge, z + edge), (0, 1, 0), (i / cols, k / depth), CRIMP)
            m.vertex((x, -0.06 - ridge, z + edge), (0, -1, 0), (i / cols, k / depth), CRIMP)
    row = (cols + 1) * 2
    for k in range(depth):
        for i in range(cols):
            a = first + k * row + i * 2
            m.quad(a, a + row, a + row + 2, a + 2)
            m.quad(a + 1, a + 3, a + row + 3, a + row + 1)
    # Its front edge, standing.
    for i in range(cols):
        a = first + depth * row + i * 2
        m.quad(a, a + 2, a + 3, a + 1)
    m.smooth_normals(first)
    return m


def tube_cap(segments=16):
    """The tube's screw cap: a ribbed cylinder of diameter 1 and height 1
    on the y axis with a rounded top, as the prefab scales it."""
    m = Mesh()
    rings = [(-0.5, 0.5, 0.5, None), (0.4, 0.5, 0.5, None)]
    for a in range(1, 4):
        t = a / 3 * math.pi / 2
        rings.append((0.4 + 0.1 * math.sin(t), 0.5 * math.cos(t) + 0.001, 0.5 * math.cos(t) + 0.001, None))
    first = len(m.pos)
    lathe(m, rings, segments, WHITE, close_start=True, close_end=True, axis="y")
    # Ribs: every other column of the side pushed out a little.
    for idx in range(first, first + 2 * segments):
        j = (idx - first) % segments
        if j % 2 == 0:
            x, y, z = m.pos[idx]
            m.pos[idx] = (x * 1.06, y, z * 1.06)
    m.smooth_normals(first)
    return m


def molar():
    """A molar's crown: a rounded-square column, fuller at the middle of its
    height and narrower at the gum, its top raised in four cusps around a
    cross of grooves. Width, height and depth 1 (the prefab scales it)."""
    m = Mesh()
    seg = 24

    def outline(a, r):
        # A rounded square (a superellipse of exponent 5).
        c, s = math.cos(a), math.sin(a)
        k = (abs(c) ** 5 + abs(s) ** 5) ** (-1 / 5)
        return r * c * k, r * s * k

    heights = [-0.5, -0.3, -0.1, 0.1, 0.26, 0.36]
    first = len(m.pos)
    for y in heights:
        t = (y + 0.5) / 0.86
        r = 0.43 + 0.07 * math.sin(math.pi * min(1.0, t * 1.15))
        for j in range(seg):
            x, z = outline(2 * math.pi * j / seg, r)
            m.vertex((x, y, z), (0, 0, 0), (j / seg, t))
    for i in range(len(heights) - 1):
        for j in range(seg):
            a = first + i * seg + j
            b = first + i * seg + (j + 1) % seg
            m.quad(a, a + seg, b + seg, b)

    def top(x, z):
        # Cusps at the four quarters, a groove along each axis between them.
        h = 0.0
        for cx in (-0.2, 0.2):
            for cz in (-0.2, 0.2):
                h += 0.075 * math.exp(-((x - cx) ** 2 + (z - cz) ** 2) / 0.03)
        h -= 0.035 * math.exp(-x * x / 0.004) + 0.035 * math.exp(-z * z / 0.004)
        return 0.4 + h

    # The top: rings from the rim in to the centre.
    rim = first + (len(heights) - 1) * seg
    rings = 5
    prev = rim
    for k in range(1, rings + 1):
        f = 1 - k / (rings + 1)
        start = len(m.pos)
        for j in range(seg):
            x, _, z = m.pos[rim + j]
            x, z = x * f, z * f
            m.vertex((x, top(x, z) * (0.92 + 0.08 * (1 - f)) if k > 1 else 0.4 + (top(x, z) - 0.4) * 0.5, z), (0, 0, 0))
        for j in range(seg):
            a, b = prev + j, prev + (j + 1) % seg
            m.quad(a, start + j, start + (j + 1) % seg, b)
        prev = start
    centre = m.vertex((0, top(0, 0), 0), (0, 0, 0))
    for j in range(seg):
        m.tri(prev + j, centre, prev + (j + 1) % seg)
    m.smooth_normals(first)
    return m


def saw():
    """A circular blade lying flat (it spins about y): hooked teeth, a
    brighter ground edge, a dark ring and a raised hub with three bolts."""
    teeth, outer, inner, half = 12, 0.7, 0.57, 0.035
    steel, edge, ring, hub = rgb("#E4E8EE"), rgb("#FFFFFF"), rgb("#6E7782"), rgb("#4A525C")
    outline = []
    for t in range(teeth):
        a = 2 * math.pi * t / teeth
        step = 2 * math.pi / teeth
        for f, r in ((0.0, inner), (0.6, inner + 0.05), (0.88, outer)):
            outline.append((r * math.cos(a + step * f), r * math.sin(a + step * f)))
    m = Mesh()
    for y, up in ((half, True), (-half, False)):
        n = (0.0, 1.0 if up else -1.0, 0.0)
        first = len(m.pos)
        # Rings from the outline in: the edge, the blade, a dark groove, the blade.
        for f, c in ((1.0, edge), (0.84, steel), (0.46, ring)):
            for x, z in outline:
                m.vertex((x * f, y, z * f), n, (0, 0), c)
        count = len(outline)
        for k in range(2):
            for i in range(count):
                a = first + k * count + i
                b = first + k * count + (i + 1) % count
                if up:
                    m.quad(a, b, b + count, a + count)
                else:
                    m.quad(a, a + count, b + count, b)
    for i, (px, pz) in enumerate(outline):
        qx, qz = outline[(i + 1) % len(outline)]
        n = norm((qz - pz, 0.0, -(qx - px)))
        a = m.vertex((px, -half, pz), n, (0, 0), edge)
        c = m.vertex((qx, -half, qz), n, (0, 0), edge)
        d = m.vertex((qx, half, qz), n, (0, 0), edge)
        e = m.vertex((px, half, pz), n, (0, 0), edge)
        m.quad(a, c, d, e)
    m.add(cylinder(16), lambda p: (p[0] * 0.46, p[1] * 0.14, p[2] * 0.46), lambda n: (n[0] / 0.46, n[1] / 0.14, n[2] / 0.46), hub)
    m.add(cylinder(10), lambda p: (p[0] * 0.16, p[1] * 0.2, p[2] * 0.16), lambda n: (n[0] / 0.16, n[1] / 0.2, n[2] / 0.16), steel)
    return m


def rim():
    """A hole's rim: a rounded ring of outer diameter 1 and height 1 (the
    prefab flattens it), its inner slope darker, as if wet."""
    m = Mesh()
    seg, prof = 24, 6
    outer_r, tube_r = 0.42, 0.08
    first = len(m.pos)
    for i in range(prof + 1):
        a = math.pi * i / prof  # over the top, outside to inside
        r = outer_r + tube_r * math.cos(a)
        y = -0.5 + 0.9 * math.sin(a)
        c = rgb("#FFFFFF") if i <= prof * 0.6 else rgb("#B98A2A")
        for j in range(seg):
            t = 2 * math.pi * j / seg
            m.vertex((r * math.cos(t), y, r * math.sin(t)), (0, 0, 0), (j / seg, i / prof), c)
    for i in range(prof):
        for j in range(seg):
            a = first + i * seg + j
            b = first + i * seg + (j + 1) % seg
            m.quad(a, b, b + seg, a + seg)
    m.smooth_normals(first)
    return m


def droplet():
    """The refill: a drop of paste, round below and pointed above, diameter 1."""
    m = Mesh()
    rings = []
    steps = 10
    for i in range(steps + 1):
        t = i / steps
        a = math.pi * t
        y = -0.5 + 1.05 * (1 - math.cos(a)) / 2
        r = 0.5 * math.sin(a) * (1 - 0.55 * t ** 2)
        rings.append((y, max(r, 0.001), max(r, 0.001), None))
    lathe(m, rings, 16, WHITE, axis="y")
    return m


def arch():
    """The finish: two posts and an arch across the track, 8.4 wide and
    3.6 tall from the post's foot, the arch's face chequered for the finish
    line. Cut finely along x, so the bend curves it smoothly."""
    m = Mesh()
    dark, light, post = rgb("#2B2F3A"), rgb("#FFFFFF"), rgb("#FFD23F")
    half_w, foot, top_y, depth = 4.2, -1.5, 2.1, 0.22
    # The posts: boxes.
    for sx in (-1, 1):
        m.add(box((0.16, 1.8, 0.16), (1, 3, 1)), lambda p, sx=sx: (sx * (half_w - 0.1) + p[0], foot + 1.8 + p[1], p[2]),
              col=post)
    # The banner: a band along a shallow curve, two rows of squares.
    cols = 22
    for face in (-1, 1):
        first = len(m.pos)
        for i in range(cols + 1):
            x = -half_w + 2 * half_w * i / cols
            lift = 0.35 * (1 - (x / half_w) ** 2)
            for k, y in enumerate((top_y - 0.55, top_y - 0.275, top_y)):
                m.vertex((x, y + lift, face * depth / 2), (0, 0, face), (i / cols, k / 2), light)
        for i in range(cols):
            for k in range(2):
                a = first + i * 3 + k
                if face > 0:
                    # The back, away from the camera, plain white.
                    m.quad(a, a + 3, a + 4, a + 1)
                    continue
                c = dark if (i + k) % 2 else light
                # Each square its own colour: its four corners repeated.
                q = [m.vertex(m.pos[v], m.nrm[v], m.uv[v], c) for v in (a, a + 3, a + 4, a + 1)]
                m.quad(q[0], q[3], q[2], q[1])
    # Its top and bottom edges.
    for y0, up in ((top_y, 1), (top_y - 0.55, -1)):
        first = len(m.pos)
        for i in range(cols + 1):
            x = -half_w + 2 * half_w * i / cols
            lift = 0.35 * (1 - (x / half_w) ** 2)
            m.vertex((x, y0 + lift, -depth / 2), (0, up, 0), (0, 0), light)
            m.vertex((x, y0 + lift, depth / 2), (0, up, 0), (0, 0), light)
        for i in range(cols):
            a = first + i * 2
            if up > 0:
                m.quad(a, a + 1, a + 3, a + 2)
            else:
                m.quad(a, a + 2, a + 3, a + 1)
    return m


def shadow(rings=4, segments=16):
    """A soft round shadow lying on the ground: a disc of diameter 1 whose
    vertices fade from the centre out (alpha), so no texture is needed."""
    m = Mesh()
    centre = m.vertex((0, 0, 0), (0, 1, 0), (0.5, 0.5), (1, 1, 1, 1))
    for k in range(1, rings + 1):
        r = 0.5 * k / rings
        alpha = math.exp(-((k / rings) ** 2) * 3.2) * (1 - k / rings) ** 0.5
        for j in range(segments):
            a = 2 * math.pi * j / segments
            m.vertex((r * math.cos(a), 0, r * math.sin(a)), (0, 1, 0), (0.5, 0.5), (1, 1, 1, alpha))
    for j in range(segments):
        m.tri(centre, 1 + (j + 1) % segments, 1 + j)
    for k in range(rings - 1):
        for j in range(segments):
            a = 1 + k * segments + j
            b = 1 + k * segments + (j + 1) % segments
            m.quad(a, b, b + segments, a + segments)
    return m


MESHES = {
    "cube": lambda: box(),
    # The gum: a box cut into 48 slices along z, its long axis.
    "gum": lambda: box(cells=(1, 1, 32)),
    "sphere": lambda: sphere(slices=14, stacks=8),
    "cylinder": lambda: cylinder(),
    "tooth": molar,
    "tube": tube,
    "tube_cap": tube_cap,
    "saw": saw,
    "hole_rim": rim,
    "refill": droplet,
    "finish_arch": arch,
    "shadow": shadow,
}

# The meshes drawn many times their size (the gum stretched along the track,
# the arch across it), where a step of 1/254 would be pixels, keep 16-bit
# positions.
DRAWN_LARGE = {"gum", "finish_arch"}

# ---------------------------------------------------------------- glTF


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def orient(m):
    """Every triangle wound so that its corners turn counter-clockwise about
    its outward side (the side its normals show): the renderer skips the
    triangles that face away."""
    for t in range(0, len(m.idx), 3):
        a, b, c = m.idx[t : t + 3]
        face = cross(sub(m.pos[b], m.pos[a]), sub(m.pos[c], m.pos[a]))
        n = [m.nrm[a][k] + m.nrm[b][k] + m.nrm[c][k] for k in range(3)]
        if sum(face[k] * n[k] for k in range(3)) < 0:
            m.idx[t + 1], m.idx[t + 2] = c, b


def weld(m, key):
    """One vertex where several share a place (`key`: the position as written
    to the file), a colour and, by the triangles about them, a normal: the
    reader makes the normals from the triangles, so it makes the same ones
    for the merged vertex. Triangles left without area (a sphere's poles)
    go, and so do vertices no triangle uses (the arch's squares have their
    own corners)."""
    acc = [[0.0, 0.0, 0.0] for _ in m.pos]
    for t in range(0, len(m.idx), 3):
        a, b, c = m.idx[t : t + 3]
        n = cross(sub(m.pos[b], m.pos[a]), sub(m.pos[c], m.pos[a]))
        for i in (a, b, c):
            for k in range(3):
                acc[i][k] += n[k]
    normals = [norm(v) for v in acc]
    first, merged = {}, []
    for i in range(len(m.pos)):
        same = first.setdefault((key[i], m.col[i], m.uv[i] if m.textured else None), [])
        for j in same:
            if sum(normals[i][k] * normals[j][k] for k in range(3)) > 0.99999:
                merged.append(j)
                break
        else:
            same.append(i)
            merged.append(i)
    idx = []
    for t in range(0, len(m.idx), 3):
        a, b, c = (merged[i] for i in m.idx[t : t + 3])
        if cross(sub(key[b], key[a]), sub(key[c], key[a])) != (0, 0, 0):
            idx += [a, b, c]
    m.idx = idx


def strip(idx):
    """The triangles as one strip (glTF's mode 5), a third of the indices of
    a list: each triangle after the first takes one more index, every other
    one read turned (a, c, b) so that all wind alike. Runs are joined by
    repeating the last index of one and the first of the next: triangles
    without area, which the reader leaves out. Greedy: of the triangles with
    the fewest free neighbours, the run that covers most, followed along
    shared edges as far as it goes."""
    tris = [tuple(idx[t : t + 3]) for t in range(0, len(idx), 3)]
    by_edge = {}
    for n, (a, b, c) in enumerate(tris):
        for e in ((a, b), (b, c), (c, a)):
            by_edge.setdefault(e, []).append(n)
    used = [False] * len(tris)

    def third(n, a, b):
        x, y, z = tris[n]
        for p, q, r in ((x, y, z), (y, z, x), (z, x, y)):
            if (p, q) == (a, b):
                return r

    def run(start, turn, odd):
        x, y, z = [tris[start][(turn + k) % 3] for k in range(3)]
        # At an odd place the first triangle is read (a, c, b).
        s = [x, z, y] if odd else [x, y, z]
        taken = [start]
        while True:
            # The next triangle is (a, b, w) at an even place, (a, w, b) at
            # an odd one: it holds the edge a to b, or b to a.
            a, b = s[-2], s[-1]
            edge = (a, b) if (len(s) + odd) % 2 == 0 else (b, a)
            following = [n for n in by_edge.get(edge, []) if not used[n] and n not in taken]
            if not following:
                return s, taken, odd
            taken.append(following[0])
            s.append(third(following[0], *edge))

    def free_neighbours(n):
        a, b, c = tris[n]
        return sum(1 for p, q in ((a, b), (b, c), (c, a)) for k in by_edge.get((q, p), []) if not used[k])

    out = []
    while not all(used):
        left = sorted((free_neighbours(n), n) for n in range(len(tris)) if not used[n])
        s, taken, odd = max((run(n, turn, odd) for _, n in left[:8] for turn in range(3) for odd in (0, 1)),
                            key=lambda r: len(r[1]))
        for n in taken:
            used[n] = True
        if out:
            out += [out[-1], s[0]]
        # The run's first triangle at a place of its parity.
        if len(out) % 2 != odd:
            out.append(s[0])
        out += s
    return out


def in_first_use(m, seq):
    """Numbers the vertices in the order the strip first uses them: the
    indices then mostly count up by small steps, which compresses better.
    Returns the strip in the new numbers; unused vertices are left out."""
    order, new = [], {}
    for i in seq:
        if i not in new:
            new[i] = len(order)
            order.append(i)
    for attr in ("pos", "nrm", "uv", "col"):
        values = getattr(m, attr)
        setattr(m, attr, [values[i] for i in order])
    return [new[i] for i in seq]


def encode(name, m):
    """The .gltf text and the .bin bytes of one mesh."""
    orient(m)
    # Positions as fractions of the mesh's extent from its centre (the
    # node's scale and translation turn them back): 16-bit for the meshes
    # drawn large (a step of 1/65534 of their size), bytes for the rest (a
    # step of 1/254: under a third of a pixel on the tube, normals within 3
    # degrees of the float ones), half the bytes again.
    top = 32767 if name in DRAWN_LARGE else 127
    used = sorted(set(m.idx))
    lo = [min(m.pos[i][k] for i in used) for k in range(3)]
    hi = [max(m.pos[i][k] for i in used) for k in range(3)]
    centre = [f32((lo[k] + hi[k]) / 2) for k in range(3)]
    extent = [f32(max((hi[k] - lo[k]) / 2, 1e-6)) for k in range(3)]

    def quantise(p):
        return tuple(max(-top, min(top, int(round((p[k] - centre[k]) / extent[k] * top)))) for k in range(3))

    weld(m, [quantise(p) for p in m.pos])
    indices = in_first_use(m, strip(m.idx))
    if len(m.pos) > 65535:
        raise ValueError(f"{name}: {len(m.pos)} vertices, more than 16-bit indices reach")
    # UVs only where a material reads them, colours only where one is not
    # white: the rest would be bytes to download for nothing.
    # No normals: the reader makes them from the triangles as this script
    # does, and every edge meant to be sharp has its own vertices on each
    # side, so they come out the same; a fifth less to download.
    streams = [("POSITION", "VEC3", [quantise(p) for p in m.pos])]
    if m.textured:
        streams.append(("TEXCOORD_0", "VEC2", m.uv))
    if any(c != WHITE for c in m.col):
        streams.append(("COLOR_0", "VEC4", m.col))
    blob = bytearray()
    views, accessors, attributes = [], [], {}
    for attr, kind, values in streams:
        offset = len(blob)
        # Colours as bytes and normals as signed bytes (normalised, padded to
        # four bytes a vertex): a quarter of the floats' size.
        colour, normal = attr == "COLOR_0", attr == "NORMAL"
        for v in values:
            if colour:
                blob += bytes(max(0, min(255, int(round(c * 255)))) for c in v)
            elif normal:
                blob += struct.pack("<4b", *[max(-127, min(127, int(round(c * 127)))) for c in v], 0)
            elif attr == "POSITION":
                blob += struct.pack("<4h" if top > 127 else "<4b", *v, 0)
            else:
                blob += struct.pack("<%df" % len(v), *v)
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(blob) - offset, "target": 34962}
        if normal:
            view["byteStride"] = 4
        if attr == "POSITION":
            view["byteStride"] = 8 if top > 127 else 4
        views.append(view)
        position = 5122 if top > 127 else 5120
        component = 5121 if colour else 5120 if normal else position if attr == "POSITION" else 5126
        accessor = {"bufferView": len(views) - 1, "componentType": component, "count": len(values), "type": kind}
        if component != 5126:
            accessor["normalized"] = True
        if attr == "POSITION":
            # The integers as stored: glTF's bounds are not normalised.
            accessor["min"] = [min(p[k] for p in values) for k in range(3)]
            accessor["max"] = [max(p[k] for p in values) for k in range(3)]
        accessors.append(accessor)
        attributes[attr] = len(accessors) - 1
    offset = len(blob)
    # Bytes where the vertices are few enough.
    small = len(m.pos) <= 256
    blob += struct.pack("<%d%s" % (len(indices), "B" if small else "H"), *indices)
    views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob) - offset, "target": 34963})
    accessors.append({"bufferView": len(views) - 1, "componentType": 5121 if small else 5123, "count": len(indices),
                      "type": "SCALAR"})
    while len(blob) % 4:
        blob.append(0)
    doc = {
        "asset": {"version": "2.0", "generator": "tools/make_meshes.py"},
        "extensionsUsed": ["KHR_mesh_quantization"],
        "extensionsRequired": ["KHR_mesh_quantization"],
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": name, "mesh": 0, "translation": centre, "scale": extent}],
        "meshes": [{"name": name, "primitives": [{"attributes": attributes, "indices": len(accessors) - 1, "mode": 5}]}],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"uri": name + ".bin", "byteLength": len(blob)}],
    }
    return json.dumps(doc, indent=1) + "\n", bytes(blob)


def outputs(counts=None):
    files = {}
    for name, make in MESHES.items():
        m = make()
        text, blob = encode(name, m)
        files[name + ".gltf"] = text.encode()
        files[name + ".bin"] = blob
        if counts is not None:
            counts[name] = (len(m.pos), len(m.idx) // 3)
    return files


def main(argv):
    args = argv[1:]
    if args not in ([], ["--check"], ["--sizes"]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    counts = {}
    files = outputs(counts)
    if args == ["--sizes"]:
        for name, (vertices, triangles) in counts.items():
            size = len(files[name + ".gltf"]) + len(files[name + ".bin"])
            print(f"{name}: {vertices} vertices, {triangles} triangles, {size} bytes")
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
