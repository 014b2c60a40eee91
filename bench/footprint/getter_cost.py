#!/usr/bin/env python3
"""One getter against libuci asking the same, on a board root: the start-up of a program asking
once (pairs run alternately, medians compared), and the instructions (callgrind) and system calls
(strace) of the question alone, which each program asks in its function `ask` between two getppid
markers. Instructions are counted with every symbol bound at start, so they are the call's own. Prints one JSON object: {"figure": {"ours": N, "anchor": N, "ratio": R}, ...}.

usage: getter_cost.py --ours PROG --anchor PROG --root BOARD [--runs N]"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(prog, env):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(prog, [prog], env, file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{prog} failed with status {os.waitstatus_to_exitcode(status)}")
    return elapsed


def startup(ours, anchor, env, runs):
    times = {ours: [], anchor: []}
    for i in range(runs + 5):
        # Alternate which goes first, so neither always runs on a cache the other warmed.
        for p in (ours, anchor) if i % 2 == 0 else (anchor, ours):
            t = run_once(p, env)
            if i >= 5:
                times[p].append(t)
    return statistics.median(times[ours]) / 1e6, statistics.median(times[anchor]) / 1e6


def instructions(prog, env, work):
    out = os.path.join(work, "callgrind." + os.path.basename(prog))
    subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=ask", f"--callgrind-out-file={out}", prog],
                   env=dict(env, LD_BIND_NOW="1"), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        totals = re.search(r"^(?:totals|summary): (\d+)", f.read(), re.M)
    if not totals:
        sys.exit(f"callgrind counted nothing for {prog}")
    return int(totals.group(1))


def system_calls(prog, env, work):
    out = os.path.join(work, "strace." + os.path.basename(prog))
    subprocess.run(["strace", "-f", "-o", out, prog], env=env, check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        calls = [line for line in f if not line.split(maxsplit=1)[-1].startswith(("+++", "---"))]
    marks = [i for i, line in enumerate(calls) if re.search(r"\bgetppid\(", line)]
    if len(marks) != 2:
        sys.exit(f"{prog}: expected two getppid markers in strace output, found {len(marks)}")
    return marks[1] - marks[0] - 1


def figure(ours, anchor, digits=2):
    return {"ours": ours, "anchor": anchor, "ratio": round(ours / anchor, digits)}


def main():
    ap = argparse.ArgumentParser(usage=__doc__)
    for name in ("ours", "anchor", "root"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--runs", type=int, default=400)
    args = ap.parse_args()
    env = dict(os.environ, TQ_UTILS_ROOT=args.root)
    result = {}
    ours_ms, anchor_ms = startup(args.ours, args.anchor, env, args.runs)
    result["startup_ms"] = figure(round(ours_ms, 3), round(anchor_ms, 3))
    with tempfile.TemporaryDirectory() as work:
        if shutil.which("valgrind"):
            result["getter_instructions"] = figure(instructions(args.ours, env, work),
                                                   instructions(args.anchor, env, work))
        if shutil.which("strace"):
            result["getter_syscalls"] = figure(system_calls(args.ours, env, work),
                                               system_calls(args.anchor, env, work))
    print(json.dumps(result))


if __name__ == "__main__":
    main()
