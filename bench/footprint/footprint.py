#!/usr/bin/env python3
"""Footprint of a build: stripped sizes of the library and tqutil, the shared libraries each needs
(directly, and all that load with it), and the start-up time of a program calling one getter
against a plain C program, measured alternately in the same run.

usage: footprint.py --strip STRIP --lib LIB --tool TQUTIL --getter PROG --plain PROG --root BOARD
                    [--libdir DIR]... [--runs N] [--label TEXT] [-- EMULATOR ARGS...]"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def closure(path, libdirs, own_dir):
    """Every shared library the loader maps for PATH, found in the given folders."""
    seen, missing, todo = {}, [], [path]
    while todo:
        for name in needed(todo.pop()):
            if name in seen or name in missing:
                continue
            found = next((os.path.join(d, name) for d in [own_dir] + libdirs
                          if os.path.exists(os.path.join(d, name))), None)
            if found is None:
                missing.append(name)
            else:
                seen[name] = found
                todo.append(found)
    return seen, missing


def stripped_size(strip, path):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "stripped")
        subprocess.run([strip, "-o", out, path], check=True)
        return os.path.getsize(out)


def startup(programs, runs, emulator, root):
    env = dict(os.environ, TQ_UTILS_ROOT=root)
    times = {p: [] for p in programs}
    for i in range(runs + 3):
        for p in programs:
            start = time.perf_counter_ns()
            done = subprocess.run(emulator + [p], env=env, stdout=subprocess.DEVNULL)
            elapsed = time.perf_counter_ns() - start
            if done.returncode != 0:
                sys.exit(f"{p} failed with status {done.returncode}")
            if i >= 3:  # the first runs fill the page cache
                times[p].append(elapsed)
    return {p: statistics.median(t) / 1e6 for p, t in times.items()}


def main():
    ap = argparse.ArgumentParser(usage=__doc__)
    for name in ("strip", "lib", "tool", "getter", "plain", "root"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--libdir", action="append", default=[])
    ap.add_argument("--runs", type=int, default=50)
    ap.add_argument("--label", default="")
    ap.add_argument("emulator", nargs="*")
    args = ap.parse_args()
    libdirs = [d for d in args.libdir if d and os.path.isdir(d)]

    print(f"== footprint {args.label} ==")
    for title, path in (("library", args.lib), ("tqutil", args.tool)):
        loaded, missing = closure(path, libdirs, os.path.dirname(args.lib))
        print(f"{title:8} {stripped_size(args.strip, path):>9,} bytes stripped; needs "
              f"{' '.join(needed(path))}; {len(loaded) + len(missing)} libraries load with it"
              + (f" (not found here: {' '.join(missing)})" if missing else ""))
    t = startup([args.getter, args.plain], args.runs, args.emulator, args.root)
    getter, plain = t[args.getter], t[args.plain]
    where = " under " + os.path.basename(args.emulator[0]) if args.emulator else ""
    print(f"start-up{where}, median of {args.runs}: one getter {getter:.2f} ms, plain C {plain:.2f} ms, "
          f"{getter / plain:.2f}x")


if __name__ == "__main__":
    main()
