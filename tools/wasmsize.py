#!/usr/bin/env python3
"""Where a WebAssembly file's bytes go: its sections, its largest functions and
their code grouped by the first two parts of their names (namespace, class).

Function names come from the file's name section, so build a variant that
keeps them, beside the real build:

    TP_WEB_BUILD=$PWD/build/web-prof backends/web/build.sh -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs
    tools/wasmsize.py build/web-prof/page/toothpaste.wasm [--top N] [PATTERN ...]

Each PATTERN (a regular expression) also gets a line with the code of the
functions whose names match it (the first that matches counts).
"""
import argparse
import collections
import re
import sys

SECTION_NAMES = {0: "custom", 1: "type", 2: "import", 3: "function", 4: "table", 5: "memory", 6: "global",
                 7: "export", 8: "start", 9: "element", 10: "code", 11: "data", 12: "data count", 13: "tag"}


def leb(data, i):
    result = shift = 0
    while True:
        byte = data[i]
        i += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return result, i


def read(path):
    data = open(path, "rb").read()
    if data[:4] != b"\0asm":
        sys.exit(f"wasmsize: {path} is not a WebAssembly file")
    i, imported, names, bodies, sections = 8, 0, {}, [], []
    while i < len(data):
        sid = data[i]
        size, i = leb(data, i + 1)
        end = i + size
        sections.append((sid, size))
        if sid == 2:  # imports: functions among them take the first indices
            count, j = leb(data, i)
            for _ in range(count):
                for _ in range(2):
                    length, j = leb(data, j)
                    j += length
                kind = data[j]
                j += 1
                if kind == 0:
                    _, j = leb(data, j)
                    imported += 1
                elif kind == 1:
                    j += 1
                    flags, j = leb(data, j)
                    _, j = leb(data, j)
                    if flags & 1:
                        _, j = leb(data, j)
                elif kind == 2:
                    flags, j = leb(data, j)
                    _, j = leb(data, j)
                    if flags & 1:
                        _, j = leb(data, j)
                elif kind == 3:
                    j += 2
                elif kind == 4:
                    j += 1
                    _, j = leb(data, j)
        elif sid == 10:
            count, j = leb(data, i)
            for k in range(count):
                size_k, j2 = leb(data, j)
                bodies.append((imported + k, size_k))
                j = j2 + size_k
        elif sid == 0:
            length, j = leb(data, i)
            if data[j:j + length] == b"name":
                j += length
                while j < end:
                    sub = data[j]
                    sub_size, j = leb(data, j + 1)
                    if sub == 1:
                        count, k = leb(data, j)
                        for _ in range(count):
                            index, k = leb(data, k)
                            length, k = leb(data, k)
                            names[index] = data[k:k + length].decode("utf-8", "replace")
                            k += length
                    j += sub_size
        i = end
    return sections, [(size, names.get(index, f"function {index}")) for index, size in bodies]


def group_of(name):
    name = re.sub(r"^((void|bool|int|unsigned|auto|float|double|char|long) )+", "", name)
    name = re.sub(r"^Platform::ClassInfo const& Platform::Register<.*", "Platform::Register<>", name)
    name = re.sub(r"^std::__2::", "std::", name)
    return "::".join(re.split(r"::|\(|<", name)[:2])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("wasm")
    parser.add_argument("patterns", nargs="*")
    parser.add_argument("--top", type=int, default=40, help="how many functions and groups to list")
    args = parser.parse_args()
    sections, functions = read(args.wasm)
    print("sections:", ", ".join(f"{SECTION_NAMES.get(s, s)} {size}" for s, size in sections))
    functions.sort(reverse=True)
    print(f"code: {sum(s for s, _ in functions)} bytes in {len(functions)} functions")
    if args.patterns:
        matched = collections.Counter()
        for size, name in functions:
            for p in args.patterns:
                if re.search(p, name):
                    matched[p] += size
                    break
        for p in args.patterns:
            print(f"{matched[p]:8d}  /{p}/")
    print("largest functions:")
    for size, name in functions[:args.top]:
        print(f"{size:8d}  {name[:150]}")
    groups, counts = collections.Counter(), collections.Counter()
    for size, name in functions:
        groups[group_of(name)] += size
        counts[group_of(name)] += 1
    print("by name (code, functions):")
    for key, size in groups.most_common(args.top):
        print(f"{size:8d} {counts[key]:5d}  {key[:100]}")


if __name__ == "__main__":
    main()
