#!/usr/bin/env python3
"""Keeps the documentation's examples true: runs every command the Markdown
files mark as an example and checks that what they show is what it prints.

A mark is an HTML comment, invisible on the page, before what the command
prints, in the next code span or fenced block:

    <!-- example: toothpaste --check-content -->
    ```
    content OK: 13 scenes, 5 samples, 22 prefabs and 58 assets checked in ...
    ```

Every shown line must be a line of the command's standard output; a line
ending in "..." matches a printed line that starts with the rest. The command
runs in the repository's folder through sh, with `toothpaste` (or
`build/headless/app/toothpaste`) the runner given here and "$(mktemp -d)" a
fresh folder of the run.

    tools/check_doc_examples.py RUNNER [FILE.md...]   (default: README.md docs/*.md)
"""
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MARK = re.compile(r"<!--\s*example:\s*(.*?)\s*-->", re.S)
FENCE = re.compile(r"\A\s*```[^\n]*\n(.*?)\n\s*```", re.S)
SPAN = re.compile(r"`([^`\n]+)`")


def shown_lines(text):
    """What the example shows: the fenced block or the code span after the mark."""
    fence = FENCE.match(text)
    if fence:
        return [line.strip() for line in fence.group(1).splitlines() if line.strip()]
    span = SPAN.search(text)
    return [span.group(1)] if span else []


def examples(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for m in MARK.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        yield line, " ".join(m.group(1).split()), shown_lines(text[m.end():])


def run(command, runner):
    with tempfile.TemporaryDirectory() as scratch:
        command = re.sub(r'"?\$\(mktemp -d\)"?', shlex.quote(scratch), command)
        command = re.sub(r"^(build/headless/app/)?toothpaste\b", shlex.quote(runner), command)
        env = dict(os.environ, ALSOFT_DRIVERS="null")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.run(command, shell=True, cwd=ROOT, env=env, capture_output=True, text=True, timeout=600)


def check(path, runner):
    failures = []
    count = 0
    for line, command, shown in examples(path):
        count += 1
        where = f"{os.path.relpath(path, ROOT)}:{line}"
        if not shown:
            failures.append(f"{where}: the example `{command}` shows nothing after its mark")
            continue
        result = run(command, runner)
        printed = result.stdout.splitlines()
        if result.returncode != 0:
            failures.append(f"{where}: `{command}` exited with {result.returncode}:\n{result.stderr.strip()}")
            continue
        missing = [want for want in shown
                   if not (any(p.startswith(want[:-3].rstrip()) for p in printed) if want.endswith("...") else want in printed)]
        if missing:
            failures.append(f"{where}: `{command}` does not print\n    " + "\n    ".join(missing)
                            + "\n  it prints:\n    " + "\n    ".join(printed[:20]))
    return count, failures


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    runner = os.path.abspath(argv[1])
    files = argv[2:] or [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))
    total = 0
    failures = []
    for path in files:
        count, found = check(path, runner)
        total += count
        failures += found
    for f in failures:
        print(f, file=sys.stderr)
    print(f"check_doc_examples.py: {total - len(failures)} of {total} examples print what they show")
    return 1 if failures or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
