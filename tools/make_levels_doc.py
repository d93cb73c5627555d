#!/usr/bin/env python3
"""Writes docs/levels.md and its pictures docs/levels/level_N.png.

For every level of tools/levels/ (the level files tools/make_levels.py makes
the scenes from): a plan of the whole track drawn offscreen by the runner
(--screenshot --top-view), what the level teaches, its length, teeth and
hazards, its economy (what a hit costs, what a refill gives, how long a full
tube lasts), and how the autoplay bot fares at skills 1, 0.7, 0.5 and 0.3
over forty seeds (wins and the share of dirty teeth it cleaned) against the
target curve, in a table and a plot (docs/levels/curve.png), with a player
who taps to start and does nothing as the baseline.

    tools/make_levels_doc.py [--runner PATH] [--seeds N] [--jobs N]

The plot needs matplotlib (Debian: python3-matplotlib, listed in
.ci/packages-web with the other tools a developer's ./test.sh installs).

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
import generate_levels  # noqa: E402
import make_levels  # noqa: E402

ROOT = make_levels.ROOT
DOC = os.path.join(ROOT, "docs", "levels.md")
PICTURES = os.path.join(ROOT, "docs", "levels")
SKILLS = ["1", "0.7", "0.5", "0.3"]
# The paste of a full tube (the lose threshold) and what a refill gives: its
# amount of 50 four times a second for its 0.2 s window.
TUBE = 140
REFILL = 50 * 4 * 0.2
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
    """Won, cleaned, dirty, and the seconds from the first tap to the finish line (0 for a loss)."""
    done = run([runner, "--headless", "--autoplay", "--scene", str(scene), "--skill", skill, "--seed", str(seed),
                "--trace"])
    m = re.search(r'"event":"level_result".*"win":(true|false),"cleaned":(\d+),"dirty":(\d+)', done.stdout)
    if done.returncode != 0 or not m:
        raise RuntimeError(f"scene {scene} skill {skill} seed {seed}: exit {done.returncode}: {done.stderr.strip()}")
    phases = dict((p, int(f)) for f, p in re.findall(r'"frame":(\d+),"event":"phase","phase":"(\w+)"', done.stdout))
    seconds = (phases["FinishWin"] - phases["Game"]) / 60 if "FinishWin" in phases and "Game" in phases else 0
    return m.group(1) == "true", int(m.group(2)), int(m.group(3)), seconds


def idle(runner, scene):
    done = run([runner, "--headless", "--scene", str(scene), "--frames", "4800", "--trace", "--seed", "1",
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


def pyplot():
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        raise SystemExit("make_levels_doc: the plot needs matplotlib (Debian: apt-get install python3-matplotlib; "
                         "run the script with the system's python3)")
    return plt


def curve(levels, rate, target, seeds):
    """docs/levels/curve.png: wins per level at each skill, and the aim."""
    plt = pyplot()
    scenes = [scene for scene, *_ in levels]
    fig, ax = plt.subplots(figsize=(10, 4.2), dpi=100)
    for skill, colour in zip(SKILLS, ["#1b7837", "#2166ac", "#d6604d", "#8c510a"]):
        ax.plot(scenes, [100 * rate[(s, skill)] for s in scenes], marker="o", markersize=4, color=colour,
                label=f"skill {skill}")
    ax.plot(scenes, [100 * target(s) for s in scenes], linestyle="--", color="#d6604d", alpha=0.6,
            label="aim at skill 0.5")
    ax.set_xlabel("level")
    ax.set_ylabel(f"wins of {seeds} seeds, %")
    ax.set_ylim(-3, 103)
    ax.set_xticks(scenes)
    ax.grid(alpha=0.3)
    ax.legend(loc="lower left", ncol=5, fontsize=9)
    fig.tight_layout()
    # The same picture from the same figures: no date in the file.
    fig.savefig(os.path.join(PICTURES, "curve.png"), metadata={"Software": None})
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runner", default=os.path.join(ROOT, "build", "headless", "app", "toothpaste"))
    parser.add_argument("--seeds", type=int, default=40)
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    options = parser.parse_args()
    pyplot()  # before the runs, which take minutes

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
        wins = sum(1 for won, *_ in runs if won)
        cleaned = sum(c / d if d else 1 for _, c, d, _ in runs) / len(runs)
        return wins, cleaned

    def seconds(scene):
        won = [t for w, _, _, t in (results[(scene, "1", seed)] for seed in range(1, options.seeds + 1)) if w]
        return (min(won), max(won)) if won else (0, 0)

    def target(scene):
        return generate_levels.target(scene) if scene >= generate_levels.FIRST else 1.0

    count = len(levels)
    last_quarter = count - count // 4 + 1  # the first level of the last quarter
    rate = {(scene, skill): figures(scene, skill)[0] / options.seeds for scene, *_ in levels for skill in SKILLS}
    curve(levels, rate, target, options.seeds)

    out = [
        "# The levels",
        "",
        "Made by `tools/make_levels_doc.py` from the level files in `tools/levels/`",
        "(their format: [content.md](content.md#level-files)); do not edit by hand. Levels 1 and 2",
        "are written by hand; the others by `tools/generate_levels.py` from a difficulty model",
        "(its docstring) and then kept as files like any other.",
        "",
        "## The curve aimed at",
        "",
        "Stated before the levels were tuned. Skill 0.5 of the bot stands in for a casual player:",
        "",
        "- at skill 0.5 the share of wins falls from at least 95% on the first levels to about",
        "  30-40% on the hardest, the last level; after each hard level (every third from level 5)",
        "  comes an easier one;",
        f"- no level before the last quarter (levels 1 to {last_quarter - 1}) is won less than half the"
        " time at skill 0.7;",
        "- every level is won at skill 1, and each winning run there lasts 30 to 60 s of game time",
        "  (levels 1 and 2, which teach, may be shorter); a player who does not steer loses every level.",
        "",
        "The aim per level at skill 0.5 (the dashed line of the plot) is `generate_levels.target`:",
        "0.97 falling evenly from level 3, 8 points lower on the hard levels and 5 points higher on",
        "the level after each, never below 36% before the last level, which aims at 33%. The",
        "generator drew five tracks a level and kept the one nearest the aim, playing seeds 1001 to",
        "1010 (not the seeds measured here).",
        "",
        "## As measured",
        "",
        f"The bot (`toothpaste --autoplay --skill S`) played every level at each skill with seeds 1 to"
        f" {options.seeds}:",
        "wins of those runs, and the mean share of the level's dirty teeth it cleaned. Skill 1 is",
        "the full bot; below it reacts later, wobbles about its line and looks less far ahead",
        "(README, Autoplay). *Time* is the game time from the first tap to the finish line of the",
        "winning runs at skill 1. *Idle* is a player who taps to start and then does nothing",
        "(`tests/fixtures/input/tap_once.txt`).",
        "",
        "![Wins per level at each skill, with the aim at skill 0.5](levels/curve.png)",
        "",
        "| level | time | lanes | speed | drain | dirty | holes | saws | refills | "
        + " | ".join(f"skill {s}: wins, cleaned" for s in SKILLS)
        + " | aim at 0.5 | idle |",
        "|---|---|---|---|---|---|---|---|---|" + "---|" * len(SKILLS) + "---|---|",
    ]
    misses = []
    for scene, f, settings, lay, _ in levels:
        c = lay["counts"]
        cells = []
        for skill in SKILLS:
            wins, cleaned = figures(scene, skill)
            cells.append(f"{wins}/{options.seeds}, {cleaned * 100:.0f}%")
        low, high = seconds(scene)
        time = f"{low:.0f} s" if round(low) == round(high) else f"{low:.0f}-{high:.0f} s"
        outcome = {"FinishLose": "lost", "FinishWin": "won"}.get(idle_phase[scene], idle_phase[scene])
        out.append(
            f"| [{settings['name']}](#{settings['name'].lower().replace(' ', '-')}) | {time} "
            f"| {settings['lanes']} | {make_levels.num(settings['speed'])} | {make_levels.num(settings['drain'])} "
            f"| {c['dirty']} | {c['bad']} | {c['saw']} "
            f"| {c['refill']} | " + " | ".join(cells) + f" | {target(scene) * 100:.0f}% | {outcome} |"
        )
        name = settings["name"]
        if rate[(scene, "1")] < 1:
            misses.append(f"{name}: won {rate[(scene, '1')]:.0%} at skill 1")
        if scene > 2 and not (30 <= low and high <= 60):
            misses.append(f"{name}: a winning run at skill 1 lasts {time}")
        if scene < last_quarter and rate[(scene, "0.7")] < 0.5:
            misses.append(f"{name}: won {rate[(scene, '0.7')]:.0%} at skill 0.7, before the last quarter")
        if abs(rate[(scene, "0.5")] - target(scene)) > 0.15 and not (target(scene) >= 0.95 and rate[(scene, "0.5")] >= 0.95):
            misses.append(f"{name}: won {rate[(scene, '0.5')]:.0%} at skill 0.5, aimed at {target(scene):.0%}")
        if outcome != "lost":
            misses.append(f"{name}: a player who does not steer {outcome}")
    out += [
        "",
        "Where the measure misses the aim (by more than 15 points at skill 0.5, or any of the other",
        "rules):",
        "",
    ]
    out += [f"- {m}" for m in misses] or ["- nowhere."]
    out += [
        "",
        "## The economy",
        "",
        f"A full tube holds {TUBE} of paste (the bulge amount at which it counts as empty); it drains at",
        "twice the level's drain a second. A refill gives back 40 (its amount of 50, four times a second",
        "for its 0.2 s window, while the drain pauses). A hole or a saw multiplies the drain by its factor",
        "for one second: what it costs beyond the usual drain is 2 x drain x (factor - 1), the figure the",
        "cost tag shows at the hit. *Half-full hit* is what a tube at half is left with after the",
        "costlier hit of the level and that second's own drain.",
        "",
        "| level | full tube lasts | hole: factor, cost | saw: factor, cost | refill gives | half-full hit |",
        "|---|---|---|---|---|---|",
    ]
    for scene, f, settings, lay, _ in levels:
        drain = -settings["drain"]
        full = TUBE / (2 * drain)
        hole = 2 * drain * (settings["hole"] - 1) / TUBE
        saw = 2 * drain * (settings["saw"] - 1) / TUBE
        worst = max(hole if lay["counts"]["bad"] else 0, saw if lay["counts"]["saw"] else 0)
        left = 0.5 - worst - 2 * drain / TUBE
        out.append(
            f"| {settings['name']} | {full:.1f} s | {make_levels.num(settings['hole'])}, {hole * 100:.0f}% "
            f"| {make_levels.num(settings['saw'])}, {saw * 100:.0f}% | {REFILL / TUBE * 100:.0f}% "
            f"| {left * 100:.0f}% left |"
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
