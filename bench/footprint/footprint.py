#!/usr/bin/env python3
"""Footprint of a build, each figure beside what OpenWrt's C spends on the same:
- the library stripped, and bytes per exported function, against libubox + libubus + libuci built
  at -Os by the same compiler (scripts/build-third-party into the anchor prefix, once), with the
  page padding between its segments, which makes the size move in steps of a page;
- tqutil stripped, and the shared libraries each needs (directly, and all that load with it);
- the start-up of a program asking the board's model once against a C program asking the same
  through libuci, run in alternation, medians compared;
- where getter_cost.py and publish_memory.py lie beside this script and their programs are given:
  one getter call's instructions and system calls against libuci's, and idle publish memory against
  a plain libubus server (each prints one JSON object of figures).

usage: footprint.py --strip STRIP --lib LIB --tool TQUTIL --anchor-build SCRIPT --anchor-prefix DIR
                    [--anchor-arg ARG]... [--getter PROG --plain PROG] --root BOARD [--libdir DIR]...
                    [--runs N] [--label TEXT]
                    [--cost-ours PROG --cost-anchor PROG] [--publish-plain SERVER --ubusd UBUSD --ubus UBUS]
                    [-- EMULATOR ARGS...]"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ANCHOR_LIBS = ("libubox.so", "libubus.so", "libuci.so")


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def exported_functions(path):
    out = subprocess.run(["readelf", "--dyn-syms", "-W", path], capture_output=True, text=True, check=True).stdout
    # Num: Value Size Type Bind Vis Ndx Name; defined (Ndx not UND) global or weak functions, not
    # the internal ones only the project's own programs take.
    return sum(1 for line in out.splitlines()
               if re.match(r"\s*\d+:\s+\S+\s+\d+\s+FUNC\s+(GLOBAL|WEAK)\s+DEFAULT\s+\d+\s+(?!tq_internal_)", line))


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


def page_padding(path):
    """Bytes of the file between its loaded sections: segments start on page boundaries, so the
    stripped size moves in steps of a page and this is how much of it holds nothing."""
    out = subprocess.run(["readelf", "-SW", path], capture_output=True, text=True, check=True).stdout
    extents = []
    # [Nr] Name Type Address Off Size ES Flg ...; loaded sections with bytes in the file.
    for m in re.finditer(r"^\s*\[\s*\d+\]\s+\S+\s+(\S+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+(\S*)",
                         out, re.M):
        kind, offset, size, flags = m.groups()
        if kind != "NOBITS" and "A" in flags and int(size, 16) > 0:
            extents.append((int(offset, 16), int(offset, 16) + int(size, 16)))
    extents.sort()
    return sum(max(0, start - end) for (_, end), (start, _) in zip(extents, extents[1:]))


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


def figures_of(script, args):
    """The JSON object a sibling measurement prints, or None when it is absent or fails."""
    path = os.path.join(HERE, script)
    if not os.path.exists(path):
        return None
    done = subprocess.run([sys.executable, path] + args, capture_output=True, text=True)
    if done.returncode != 0:
        print(f"{script} failed: {done.stderr.strip()}", file=sys.stderr)
        return None
    return json.loads(done.stdout.strip().splitlines()[-1])


def anchor_libraries(args):
    """libubox, libubus and libuci at -Os, built into the anchor prefix on the first run; [] when
    they cannot be built for this target."""
    done = subprocess.run(["sh", args.anchor_build, args.anchor_prefix] + args.anchor_arg,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    paths = [os.path.join(args.anchor_prefix, "lib", n) for n in ANCHOR_LIBS]
    if done.returncode != 0 or not all(os.path.exists(p) for p in paths):
        print(f"anchor not built: {done.stderr.strip().splitlines()[-1:] or 'libraries missing'}",
              file=sys.stderr)
        return []
    return paths


def row(name, ours, anchor, ratio, note=""):
    print(f"| {name} | {ours} | {anchor} | {ratio} |" + (f" {note}" if note else ""))


def main():
    ap = argparse.ArgumentParser(usage=__doc__)
    for name in ("strip", "lib", "tool", "anchor-build", "anchor-prefix", "root"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--anchor-arg", action="append", default=[])
    ap.add_argument("--getter")
    ap.add_argument("--plain")
    ap.add_argument("--libdir", action="append", default=[])
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--label", default="")
    for name in ("cost-ours", "cost-anchor", "publish-plain", "ubusd", "ubus"):
        ap.add_argument("--" + name)
    ap.add_argument("emulator", nargs="*")
    args = ap.parse_args()
    libdirs = [d for d in args.libdir if d and os.path.isdir(d)]

    print(f"== footprint {args.label} ==")
    for title, path in (("library", args.lib), ("tqutil", args.tool)):
        loaded, missing = closure(path, libdirs, os.path.dirname(args.lib))
        print(f"{title:8} needs {' '.join(needed(path))}; {len(loaded) + len(missing)} libraries load with it"
              + (f" (not found here: {' '.join(missing)})" if missing else ""))
    print("| figure | ours | OpenWrt's C | ratio |")
    print("|---|---|---|---|")
    lib_size, lib_functions = stripped_size(args.strip, args.lib), exported_functions(args.lib)
    ours = f"{lib_size:,} B for {lib_functions} functions ({page_padding(args.lib):,} B of it page padding)"
    anchors = anchor_libraries(args)
    if anchors:
        anchor_size = sum(stripped_size(args.strip, p) for p in anchors)
        anchor_functions = sum(exported_functions(p) for p in anchors)
        ours_per, anchor_per = lib_size / lib_functions, anchor_size / anchor_functions
        row("library, stripped", ours, f"{anchor_size:,} B for {anchor_functions} (libubox + libubus + libuci, -Os)",
            f"{ours_per / anchor_per:.2f}x per function ({ours_per:,.0f} B / {anchor_per:,.0f} B)")
    else:
        row("library, stripped", ours, "(not built here)", "-")
    row("tqutil, stripped", f"{stripped_size(args.strip, args.tool):,} B", "-", "-")
    if args.getter and args.plain:
        t = startup([args.getter, args.plain], args.runs, args.emulator, args.root)
        getter, plain = t[args.getter], t[args.plain]
        where = ", under " + os.path.basename(args.emulator[0]) if args.emulator else ""
        row(f"start-up, tq_get_model (median of {args.runs}{where})", f"{getter:.3f} ms",
            f"{plain:.3f} ms (libuci)", f"{getter / plain:.2f}x")
    else:
        row("start-up, tq_get_model", "-", "(no libuci for this target)", "-")
    if args.emulator:
        return  # counts and memory under an emulator would measure the emulator
    found = {}
    if args.cost_ours and args.cost_anchor:
        found.update(figures_of("getter_cost.py", ["--ours", args.cost_ours, "--anchor", args.cost_anchor,
                                                   "--root", args.root]) or {})
    if args.publish_plain:
        found.update(figures_of("publish_memory.py", ["--tqutil", args.tool, "--plain", args.publish_plain,
                                                      "--ubusd", args.ubusd, "--ubus", args.ubus,
                                                      "--board", args.root]) or {})
    for name, f in found.items():
        row(name.replace("_", " "), f["ours"], f["anchor"], f"{f['ratio']}x")


if __name__ == "__main__":
    main()
