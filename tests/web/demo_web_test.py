#!/usr/bin/env python3
"""usage: demo_web_test.py PREFIX TQUTIL SOURCE-DIR

scripts/demo web's stack, as its reader uses it: the two curl lines it prints, pasted into sh, log in
and answer tq info for the board; Enter stops it and its daemons. Root only (exit 77 otherwise)."""
import json
import os
import socket
import subprocess
import sys

SKIP = 77


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    if os.geteuid() != 0:
        print("skipped: the web demo needs root (a private mount namespace)", file=sys.stderr)
        return SKIP
    prefix, tqutil, source = argv[1:]
    board = os.path.join(source, "examples/boards/pk84")
    demo = subprocess.Popen([sys.executable, os.path.join(source, "scripts/lib/web_demo.py"), prefix, tqutil, board,
                             source], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    lines, shown = [], []
    try:
        # Until the demo has printed its two lines; the read ends when the demo does.
        for line in demo.stdout:
            shown.append(line)
            if line.startswith(("sid=", "curl ")):
                lines.append(line.rstrip("\n"))
            if len(lines) == 2:
                break
        if len(lines) != 2:
            print(f"the demo printed no curl lines:\n{''.join(shown)}", file=sys.stderr)
            return 1
        r = subprocess.run(["sh", "-c", "\n".join(lines)], capture_output=True, text=True, timeout=60)
        session, _, answer = r.stdout.partition("\n")
        reply = json.loads(answer) if answer.strip() else {}
        result = reply.get("result", [None, {}])
        ok = r.returncode == 0 and len(session.split()) == 2 and result[0] == 0 and result[1].get("model") == "pk84"
        if not ok:
            print(f"pasted lines: status {r.returncode}\n{r.stdout}{r.stderr}", file=sys.stderr)
            return 1
        port = int(lines[1].split("http://127.0.0.1:")[1].split("/")[0])
        demo.stdin.write("\n")
        demo.stdin.flush()
        status = demo.wait(timeout=60)
        if status != 0:
            print(f"the demo exited with {status} after Enter", file=sys.stderr)
            return 1
        # Its uhttpd went with it.
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            print(f"uhttpd still answers on port {port} after the demo stopped", file=sys.stderr)
            return 1
        except OSError:
            pass
    finally:
        if demo.poll() is None:
            demo.terminate()
            demo.wait(timeout=30)
    print("web demo: the pasted lines log in and answer tq info; Enter stops it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
