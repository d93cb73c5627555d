#!/usr/bin/env python3
"""Checks that tools/make_levels.py refuses bad level files, naming the file
and line, expands blocks and repeats as docs/content.md says, refuses a
folder of level files that would make a broken level set, and never stops
on anything but its own refusal for a few thousand mangled level files."""
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_levels  # noqa: E402

BAD = [
    ("name L\nlanes 3\ntrack\nd.\n", ":4: \"d.\" has 2 cells for 3 lanes"),
    ("name L\ntrack\nd.x\n", ":3: unknown cell \"x\""),
    ("name L\ncolour red\ntrack\n...\n", ":2: unknown setting \"colour\""),
    ("name L\ntrack\nuse wall\n", ":3: no block \"wall\" defined above"),
    ("name L\ntrack\n... *0\n", ":3: bad repeat \"*0\""),
    ("name L\nspeed\ntrack\n...\n", ":2: speed needs a value"),
    ("name L\nlanes 9\ntrack\n.........\n", ": lanes must be 1 to 7"),
    ("name L\ntrack\n", ": no track rows"),
    ("lanes 3\ntrack\n...\n", ": no name"),
    ("name L\nspeed fast\ntrack\nd..\n", ":2: speed \"fast\" is not a number"),
    ("name L\nsaw sharp\ntrack\nd..\n", ":2: saw \"sharp\" is not a number"),
    ("name L\nhole 0.5\ntrack\nd..\n", ":2: hole 0.5 is out of range (1 to 10)"),
    ("name L\nmusic polka\ntrack\nd..\n", ":2: music \"polka\" is no sound of content/sounds/"),
    # Numbers a level cannot be played with, each named with its line.
    ("name L\nspeed 0\ntrack\nd..\n", ":2: speed 0 is out of range (1 to 40)"),
    ("name L\nspeed -8\ntrack\nd..\n", ":2: speed -8 is out of range"),
    ("name L\nspacing -2.4\ntrack\nd..\n", ":2: spacing -2.4 is out of range (1 to 6)"),
    ("name L\nfirst -1000000\ntrack\nd..\n", ":2: first -1000000 is out of range (0 to 100)"),
    ("name L\nrows 0\ntrack\nd..\n", ":2: rows 0 is out of range (0.5 to 20)"),
    ("name L\nspeed inf\ntrack\nd..\n", ":2: speed must be a finite number, not inf"),
    ("name L\nspeed nan\ntrack\nd..\n", ":2: speed must be a finite number, not nan"),
    ("name L\ndrain -inf\ntrack\nd..\n", ":2: drain must be a finite number"),
    ("name L\nbend nan\ntrack\nd..\n", ":2: bend must be a finite number"),
    ("name L\nlanes 3.0\ntrack\nd..\n", ":2: lanes must be 1 to 7"),
    # Repeats and blocks that would make millions of rows, refused before.
    ("name L\ntrack\nd.. *1000000000\n", ":3: bad repeat \"*1000000000\" (*1 to *5000)"),
    ("name L\ntrack\nd.. *99999999999999999999\n", ":3: bad repeat"),
    ("name L\ntrack\nd.. *5001\n", ":3: more than 5000 rows"),
    ("name L\nblock a\nd.. *1000\nend\nblock b\nuse a *1000\nend\ntrack\nuse b *1000\n", ":6: more than 5000 rows"),
    ("name L\nlanes 7\ntrack\nRRRRRRR *2000\n", ": 28000 teeth, saws and refills, more than 20000"),
    # Nothing to clean: a "win" with nothing done.
    ("name L\ntrack\nsss *3\n...\n", ": nothing to clean (no dirty tooth, d or R)"),
    ("name L\ntrack\nd..\n\xff\n", ":4: not UTF-8 text"),
]

GOOD = """# a comment
name     Tiny
lanes    3
block pair
d..
..o
end
track
... *2      # two rows
use pair *2
.r.
"""


def refusal(call):
    try:
        call()
        return "(accepted)"
    except make_levels.LevelError as e:
        return str(e)


# A folder of level files that would make a broken level set.
def folder_cases(tmp):
    failures = 0
    good = "name L\ntrack\nd..\n"
    cases = [
        ("two files of one level", {"level_01.txt": good, "level_1.txt": good}, "level_1.txt: level 1 again (as level_01.txt)"),
        ("no level file", {"notes.txt": good}, "no level files (level_N.txt)"),
        ("a symlink out of the folder", {"level_01.txt": good, "level_02.txt": "->/etc/passwd"}, "level_02.txt: a symlink out of"),
        ("a FIFO", {"level_01.txt": good, "level_02.txt": "fifo"}, "level_02.txt: not a regular file"),
        ("a folder", {"level_01.txt": good, "level_02.txt": "folder"}, "level_02.txt: not a regular file"),
    ]
    for i, (what, files, expected) in enumerate(cases):
        folder = os.path.join(tmp, "levels-%d" % i)
        os.mkdir(folder)
        for f, text in files.items():
            path = os.path.join(folder, f)
            if text.startswith("->"):
                os.symlink(text[2:], path)
            elif text == "fifo":
                os.mkfifo(path)
            elif text == "folder":
                os.mkdir(path)
            else:
                with open(path, "w") as out:
                    out.write(text)
        message = refusal(lambda: make_levels.outputs(folder))
        if expected not in message or "root:" in message:
            print(f"FAIL {what}: expected {expected!r}, got {message!r}")
            failures += 1
    return failures


# Mangled level files: a refusal naming the file, or levels within bounds;
# nothing else (a traceback, a hang, millions of rows).
def fuzz(tmp, count=3000):
    failures = 0
    rng = random.Random(25)
    words = ["name", "lanes", "speed", "spacing", "rows", "first", "drain", "bend", "track", "block", "end", "use",
             "a", "b", "d..", "...", "sss", "RRR", "o.s", "*0", "*1", "*7", "*5000", "*999999", "*-1", "*1e9", "inf",
             "nan", "-0", "1e308", "-1e308", "0x10", "3", "7", "0", "99999999999999999999", "#", "\t", "\x00", "é",
             "\u202e", "..", "dddd", "\\", "\"", "*"]
    path = os.path.join(tmp, "level_98.txt")
    for case in range(count):
        lines = GOOD.split("\n")
        for _ in range(rng.randint(1, 6)):
            line = " ".join(rng.choice(words) for _ in range(rng.randint(1, 3)))
            lines.insert(rng.randint(0, len(lines)), line)
        text = "\n".join(lines)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        try:
            settings, rows = make_levels.read_level(path)
            make_levels.scene(settings, rows, 1)
            ok = len(rows) <= make_levels.MOST_ROWS
        except make_levels.LevelError as e:
            ok = "level_98.txt" in str(e)
        except Exception as e:  # noqa: BLE001 - any other stop is the fault looked for
            ok = False
            print(f"FAIL fuzz case {case}: {type(e).__name__}: {e}\n{text!r}")
        if not ok:
            failures += 1
            if failures < 5:
                print(f"FAIL fuzz case {case}: {text!r}")
    return failures


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        failures += folder_cases(tmp)
        failures += fuzz(tmp)
        path = os.path.join(tmp, "level_99.txt")
        for text, expected in BAD:
            # Latin-1: a byte a character, so that "\xff" is one byte, not UTF-8.
            with open(path, "w", encoding="latin-1") as f:
                f.write(text)
            try:
                make_levels.read_level(path)
                message = "(accepted)"
            except make_levels.LevelError as e:
                message = str(e)
            if expected not in message or "level_99.txt" not in message:
                print(f"FAIL {text!r}: expected {expected!r} naming the file, got {message!r}")
                failures += 1
        with open(path, "w") as f:
            f.write(GOOD)
        settings, rows = make_levels.read_level(path)
        if rows != ["...", "...", "d..", "..o", "d..", "..o", ".r."]:
            print(f"FAIL rows of the good file: {rows}")
            failures += 1
        lay = make_levels.layout(settings, rows)
        if lay["counts"] != {"healthy": 17, "dirty": 2, "bad": 2, "saw": 0, "refill": 1}:
            print(f"FAIL counts: {lay['counts']}")
            failures += 1
        if lay["refills"] != [[0, 2, 20]] or lay["finish"] != 24.5:
            print(f"FAIL refill or finish: {lay['refills']} {lay['finish']}")
            failures += 1
    print("ok" if not failures else f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
