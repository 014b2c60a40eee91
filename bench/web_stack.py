#!/usr/bin/env python3
"""usage: web_stack.py PREFIX TQUTIL FIXED_OBJECT SOURCE-DIR BENCHMARK [OPTIONS...]

Brings up the web path (tests/web/webstack.py) with tq published on a simulated board and a plain
libubus object tqplain answering the same `get` from memory, both granted to one login, and runs
BENCHMARK inside with TQ_WEB_URL, TQ_WEB_SID, TQ_WEB_SOCKET and TQ_WEB_UBUS_CLI set."""
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the checkout may be read-only; keep it clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../tests/web"))
import webstack  # noqa: E402

PLAIN_ACL = {"tqplain": {"description": "The benchmark's plain object",
                         "read": {"ubus": {"tqplain": ["get"]}}}}


def main(argv):
    webstack.enter_namespace()
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    prefix, tqutil, fixed_object, source, benchmark = argv[1:6]
    if not fixed_object:
        print("web_stack: the plain object needs libubus: run scripts/build-third-party", file=sys.stderr)
        return 1
    acl = os.path.join(source, "packaging/openwrt/files/tqutil-acl.json")
    stack = webstack.Stack(prefix, tqutil, os.path.join(source, "examples/boards/pk84"), acl,
                           {"bench": ["tqutil", "tqplain"]}, [("tqplain.json", json.dumps(PLAIN_ACL))])
    try:
        stack.start()
        model = json.loads(stack.ubus("call", "tq", "get", '{"name":"model"}').stdout)
        stack.start_object(fixed_object, "tqplain", "get", json.dumps(model))
        env = dict(os.environ, TQ_WEB_URL=stack.url, TQ_WEB_SID=stack.login("bench"), TQ_WEB_SOCKET=stack.socket,
                   TQ_WEB_UBUS_CLI=os.path.join(prefix, "bin/ubus"))
        return subprocess.run([benchmark, *argv[6:]], env=env).returncode
    finally:
        stack.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
