#!/usr/bin/env python3
"""Writes docs/levels.md and its pictures docs/levels/level_N.png.

For every level of tools/levels/ (the level files tools/make_levels.py makes
the scenes from): a plan of the whole track drawn offscreen by the runner
(--screenshot --top-view), what the level teaches, its length, teeth and
hazards, and how the autoplay bot fares at skills 1, 0.7 and 0.4 over ten
seeds (wins and the share of dirty teeth it cleaned), with a player who taps
to start and does nothing as the baseline.

    tools/make_levels_doc.py [--runner PATH] [--seeds N] [--jobs N]

The runner is build/headless/app/toothpaste unless given; it must be a build
with the window backend (for the offscreen pictures). Every run has a seed
and a fresh data folder, so the figures repeat.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_levels  # noqa: E402

ROOT = make_levels.ROOT
DOC = os.path.join(ROOT, "docs", "levels.md")
PICTURES = os.path.join(ROOT, "docs", "levels")
SKILLS = ["1", "0.7", "0.4"]
IDLE_INPUT = os.path.join(ROOT, "tests", "fixtures", "input", "tap_once.txt")
RESULT = re.compile(r": (win|loss), cleaned (\d+)/(\d+)")
# Picture width per unit of track, and the widest picture.
PIXELS_PER_UNIT = 7
MOST_WIDTH = 1600


def run(args):
    with tempfile.TemporaryDirectory() as data:
        done = subprocess.run(args + ["--data-dir", data], capture_output=True, text=True, timeout=600)
    return done


def play(runner, scene, skill, seed):
    done = run([runner, "--headless", "--autoplay", "--scene", str(scene), "--skill", skill, "--seed", str(seed)])
    m = RESULT.search(done.stdout)
    if done.returncode != 0 or not m:
        raise RuntimeError(f"scene {scene} skill {skill} seed {seed}: exit {done.returncode}: {done.stderr.strip()}")
    return m.group(1) == "win", int(m.group(2)), int(m.group(3))


def idle(runner, scene):
    done = run([runner, "--headless", "--scene", str(scene), "--frames", "7200", "--trace", "--seed", "1",
                "--input", IDLE_INPUT])
    phases = re.findall(r'"event":"phase","phase":"(\w+)"', done.stdout)
    return phases[-1] if phases else "none"


def picture(runner, scene, lay, path):
    # What --top-view frames: the collision volumes, from the tube at the
    # start to the finish line, across the jaw.
    _, _, gum_width = lay["gum"]
    length = lay["finish"] + 2.5
    width = min(MOST_WIDTH, int(length * PIXELS_PER_UNIT))
    height = max(40, int(width * gum_width / length))
    done = run([runner, "--screenshot", path, "--top-view", "--scene", str(scene), "--frames", "3", "--seed", "1",
                "--screen", f"{width}x{height}"])
    if done.returncode != 0:
        raise RuntimeError(f"picture of scene {scene}: {done.stderr.strip()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runner", default=os.path.join(ROOT, "build", "headless", "app", "toothpaste"))
    parser.add_argument("--seeds", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    options = parser.parse_args()

    levels = []
    for i, f in enumerate(make_levels.level_files(), 1):
        settings, rows = make_levels.read_level(os.path.join(make_levels.LEVELS, f))
        levels.append((i, f, settings, make_levels.layout(settings, rows), len(rows)))

    os.makedirs(PICTURES, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        plays = {
            (scene, skill, seed): pool.submit(play, options.runner, scene, skill, seed)
            for scene, *_ in levels
            for skill in SKILLS
            for seed in range(1, options.seeds + 1)
        }
        idles = {scene: pool.submit(idle, options.runner, scene) for scene, *_ in levels}
        pictures = [
            pool.submit(picture, options.runner, scene, lay, os.path.join(PICTURES, f"level_{scene}.png"))
            for scene, _, _, lay, _ in levels
        ]
        for p in pictures:
            p.result()
        results = {key: future.result() for key, future in plays.items()}
        idle_phase = {scene: future.result() for scene, future in idles.items()}

    def figures(scene, skill):
        runs = [results[(scene, skill, seed)] for seed in range(1, options.seeds + 1)]
        wins = sum(1 for won, _, _ in runs if won)
        cleaned = sum(c / d if d else 1 for _, c, d in runs) / len(runs)
        return wins, cleaned

    out = [
        "# The levels",
        "",
        "Made by `tools/make_levels_doc.py` from the level files in `tools/levels/`",
        "(their format: [content.md](content.md#level-files)); do not edit by hand.",
        "",
        f"The bot (`toothpaste --autoplay --skill S`) played every level at each skill with seeds 1 to {options.seeds}:",
        "wins of those runs, and the mean share of the level's dirty teeth it cleaned. Skill 1 is",
        "the full bot; below it reacts later, wobbles about its line and looks less far ahead",
        "(README, Autoplay). *Idle* is a player who taps to start and then does nothing",
        "(`tests/fixtures/input/tap_once.txt`).",
        "",
        "| level | length | lanes | speed | drain | dirty | holes | saws | refills | "
        + " | ".join(f"skill {s}: wins, cleaned" for s in SKILLS)
        + " | idle |",
        "|---|---|---|---|---|---|---|---|---|" + "---|" * len(SKILLS) + "---|",
    ]
    for scene, f, settings, lay, _ in levels:
        c = lay["counts"]
        cells = []
        for skill in SKILLS:
            wins, cleaned = figures(scene, skill)
            cells.append(f"{wins}/{options.seeds}, {cleaned * 100:.0f}%")
        outcome = {"FinishLose": "lost", "FinishWin": "won"}.get(idle_phase[scene], idle_phase[scene])
        out.append(
            f"| [{settings['name']}](#{settings['name'].lower().replace(' ', '-')}) | {make_levels.num(lay['finish'])} "
            f"| {settings['lanes']} | {make_levels.num(settings['speed'])} | {make_levels.num(settings['drain'])} "
            f"| {c['dirty']} | {c['bad']} | {c['saw']} "
            f"| {c['refill']} | " + " | ".join(cells) + f" | {outcome} |"
        )
    out.append("")
    for scene, f, settings, lay, rows in levels:
        c = lay["counts"]
        out += [
            f"## {settings['name']}",
            "",
            settings["teaches"],
            "",
            f"![{settings['name']} from above](levels/level_{scene}.png)",
            "",
            f"[`tools/levels/{f}`](../tools/levels/{f}): {rows} rows over {make_levels.num(lay['finish'])} units "
            "to the finish line, "
            f"{settings['lanes']} lanes {make_levels.num(settings['spacing'])} apart; the tube runs at "
            f"{make_levels.num(settings['speed'])} units a second and drains at {make_levels.num(settings['drain'])}. "
            f"{c['dirty']} dirty teeth, {c['bad']} holes, {c['saw']} saws, {c['refill']} refills. "
            f"Colour set `{make_levels.look(settings, scene)[0]}`, bend {make_levels.num(make_levels.look(settings, scene)[1])}.",
            "",
        ]
    with open(DOC, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    print(f"wrote {os.path.relpath(DOC, ROOT)} and {len(levels)} pictures")
    return 0


if __name__ == "__main__":
    sys.exit(main())
