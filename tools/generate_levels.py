#!/usr/bin/env python3
"""Writes the level files tools/levels/level_03.txt and on from a difficulty model.

Levels 1 and 2 are written by hand (they teach steering and holes); every
level after them is drawn here from one number, its difficulty, and written as
an ordinary level file (docs/content.md, "Level files") that a designer can
read and edit: once written, a file is the level, and tools/make_levels.py
makes its scene from it like any other. Running this again overwrites the
files it writes, so edit them by hand only for good, or change the model.

    tools/generate_levels.py            write the level files
    tools/generate_levels.py --check    exit 1 if a file differs from what would be written
    tools/generate_levels.py --calibrate RUNNER
                                        draw VARIANTS tracks a level, play each with the bot
                                        (seeds apart from the documented ones) and print the
                                        CHOSEN table: the track nearest the target curve

The model (docs/levels.md states it with the curve it aims at):

- A safe line runs through the whole track: one lane per row, moving at most
  one lane at a time and never two rows running, so a finger can always
  follow it. Refills and most dirty teeth lie on it; holes and saws never.
- The difficulty d (0 easiest, 1 the hardest level) sets the tube's speed
  and drain, the share of rows with hazards, how many lanes a hazard row
  closes, how often the line moves, the refills beyond what the paste needs
  (fewer as d grows) and how many of them sit beside a hazard.
- Each level lasts 30 to 60 s at the tube's speed, longer as the set goes on.
- The difficulty rises over the set and falls back after each hard level,
  so a hard level is followed by an easier one; the last is the hardest.

Every level's draw comes from its own seeded generator, so the files repeat;
CHOSEN names, per level, which of its draws was kept (--calibrate measures
them against the curve; a level it does not name keeps draw 0).
"""
import concurrent.futures
import math
import os
import random
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "tools", "levels")

FIRST = 3   # levels 1 and 2 are written by hand
KNOBS = 0.55
LAST = 30
ROW_STEP = 2.5  # the level files' default distance between rows
# The paste of a full tube (the game's lose threshold), what one refill gives
# (four times its amount of 50 a second for 0.2 s), and the hit factors.
TUBE = 140
REFILL = 40
# Hit factors at the easiest and the hardest level.
HOLE_FACTOR = (3, 5)
SAW_FACTOR = (3.5, 6)
# Where each element first appears: the level that introduces it keeps its
# first ones alone on an open row, well ahead.
SAWS_FROM = 4
# The draw kept for each level (tools/generate_levels.py --calibrate).
CHOSEN = {3: 0, 4: 0, 5: 2, 6: 0, 7: 2, 8: 0, 9: 0, 10: 0, 11: 1, 12: 0, 13: 0, 14: 1, 15: 2, 16: 3, 17: 3, 18: 1, 19: 0, 20: 1, 21: 2, 22: 2, 23: 0, 24: 1, 25: 3, 26: 3, 27: 0, 28: 2, 29: 0, 30: 1}
VARIANTS = 5
# Seeds the calibration plays, kept apart from the documented 1 to 40.
CALIBRATION_SEEDS = range(1001, 1011)
PALETTES = ["sunset", "lavender", "sky", "peach", "lime", "candy", "berry", "lagoon", "grape", "dusk", "rose", "mint"]

THEMES = [
    # (first level, what the levels from there on teach)
    (3, "Refills: a longer track; the paste lasts only if the blue orbs on the way are taken."),
    (4, "Saws: a spinning saw cuts more paste than a hole; give it room."),
    (5, "Holes and saws together: read two kinds of danger at once."),
    (7, "Moving lines: the open lane shifts more often; steer ahead of it."),
    (10, "Four lanes: more room, and more to close it."),
    (14, "Refills beside danger: the paste runs short unless you take the risky orbs."),
    (18, "Five lanes: a wide jaw with narrow gaps."),
    (23, "Fast tube: less time to read each row."),
    (27, "The long runs: everything at once, over the longest tracks."),
]


def difficulty(level):
    """0 for the first generated level to 1 for the last: a rising ramp with a
    peak every third level and a rest after it."""
    base = (level - FIRST) / (LAST - FIRST)
    phase = (level - FIRST) % 3
    bump = {0: -0.06, 1: 0.0, 2: 0.1}[phase]
    if level == LAST:
        return 1.0
    # Measured, the levels just under the last one came out no easier than it:
    # they stop short of it, so the last is the hardest.
    return max(0.0, min(0.78, base * 0.9 + bump))


def plan(level):
    """The level's numbers from its difficulty."""
    d = difficulty(level)
    share = (level - FIRST) / (LAST - FIRST)
    # The knobs' scale: measured with the bot, the whole of it left a casual
    # player nothing; about half of it puts the hardest level near a third.
    k = KNOBS * d
    lanes = 3 if level < 10 else 4 if level < 18 else 5
    speed = round(8 + 2.5 * k, 1)
    drain = -round(3.5 + 1.2 * k, 1)
    seconds = 33 + 20 * share + (3 if d > 0.6 else 0)
    rows = int(seconds * speed / ROW_STEP)
    return {
        "d": d,
        "lanes": lanes,
        "speed": speed,
        "drain": drain,
        "rows": rows,
        "seconds": seconds,
        "hazard_rows": 0.25 + 0.45 * k,
        # Of a hazard row's lanes off the line, the share it closes.
        "closed": 0.35 + 0.5 * k,
        "saws": 0.0 if level < SAWS_FROM else 0.35 if level == SAWS_FROM else 0.4 + 0.2 * k,
        "holes": level != SAWS_FROM,
        # Rows between moves of the line, at least.
        "hold": max(2, round(7 - 5 * k)),
        # Refills beyond what the drain needs, and the share set beside a hazard.
        "slack": 4.5 - 2.5 * k,
        "risky": 0.0 if level < 14 else 0.1 + 0.25 * k,
        "dirty_on": 0.55,
        "dirty_off": 0.12 + 0.1 * k,
        "bend": round(0.0055 + 0.003 * k, 4),
        "hole": round(2 * (HOLE_FACTOR[0] + (HOLE_FACTOR[1] - HOLE_FACTOR[0]) * k)) / 2,
        "saw": round(2 * (SAW_FACTOR[0] + (SAW_FACTOR[1] - SAW_FACTOR[0]) * k)) / 2,
        "colors": PALETTES[(level - FIRST) % len(PALETTES)],
    }


def teaches(level):
    text = THEMES[0][1]
    for first, what in THEMES:
        if level >= first:
            text = what
    return text


def target(level):
    """The share of wins at skill 0.5 the curve aims at (docs/levels.md)."""
    share = (level - FIRST) / (LAST - FIRST)
    phase = (level - FIRST) % 3
    if level == LAST:
        return 0.33
    bump = {0: 0.05, 1: 0.0, 2: -0.08}[phase]
    return max(0.36, min(1.0, 0.97 - 0.62 * share + bump))


def track(level, p, variant=0):
    """The rows of the level, as lists of cells, with a comment per section."""
    rng = random.Random(1000 * variant + level)
    lanes, rows = p["lanes"], p["rows"]
    line = lanes // 2
    # The tube starts in the middle: the line leaves it soon, so a player who
    # does not steer meets what lies there.
    since_move = p["hold"] - 1
    grid = []
    lines = []
    for r in range(rows):
        if r > 0 and since_move >= p["hold"] and rng.random() < 0.6:
            step = rng.choice([-1, 1])
            if not 0 <= line + step < lanes:
                step = -step
            line += step
            since_move = 0
        else:
            since_move += 1
        lines.append(line)
        grid.append(["."] * lanes)

    # Refills: what the level's drain takes beyond a full tube, plus the slack,
    # spread evenly from a third of a tube's time on.
    full_rows = TUBE / (2 * -p["drain"]) * p["speed"] / ROW_STEP
    drained = rows * ROW_STEP / p["speed"] * 2 * -p["drain"]
    needed = max(0.0, drained - TUBE * 0.85) / REFILL
    count = max(2, math.ceil(needed + p["slack"]))
    start = int(full_rows * 0.35)
    spots = [start + round(i * (rows - 8 - start) / max(1, count - 1)) for i in range(count)]
    # Never on the lane (or the two lanes) a tube left in the middle runs over:
    # a player who does not steer takes no refill and runs dry.
    middle = {lanes // 2} if lanes % 2 else {lanes // 2 - 1, lanes // 2}
    refill_rows = set()
    for s in spots:
        s = min(rows - 6, max(4, s))
        while s < rows - 4 and (lines[s] in middle or s in refill_rows):
            s += 1
        refill_rows.add(s)

    # The first rows of a level that introduces saws keep them alone; the
    # first hazard rows of every level are single, so the first meeting is easy.
    quiet = 10
    for r in range(rows):
        cells = grid[r]
        on = lines[r]
        risky_refill = False
        if r in refill_rows:
            cells[on] = "r" if rng.random() < 0.6 else "R"
            risky_refill = rng.random() < p["risky"]
        hazard_row = r >= 4 and r < rows - 3 and (rng.random() < p["hazard_rows"] or risky_refill)
        # Never a hazard where the line is about to move into, or just left.
        around = {lines[max(0, r - 1)], lines[min(rows - 1, r + 1)], on}
        if hazard_row:
            off = [i for i in range(lanes) if i not in around]
            if risky_refill:
                # Beside the refill, on the lane next to the line.
                off = [i for i in off if abs(i - on) == 1] or off
            rng.shuffle(off)
            closing = 1 if r < quiet else max(1, round(len(off) * p["closed"] + rng.uniform(-0.4, 0.4)))
            for i in off[:closing]:
                saw = rng.random() < p["saws"]
                if not p["holes"]:
                    saw = True
                if p["saws"] == 0:
                    saw = False
                cells[i] = "s" if saw else "o"
        for i in range(lanes):
            if cells[i] != ".":
                continue
            chance = p["dirty_on"] if i == on else p["dirty_off"]
            if rng.random() < chance:
                cells[i] = "d"
    return grid


def write_rows(grid):
    """The rows as the file shows them: runs of one row as ROW *N."""
    out = []
    r = 0
    section = -1
    while r < len(grid):
        text = "".join(grid[r])
        n = 1
        while r + n < len(grid) and "".join(grid[r + n]) == text:
            n += 1
        if r // 20 != section:
            section = r // 20
            out.append(f"# row {r}, {r * ROW_STEP:g} units in")
        out.append(text if n == 1 else f"{text:<8} *{n}")
        r += n
    return out


def level_file(level, variant=None):
    p = plan(level)
    grid = track(level, p, CHOSEN.get(level, 0) if variant is None else variant)
    full = TUBE / (2 * -p["drain"])
    hole = 2 * -p["drain"] * (p["hole"] - 1) / TUBE
    saw = 2 * -p["drain"] * (p["saw"] - 1) / TUBE
    head = [
        f"# Level {level}, made by tools/generate_levels.py (difficulty {p['d']:.2f} of 1).",
        f"# About {len(grid) * ROW_STEP / p['speed']:.0f} s at {p['speed']:g} units a second; a full tube lasts "
        f"{full:.0f} s, a hole costs {hole * 100:.0f}% of it,",
        f"# a saw {saw * 100:.0f}%, a refill gives back {REFILL / TUBE * 100:.0f}%.",
        f"name     Level {level}",
        f"teaches  {teaches(level)}",
        f"lanes    {p['lanes']}",
        f"speed    {p['speed']:g}",
        f"drain    {p['drain']:g}",
        f"hole     {p['hole']:g}",
        f"saw      {p['saw']:g}",
        f"colors   {p['colors']}",
        f"bend     {p['bend']:g}",
        "",
        "track",
    ]
    return "\n".join(head + write_rows(grid)) + "\n"


def calibrate(runner):
    """Plays every draw of every level and prints the CHOSEN table."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import make_levels

    def play(scene, skill, seed, idle=False):
        with tempfile.TemporaryDirectory() as data:
            args = [runner, "--headless", "--content", os.path.join(ROOT, "content"), "--scene", str(scene),
                    "--seed", str(seed), "--data-dir", data, "--trace"]
            if idle:
                args += ["--frames", "4800", "--input", os.path.join(ROOT, "tests", "fixtures", "input", "tap_once.txt")]
            else:
                args += ["--autoplay", "--skill", str(skill)]
            out = subprocess.run(args, capture_output=True, text=True, timeout=600).stdout
        if idle:
            return '"phase":"FinishLose"' in out
        return bool(re.search(r'"event":"level_result".*"win":true', out))

    scores = {}
    for variant in range(VARIANTS):
        for level in range(FIRST, LAST + 1):
            with open(os.path.join(LEVELS, f"level_{level:02d}.txt"), "w", encoding="utf-8") as f:
                f.write(level_file(level, variant))
        make_levels.main(["make_levels.py"])
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            runs = {
                level: (
                    pool.submit(play, level, 1, 1),
                    pool.submit(play, level, 0, 1, True),
                    [pool.submit(play, level, 0.5, seed) for seed in CALIBRATION_SEEDS],
                )
                for level in range(FIRST, LAST + 1)
            }
            for level, (best, idle, weak) in runs.items():
                rate = sum(w.result() for w in weak) / len(weak)
                ok = best.result() and idle.result()
                scores[(level, variant)] = (ok, rate)
                print(f"level {level} draw {variant}: skill 1 and idle {'ok' if ok else 'FAIL'}, "
                      f"skill 0.5 {rate:.0%} (target {target(level):.0%})", file=sys.stderr)
    chosen = {}
    for level in range(FIRST, LAST + 1):
        fits = [(not scores[(level, v)][0], abs(scores[(level, v)][1] - target(level)), v) for v in range(VARIANTS)]
        chosen[level] = min(fits)[2]
    print("CHOSEN = {" + ", ".join(f"{k}: {v}" for k, v in chosen.items()) + "}")
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--calibrate":
        return calibrate(argv[2])
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    stale = []
    for level in range(FIRST, LAST + 1):
        path = os.path.join(LEVELS, f"level_{level:02d}.txt")
        text = level_file(level)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            stale.append(os.path.relpath(path, ROOT))
            if not check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    if check and stale:
        print("generate_levels: out of date, run tools/generate_levels.py: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
