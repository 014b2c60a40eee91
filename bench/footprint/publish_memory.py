#!/usr/bin/env python3
"""Idle memory of `tqutil bus publish` against the plain libubus object server, both behind the
same ubusd on a copy of a board: each object's methods are called once, then Rss, private memory
(clean and dirty, and dirty alone) and threads are read from /proc. Prints one JSON object:
{"figure": {"ours": N, "anchor": N, "ratio": R}, ...}; with --smaps, where publish's memory lies.

usage: publish_memory.py --tqutil TQUTIL --plain SERVER --ubusd UBUSD --ubus UBUS_CLI --board DIR [--smaps]"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# One call of each method, with arguments it accepts; under a board root none acts on the machine.
OURS = [("tq", "info", "{}"), ("tq", "get", '{"name":"model"}'), ("tq", "cable", '{"which":"wan"}'),
        ("tq", "port", '{"role":"wan"}')]
PLAIN = [("plain", "get", '{"name":"model"}')]


def wait_for(check, what, limit=20.0):
    end = time.monotonic() + limit
    while not check():
        if time.monotonic() > end:
            sys.exit(f"gave up waiting for {what}")
        time.sleep(0.02)


def on_bus(ubus, socket, obj):
    return subprocess.run([ubus, "-s", socket, "list", obj], capture_output=True).returncode == 0


def memory(pid):
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    with open(f"/proc/{pid}/status") as f:
        threads = next(int(line.split()[1]) for line in f if line.startswith("Threads:"))
    # Dirty pages are the process's own for good; clean private ones are file pages no other
    # process happens to map, which a router's other users of the same library would share.
    return {"rss_kib": fields["Rss"], "private_kib": fields["Private_Clean"] + fields["Private_Dirty"],
            "private_dirty_kib": fields["Private_Dirty"], "threads": threads}


def mappings(pid):
    """Private and resident kB per mapped file (anonymous memory by its kind), largest first."""
    totals, name = {}, None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if "-" in parts[0] and len(parts) >= 5:
                name = parts[5] if len(parts) > 5 else "[anonymous]"
                totals.setdefault(name, [0, 0])
            elif parts[0] == "Rss:":
                totals[name][0] += int(parts[1])
            elif parts[0] in ("Private_Clean:", "Private_Dirty:"):
                totals[name][1] += int(parts[1])
    return sorted(((os.path.basename(n), r, p) for n, (r, p) in totals.items()), key=lambda t: (-t[2], -t[1]))


def main():
    ap = argparse.ArgumentParser(usage=__doc__)
    for name in ("tqutil", "plain", "ubusd", "ubus", "board"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--smaps", action="store_true")
    args = ap.parse_args()
    procs = []
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "board")
        shutil.copytree(args.board, root, symlinks=True)
        os.makedirs(os.path.join(root, "var/run/ubus"), exist_ok=True)
        socket = os.path.join(root, "var/run/ubus/ubus.sock")
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            procs.append(subprocess.Popen([args.ubusd, "-s", socket], **quiet))
            wait_for(lambda: os.path.exists(socket), "ubusd")
            ours = subprocess.Popen([args.tqutil, "-q", "--root", root, "bus", "publish"], **quiet)
            plain = subprocess.Popen([args.plain, socket], **quiet)
            procs += [ours, plain]
            for obj in ("tq", "plain"):
                wait_for(lambda: on_bus(args.ubus, socket, obj), f"object {obj}")
            for obj, method, arg in OURS + PLAIN:
                subprocess.run([args.ubus, "-s", socket, "-t", "10", "call", obj, method, arg], **quiet)
            time.sleep(0.5)  # let a deferred worker finish and go idle
            m_ours, m_plain = memory(ours.pid), memory(plain.pid)
            if args.smaps:
                for name, rss, private in mappings(ours.pid)[:15]:
                    print(f"{private:>6} kB private {rss:>6} kB resident  {name}", file=sys.stderr)
        finally:
            for p in reversed(procs):
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
    print(json.dumps({key: {"ours": m_ours[key], "anchor": m_plain[key],
                            "ratio": round(m_ours[key] / m_plain[key], 2)} for key in m_ours}))


if __name__ == "__main__":
    main()
