#!/usr/bin/env python3
"""Checks that tools/make_levels.py refuses bad level files, naming the file
and line, and expands blocks and repeats as docs/content.md says."""
import os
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
    ("name L\nspeed fast\ntrack\n...\n", "could not convert string to float"),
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


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "level_99.txt")
        for text, expected in BAD:
            with open(path, "w") as f:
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
