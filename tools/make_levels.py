#!/usr/bin/env python3
"""Builds the level scenes of content/ from the level files in tools/levels/.

A level file says what a designer decides (the jaw's lanes, the rows of
teeth, holes, saws and refills, the tube's speed and drain) in a few dozen
lines; this script turns it into the scene file the game loads, placing the
content's prefabs, and writes the build list. The scenes it writes are
committed: the game never runs this script.

    tools/make_levels.py            write content/scenes/level_*.json and build.json
    tools/make_levels.py --check    exit 1, naming the files, if they differ from
                                    what would be written (the test runs this)

The format is described in docs/content.md ("Level files").
"""
import json
import math
import os
import re
import stat
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "tools", "levels")
CONTENT = os.path.join(ROOT, "content")

# What a cell of a row places. Refills float over a tooth of the row.
CELLS = {
    ".": ("healthy", None),
    "d": ("dirty", None),
    "o": ("bad", None),
    "s": ("saw", None),
    "r": ("healthy", "refill"),
    "R": ("dirty", "refill"),
}
PREFABS = {
    "healthy": "prefabs/tooth_healthy.json",
    "dirty": "prefabs/tooth_dirty.json",
    "bad": "prefabs/tooth_bad.json",
    "saw": "prefabs/saw.json",
    "refill": "prefabs/pickup.json",
    "tube": "prefabs/tube.json",
    "finish": "prefabs/finish.json",
    "shadow": "prefabs/shadow.json",
    "ui": "prefabs/ui/level_ui.json",
}
TOOTH_Y = 0.5
SAW_Y = 0.9
REFILL_Y = 2
TUBE_Y = 2
# Half the width of a tooth (the prefab's scale): the band reaches this far
# past the outer lanes, and the gum a little further.
TOOTH_HALF_WIDTH = 0.9
GUM_MARGIN = 0.9
# Ground behind the tube's start (under the play view's lower edge) and past
# the finish line (the tube rolls on after it, under the finish view).
GUM_BEFORE = 14
GUM_AFTER = 80
FINISH_GAP = 4.5  # from the last row to the finish line
FINISH_WIDTH = 8.4  # the finish prefab's banner, scaled to the jaw
# The camera rig the tube prefab carries is framed for a steering band this
# wide (three lanes); its views' offsets (prefabs/camera_rig.json) are scaled
# for wider ones, with a little more room than in proportion.
JAW_BAND = 3.3
RIG_STEP_BACK = 1.1
RIG_VIEWS = {"Play View": (0, 7.5, -7.5), "Finish View": (0, 12, -13)}
# How strongly each level's world bends away from the tube (the Power of the
# tube prefab's Bend components), in play order unless a level gives its
# own: gentle while the levels teach, stronger as they test, so less of the
# track ahead shows.
BENDS = [0.005, 0.0053, 0.0055, 0.0057, 0.0059, 0.0061, 0.0063, 0.0065, 0.0067, 0.0069, 0.0071, 0.0073]
# Colour sets of assets/colors/, one per level in play order unless a level
# names its own.
PALETTES = ["rose", "mint", "sunset", "lavender", "sky", "peach", "lime", "candy", "berry", "lagoon", "grape", "dusk"]

# Keys of a level file and their defaults.
DEFAULTS = {
    "name": None,
    "teaches": "",
    "lanes": "3",
    "spacing": "2.4",
    "rows": "2.5",
    "first": "5",
    "speed": "8",
    "drain": "-8",
    "colors": "",
    "bend": "",
    "sky": "",
    "hole": "",
    "saw": "",
    "music": "",
}
# The tube prefab's drain-rate factors for the second after a hole and a saw,
# unless a level gives its own.
HOLE_DAMAGE = 3
SAW_DAMAGE = 4
# The music of each level in play order unless a level names its own: the
# two tracks take turns.
MUSIC = ["music", "music_b"]
# The screen overlay's card for each element, shown in the first level (in
# play order) that has one: the cell kinds that make it.
INTRODUCED = {"holes": ("bad",), "saws": ("saw",), "refills": ("refill",)}


# What a level may ask for: generous for long levels, never what the game
# cannot load or play. Ranges of the numbers, inclusive.
RANGES = {
    "spacing": (1, 6),      # between lanes
    "rows": (0.5, 20),      # between rows
    "first": (0, 100),      # the first row from the tube's start
    "speed": (1, 40),       # the tube's forward speed
}
# Rows of a level, after blocks and repeats, and what they place (teeth,
# saws, refills): far below the game's cap on the objects of a scene.
MOST_ROWS = 5000
MOST_OBJECTS = 20000
# A level file is a few hundred lines; anything near this is no level file.
MOST_BYTES = 4 << 20


class LevelError(Exception):
    pass


def read_text(path, name):
    """The file's text; a FIFO, a device or a folder is refused unread, as is
    one past MOST_BYTES."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    except OSError as e:
        raise LevelError(f"{name}: cannot open: {e.strerror}")
    try:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            raise LevelError(f"{name}: not a regular file")
        data = os.read(fd, MOST_BYTES + 1)
        while len(data) <= MOST_BYTES:
            more = os.read(fd, MOST_BYTES + 1 - len(data))
            if not more:
                break
            data += more
    finally:
        os.close(fd)
    if len(data) > MOST_BYTES:
        raise LevelError(f"{name}: larger than {MOST_BYTES >> 20} MiB")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError as e:
        line = data[:e.start].count(b"\n") + 1
        raise LevelError(f"{name}:{line}: not UTF-8 text")


def lane_names(count):
    """Names of the lanes, left to right: L C R for three."""
    if count % 2:
        half = count // 2
        return ["L" * (half - i) for i in range(half)] + ["C"] + ["R" * (i + 1) for i in range(half)]
    half = count // 2
    return ["L" * (half - i) for i in range(half)] + ["R" * (i + 1) for i in range(half)]


def read_level(path):
    """Parses and expands a level file into its settings and rows of cells."""
    settings = dict(DEFAULTS)
    at = {}  # setting -> where it was given
    blocks = {}
    rows = []
    name = os.path.relpath(path, ROOT)
    target = None
    lines = read_text(path, name).split("\n")
    for number, raw in enumerate(lines, 1):
        where = f"{name}:{number}"
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        key = words[0]
        if target is None and key in settings:
            value = line[len(key):].strip()
            if not value:
                raise LevelError(f"{where}: {key} needs a value")
            settings[key] = value
            at[key] = where
        elif key == "block":
            if len(words) != 2 or words[1] in blocks:
                raise LevelError(f"{where}: expected 'block NAME' with a new name")
            blocks[words[1]] = target = []
        elif key == "end":
            if target is None or target is rows:
                raise LevelError(f"{where}: 'end' outside a block")
            target = None
        elif key == "track":
            target = rows
        elif target is None:
            raise LevelError(f"{where}: unknown setting \"{key}\"")
        else:
            repeat = 1
            if words[-1].startswith("*"):
                if not re.fullmatch(r"\*[1-9]\d{0,5}", words[-1]):
                    raise LevelError(f"{where}: bad repeat \"{words[-1]}\" (*1 to *{MOST_ROWS})")
                repeat = int(words[-1][1:])
                words = words[:-1]
            if len(words) == 2 and words[0] == "use":
                if words[1] not in blocks:
                    raise LevelError(f"{where}: no block \"{words[1]}\" defined above")
                added = blocks[words[1]]
            elif len(words) == 1:
                added = [(words[0], where)]
            else:
                raise LevelError(f"{where}: expected a row of cells, 'use BLOCK', with an optional *N")
            # Counted before it is made: repeats of blocks of repeats multiply.
            if len(target) + len(added) * repeat > MOST_ROWS:
                raise LevelError(f"{where}: more than {MOST_ROWS} rows")
            target.extend(added * repeat)
    if not settings["name"]:
        raise LevelError(f"{name}: no name")
    numbers = {}
    for k in ("spacing", "rows", "first", "speed", "drain") + (("bend",) if settings["bend"] else ()):
        where = at.get(k, name)
        try:
            numbers[k] = float(settings[k])
        except ValueError:
            raise LevelError(f"{where}: {k} \"{settings[k]}\" is not a number")
        if not math.isfinite(numbers[k]):
            raise LevelError(f"{where}: {k} must be a finite number, not {settings[k]}")
        if k in RANGES and not RANGES[k][0] <= numbers[k] <= RANGES[k][1]:
            low, high = RANGES[k]
            raise LevelError(f"{where}: {k} {settings[k]} is out of range ({low} to {high})")
    for k, default in (("hole", HOLE_DAMAGE), ("saw", SAW_DAMAGE)):
        where = at.get(k, name)
        try:
            numbers[k] = float(settings[k]) if settings[k] else float(default)
        except ValueError:
            raise LevelError(f"{where}: {k} \"{settings[k]}\" is not a number")
        if not 1 <= numbers[k] <= 10:
            raise LevelError(f"{where}: {k} {settings[k]} is out of range (1 to 10)")
    music = settings["music"]
    if music and not (re.fullmatch(r"[a-z0-9_]+", music) and os.path.isfile(os.path.join(CONTENT, "sounds", music + ".json"))):
        raise LevelError(f"{at.get('music', name)}: music \"{music}\" is no sound of content/sounds/")
    if not re.fullmatch(r"[1-7]", settings["lanes"]):
        raise LevelError(f"{at.get('lanes', name)}: lanes must be 1 to 7")
    lanes = int(settings["lanes"])
    if not rows:
        raise LevelError(f"{name}: no track rows")
    for cells, where in rows:
        if len(cells) != lanes:
            raise LevelError(f"{where}: \"{cells}\" has {len(cells)} cells for {lanes} lanes")
        for c in cells:
            if c not in CELLS:
                raise LevelError(f"{where}: unknown cell \"{c}\" (known: {' '.join(CELLS)})")
    placed = sum(len(cells) + cells.count("r") + cells.count("R") for cells, _ in rows)
    if placed > MOST_OBJECTS:
        raise LevelError(f"{name}: {placed} teeth, saws and refills, more than {MOST_OBJECTS}")
    # A level is won by cleaning; one with nothing to clean "wins" with nothing done.
    if not any(c in "dR" for cells, _ in rows for c in cells):
        raise LevelError(f"{name}: nothing to clean (no dirty tooth, d or R)")
    settings.update(numbers)
    settings["lanes"] = lanes
    return settings, [cells for cells, _ in rows]


def num(x):
    """A coordinate as the scenes write it: integers without a point."""
    x = round(x, 4)
    return int(x) if x == int(x) else x


def layout(settings, rows):
    """Everything the scene places, and the figures the docs show."""
    lanes, spacing = settings["lanes"], settings["spacing"]
    names = lane_names(lanes)
    xs = [(i - (lanes - 1) / 2) * spacing for i in range(lanes)]
    teeth, refills = [], []
    counts = {"healthy": 0, "dirty": 0, "bad": 0, "saw": 0, "refill": 0}
    for r, cells in enumerate(rows):
        z = settings["first"] + r * settings["rows"]
        for lane, c in enumerate(cells):
            kind, extra = CELLS[c]
            counts[kind] += 1
            label = ("Saw " if kind == "saw" else "Tooth ") + names[lane] + str(r)
            y = SAW_Y if kind == "saw" else TOOTH_Y
            teeth.append({"prefab": PREFABS[kind], "name": label, "position": [num(xs[lane]), y, num(z)]})
            if kind == "saw":
                # Its shadow on the gum: a saw spins, so the shadow cannot be
                # a child of it.
                teeth.append({"prefab": PREFABS["shadow"], "name": "Shadow " + names[lane] + str(r),
                              "position": [num(xs[lane]), 0.03, num(z)]})
            if extra == "refill":
                counts["refill"] += 1
                refills.append([num(xs[lane]), REFILL_Y, num(z)])
    last = settings["first"] + (len(rows) - 1) * settings["rows"]
    finish = last + FINISH_GAP
    edge = xs[-1] + TOOTH_HALF_WIDTH
    return {
        "xs": xs,
        "teeth": teeth,
        "refills": refills,
        "counts": counts,
        "finish": finish,
        "band": edge,
        "gum": (-GUM_BEFORE, finish + GUM_AFTER, 2 * (edge + GUM_MARGIN)),
    }


def bend_components():
    """The bend components of the tube prefab: (child of its Bend object, kind)."""
    with open(os.path.join(CONTENT, PREFABS["tube"]), encoding="utf-8") as f:
        tube = json.load(f)["root"]
    found = []
    for child in tube.get("children", []):
        if child.get("name") == "Bend":
            for part in child.get("children", []):
                for c in part.get("components", []):
                    if c.get("type") in ("RoundMesh", "RoundMeshV2"):
                        found.append((part["name"], c["type"]))
    return found


def look(settings, number):
    """The level's colour set (a name of assets/colors/) and bend."""
    colors = settings["colors"] or PALETTES[(number - 1) % len(PALETTES)]
    bend = settings["bend"] if settings["bend"] != "" else BENDS[min(number, len(BENDS)) - 1]
    return colors, bend


def scene(settings, rows, number, introduces=()):
    """The scene file's objects for a level (number: its place in play order;
    introduces: the elements whose card it shows, of INTRODUCED)."""
    lay = layout(settings, rows)
    band = lay["band"]
    gum0, gum1, gum_width = lay["gum"]
    colors, bend = look(settings, number)
    tube_override = {
        "PasteAnimation": {"speed": num(settings["speed"]), "value": num(settings["drain"])},
        "SwipeController": {"_minX": num(-band), "_maxX": num(band)},
    }
    if (settings["hole"], settings["saw"]) != (HOLE_DAMAGE, SAW_DAMAGE):
        tube_override["TeethHoleReaction"] = {"holeDamage": num(settings["hole"]), "sawDamage": num(settings["saw"])}
    ui_override = {"SoundBoard": {"music": settings["music"] or MUSIC[(number - 1) % len(MUSIC)]}}
    if introduces:
        ui_override["HazardCard"] = {kind: True for kind in introduces}
    # A wider jaw: both views stand back, so that the tube on an outer lane
    # stays wholly in the picture (the rig pins the camera over the centre).
    widen = band / JAW_BAND * RIG_STEP_BACK
    if band > JAW_BAND:
        for view, offset in RIG_VIEWS.items():
            tube_override[f"Camera Rig/{view}:VirtualCamera"] = {"followOffset": [num(v * widen) for v in offset]}
    if settings["sky"]:
        tube_override["Camera Rig/Main Camera:Camera"] = {"backgroundColor": settings["sky"]}
    for child, kind in bend_components():
        tube_override[f"Bend/{child}:{kind}"] = {"Power": num(bend)}
    finish_scale = max(1.0, gum_width / FINISH_WIDTH)
    return [
        {
            "name": "System",
            "components": [
                {"type": "MonoDI"},
                {"type": "WaitSystem"},
                {"type": "AnalyticsHandler"},
                {"type": "MoneySystem"},
                {"type": "SceneProgression"},
                {
                    "type": "LevelController",
                    "toothPaste": "Tube/Nozzle/PasteStream",
                    "finishParticles": ["Finish/ConfettiLeft", "Finish/ConfettiRight"],
                    "allObjectsColor": f"assets/colors/{colors}.json",
                },
                {
                    "type": "AllColors",
                    "_rendererPaste": "assets/materials/paste.json",
                    "_rendererGum": "Gum",
                    "_rendererHealthyTooth": "assets/materials/tooth_healthy.json",
                    "_rendererMediumTooth": "assets/materials/tooth_dirty.json",
                    "_rendererSaw": "assets/materials/saw_metal.json",
                    "_paste": "assets/materials/tube_cap.json",
                    "_levelController": "System",
                },
            ],
        },
        {
            "prefab": PREFABS["tube"],
            "name": "Tube",
            "position": [0, TUBE_Y, 0],
            "override": tube_override,
        },
        {
            "name": "Gum",
            "position": [0, -0.25, num((gum0 + gum1) / 2)],
            "scale": [num(gum_width), 0.5, num(gum1 - gum0)],
            "components": [{"type": "MeshRenderer", "mesh": "meshes/gum.gltf", "material": "assets/materials/gum.json"}],
        },
        # The jaw is laid out from its rows when the scene loads (JawRows):
        # the same prefabs, places and names as objects written out, in a
        # fraction of the bytes the browser downloads.
        {
            "name": "Jaw",
            "components": [
                {
                    "type": "JawRows",
                    "rows": rows,
                    "lanes": [num(x) for x in lay["xs"]],
                    "first": num(settings["first"]),
                    "step": num(settings["rows"]),
                    "pickups": "Pickups",
                }
            ],
        },
        {"name": "Pickups"},
        dict(
            {"prefab": PREFABS["finish"], "name": "Finish", "position": [0, 1.5, num(lay["finish"])]},
            **({"scale": [num(finish_scale), 1, 1]} if finish_scale > 1 else {}),
        ),
        {"prefab": PREFABS["ui"], "name": "Canvas", "override": ui_override},
    ]


def dump(value, indent=0, key=None):
    """JSON as the content is written: small objects on one line, lists of
    objects one per line, and a component always on one line."""
    flat = json.dumps(value, separators=(", ", ": "))
    pad = "  " * indent
    if len(flat) + len(pad) <= 120 or not isinstance(value, (dict, list)):
        return flat
    inner = "  " * (indent + 1)
    if isinstance(value, list):
        if key == "components":
            return "[\n" + ",\n".join(inner + json.dumps(v, separators=(", ", ": ")) for v in value) + "\n" + pad + "]"
        return "[\n" + ",\n".join(inner + dump(v, indent + 1) for v in value) + "\n" + pad + "]"
    return (
        "{\n"
        + ",\n".join(inner + json.dumps(k) + ": " + dump(v, indent + 1, k) for k, v in value.items())
        + "\n"
        + pad
        + "}"
    )


def level_files(folder=LEVELS):
    """The level files in play order; two files of one level number (level_1
    and level_01) are refused, as is one that leads out of the folder."""
    files = sorted(f for f in os.listdir(folder) if re.fullmatch(r"level_\d+\.txt", f))
    real = os.path.realpath(folder)
    numbers = {}
    for f in files:
        where = os.path.relpath(os.path.join(folder, f), ROOT)
        if not os.path.realpath(os.path.join(folder, f)).startswith(real + os.sep):
            raise LevelError(f"{where}: a symlink out of {os.path.relpath(folder, ROOT)}/")
        n = int(f[len("level_"):-len(".txt")])
        if n in numbers:
            raise LevelError(f"{where}: level {n} again (as {numbers[n]}); one file a level")
        numbers[n] = f
    return files


def outputs(folder=LEVELS):
    """Every file this script writes, by path relative to the content folder."""
    files = {}
    entries = [{"name": "Boot", "path": "scenes/boot.json"}]
    seen = set()
    for number, f in enumerate(level_files(folder), 1):
        settings, rows = read_level(os.path.join(folder, f))
        counts = layout(settings, rows)["counts"]
        introduces = [k for k, cells in INTRODUCED.items() if k not in seen and any(counts[c] for c in cells)]
        seen.update(introduces)
        path = "scenes/level_%d.json" % int(f[len("level_"):-len(".txt")])
        files[path] = dump({"objects": scene(settings, rows, number, introduces)}) + "\n"
        entries.append({"name": settings["name"], "path": path})
    if len(entries) == 1:
        raise LevelError(f"{os.path.relpath(folder, ROOT)}: no level files (level_N.txt): the game needs a level")
    with open(os.path.join(CONTENT, "build.json"), encoding="utf-8") as f:
        build = json.load(f)
    build["scenes"] = entries
    files["build.json"] = dump(build) + "\n"
    return files


def printable(text):
    """Control characters from a file, escaped: an error line is one line."""
    return re.sub(r"[\x00-\x1f\x7f]", lambda m: "\\x%02x" % ord(m.group()), text)


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        files = outputs()
    except (LevelError, OSError, ValueError) as e:
        print(f"make_levels: {printable(str(e))}", file=sys.stderr)
        return 1
    stale = []
    for path, text in files.items():
        full = os.path.join(CONTENT, path)
        old = None
        if os.path.exists(full):
            with open(full, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        stale.append(path)
        if not check:
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
    # Level scenes no level file makes any more.
    made = set(files)
    for f in sorted(os.listdir(os.path.join(CONTENT, "scenes"))):
        path = "scenes/" + f
        if re.fullmatch(r"level_\d+\.json", f) and path not in made:
            stale.append(path + " (no level file makes it)")
            if not check:
                os.remove(os.path.join(CONTENT, path))
    if check and stale:
        print("make_levels: out of date, run tools/make_levels.py: " + ", ".join("content/" + s for s in stale),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
