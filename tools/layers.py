#!/usr/bin/env python3
"""The layers of the tree, read off its real #include lines.

    tools/layers.py --check                 every include follows the layers
    tools/layers.py --write docs/architecture.md
                                            draws the picture of the folders
                                            and what each includes into the
                                            page, between its markers
    tools/layers.py --check-doc docs/architecture.md
                                            the page's picture is current

Exit status 0 when all holds; 1 with one line per broken rule (file and line)
or when the page's picture is not what the tree draws.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Each folder with what it may include besides itself. The game (framework
# and game proper) reaches the engine only through platform/; the engine
# knows no game folder and no backend; a backend knows no other host, only
# the renderer the window and the page share.
GAME = ["composition", "services", "persistence", "flow", "gameplay", "samples"]
ALLOWED = {
    "platform": set(),
    "composition": {"platform"},
    "services": {"platform", "composition"},
    "persistence": {"platform", "composition", "services"},
    "flow": {"platform", "composition", "services", "persistence"},
    "gameplay": {"platform", "composition", "services", "persistence", "flow"},
    "samples": {"platform", "composition", "services", "persistence", "flow", "gameplay"},
    "engine": {"platform"},
    "backends/headless": {"platform", "engine"},
    "backends/template": {"platform", "engine"},
    "backends/render": {"platform", "engine"},
    "backends/openal": {"platform", "engine"},
    "backends/desktop": {"platform", "engine", "backends/render"},
    "backends/web": {"platform", "engine", "backends/render"},
    "app": None,  # the entry points put everything together
}
# Folders that are checked by the tests they hold, not by these rules.
OUTSIDE = ["tests", "bench", "fuzz", "tools"]
SOURCE = re.compile(r"\.(h|hpp|cpp|cc|mm)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
BEGIN = "<!-- layers: drawn by tools/layers.py -->"
END = "<!-- end of layers -->"


def folder_of(path):
    """The layer folder of a path relative to the root, or None."""
    parts = path.split("/")
    if parts[0] == "backends" and len(parts) > 2:
        return "backends/" + parts[1]
    if parts[0] in ALLOWED and len(parts) > 1:
        return parts[0]
    return None


def sources():
    for top in sorted(ALLOWED):
        base = os.path.join(ROOT, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if d not in ("node_modules", "closure", "compat"))
            for name in sorted(filenames):
                if SOURCE.search(name):
                    yield os.path.relpath(os.path.join(dirpath, name), ROOT)


def includes():
    """(file, line number, folder of the file, included path, its folder)."""
    for path in sources():
        here = folder_of(path)
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                # A name beside the file (the persistence folder's own
                # sub-folders, a test's helper) is the file's own folder.
                if not os.path.exists(os.path.join(ROOT, target)):
                    target = os.path.relpath(os.path.join(os.path.dirname(path), target), ROOT)
                yield path, number, here, target, folder_of(target)


def broken():
    out = []
    for path, number, here, target, there in includes():
        if here is None or there is None or there == here:
            continue
        allowed = ALLOWED.get(here)
        if allowed is None:
            continue
        if there not in allowed:
            why = ("game code reaches the engine only through platform/" if here in GAME and
                   (there == "engine" or there.startswith("backends/")) else
                   f"{here}/ may include only {', '.join(sorted(allowed)) or 'the standard library'}")
            out.append(f"{path}:{number}: includes \"{target}\" ({there}/): {why}")
    return out


def edges():
    counts = {}
    for _, _, here, _, there in includes():
        if here and there and here != there:
            counts[(here, there)] = counts.get((here, there), 0) + 1
    return counts


def node(name):
    return name.replace("/", "_")


def picture():
    counts = edges()
    groups = [
        ("entry points", ["app"]),
        ("hosts and renderer", sorted(f for f in ALLOWED if f.startswith("backends/"))),
        ("game proper and framework", list(reversed(GAME))),
        ("engine", ["engine"]),
        ("interfaces", ["platform"]),
    ]
    lines = [BEGIN, "", "```mermaid", "flowchart TD"]
    for title, members in groups:
        lines.append(f'  subgraph layer_{node(title.split()[0])}["{title}"]')
        for m in members:
            lines.append(f'    {node(m)}["{m}/"]')
        lines.append("  end")
    for (a, b) in sorted(counts):
        lines.append(f"  {node(a)} --> {node(b)}")
    # Folders, not counts of lines: the picture changes when a layer starts or
    # stops reaching another, not with every include.
    lines += ["```", "", "| folder | includes headers of |", "|---|---|"]
    for a in sorted({a for a, _ in counts}):
        outs = ", ".join(f"`{b}/`" for (x, b) in sorted(counts) if x == a)
        lines.append(f"| `{a}/` | {outs} |")
    lines += ["", END]
    return "\n".join(lines)


def replace_block(text, block):
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < 0:
        return None
    return text[:start] + block + text[end + len(END):]


def main(argv):
    if len(argv) == 2 and argv[1] == "--check":
        problems = broken()
        for p in problems:
            print(p, file=sys.stderr)
        return 1 if problems else 0
    if len(argv) == 3 and argv[1] in ("--write", "--check-doc"):
        page = argv[2]
        with open(page, encoding="utf-8") as f:
            text = f.read()
        new = replace_block(text, picture())
        if new is None:
            print(f"{page}: no {BEGIN} ... {END} block", file=sys.stderr)
            return 1
        if argv[1] == "--write":
            with open(page, "w", encoding="utf-8") as f:
                f.write(new)
            return 0
        if new != text:
            print(f"{page}: the picture of the layers is not the tree's; run tools/layers.py --write {page}",
                  file=sys.stderr)
            return 1
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
