#!/usr/bin/env python3
"""usage: web_demo.py PREFIX TQUTIL BOARD SOURCE-DIR

The router's web path for a simulated board, to try by hand: ubusd, `tqutil bus publish` on a copy
of BOARD, rpcd with the package's ACL and a login, uhttpd on a loopback port, all in a mount
namespace of its own (root only, exit 77 otherwise). Prints the two curl lines that log in and call
`tq info`, then runs until a line or the end of its standard input, SIGINT, SIGTERM or SIGHUP."""
import json
import os
import signal
import sys

sys.dont_write_bytecode = True  # the checkout may be read-only; keep it clean


def curl_lines(url, password):
    """Two lines for sh: the login keeps its session in $sid, the call uses it."""
    login = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "call",
                        "params": ["0" * 32, "session", "login", {"username": "demo", "password": password}]},
                       separators=(",", ":"))
    info = '{"jsonrpc":"2.0","id":2,"method":"call","params":["\'"$sid"\'","tq","info",{}]}'
    pick = r"""sed -n 's/.*"ubus_rpc_session": *"\([0-9a-f]*\)".*/\1/p'"""
    return [f"sid=$(curl -s {url} -d '{login}' | {pick}); echo \"session $sid\"",
            f"curl -s {url} -d '{info}'"]


def stop(signum, frame):
    raise SystemExit(0)


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    prefix, tqutil, board, source = (os.path.abspath(a) for a in argv[1:])
    sys.path.insert(0, os.path.join(source, "tests/web"))
    import webstack  # noqa: E402 - found through the source folder

    webstack.enter_namespace()
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, stop)
    acl = os.path.join(source, "packaging/openwrt/files/tqutil-acl.json")
    stack = webstack.Stack(prefix, tqutil, board, acl, {"demo": ["tqutil"]})
    try:
        stack.start()
        print(f"web path up: uhttpd on {stack.url}, login demo with the package's ACL (group tqutil)")
        print("paste these two lines into another shell:\n")
        for line in curl_lines(stack.url, stack.passwords["demo"]):
            print(line)
        print("\nEnter (or Ctrl-C) stops it.", flush=True)
        sys.stdin.readline()
    except KeyboardInterrupt:
        pass
    except RuntimeError as e:
        print(f"web demo: {e}", file=sys.stderr)
        for name in ("ubusd", "publish", "rpcd", "uhttpd"):
            print(f"--- {name} log\n{stack.log(name)}", file=sys.stderr)
        return 1
    finally:
        stack.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
