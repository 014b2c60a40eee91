#!/usr/bin/env python3
"""Includes run one way: no folder of src/ includes, directly or through others, a folder that
includes it back. Prints the folders of a loop and fails when there is one.

usage: include_direction.py SRC_DIR
       include_direction.py --faults   (the check finds a loop planted in a tree of its own)"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', re.MULTILINE)


def folder_graph(src):
    edges = {}
    for root, _, files in os.walk(src):
        folder = os.path.relpath(root, src).split(os.sep)[0]
        if folder == ".":
            continue
        for name in files:
            if name.endswith((".h", ".c", ".cpp")):
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    for target in INCLUDE.findall(f.read()):
                        if target != folder:
                            edges.setdefault(folder, set()).add(target)
    return edges


def find_loop(edges):
    """A list of folders that include each other round, first one repeated at the end, or None."""
    state = {}  # folder -> 1 while on the path, 2 once done

    def visit(folder, path):
        state[folder] = 1
        path.append(folder)
        for target in sorted(edges.get(folder, ())):
            if state.get(target) == 1:
                return path[path.index(target):] + [target]
            if target not in state:
                loop = visit(target, path)
                if loop:
                    return loop
        path.pop()
        state[folder] = 2
        return None

    for folder in sorted(edges):
        if folder not in state:
            loop = visit(folder, [])
            if loop:
                return loop
    return None


def check(src):
    loop = find_loop(folder_graph(src))
    if loop:
        print("src/ folders include each other round: " + " -> ".join(loop))
        return 1
    return 0


def faults():
    with tempfile.TemporaryDirectory() as src:
        for folder, includes in (("sys", ""), ("uci", '#include "sys/a.h"\n'), ("device", '#include "uci/a.h"\n')):
            os.makedirs(os.path.join(src, folder))
            with open(os.path.join(src, folder, "a.h"), "w") as f:
                f.write(includes)
        if check(src) != 0:
            print("a tree without a loop was refused")
            return 1
        with open(os.path.join(src, "sys", "b.cpp"), "w") as f:
            f.write('#include "device/a.h"\n')
        if check(src) == 0:
            print("a loop sys -> device -> uci -> sys went unseen")
            return 1
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--faults"]:
        sys.exit(faults())
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1]))
