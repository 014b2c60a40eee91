#!/usr/bin/env python3
"""usage: web_path_test.py PREFIX TQUTIL FIXED_OBJECT SOURCE-DIR

The board service as the web interface reaches it: curl -> uhttpd /ubus -> rpcd's session and ACL
check -> ubusd -> `tqutil bus publish`. PREFIX holds OpenWrt's ubusd, ubus, rpcd and uhttpd
(scripts/build-third-party). Root only (exit 77 otherwise): it runs in a mount namespace of its own."""
import json
import os
import subprocess
import sys
import time
import traceback

here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # the checkout may be read-only; keep it clean
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "../package"))
import check_makefile  # noqa: E402
import webstack  # noqa: E402
from webstack import ANONYMOUS, curl, rpc_call  # noqa: E402

ACCESS_DENIED = -32002
PARSE_ERROR = -32700
METHOD_NOT_FOUND = -32601
# The four read methods of the board service, each with arguments that have an answer on the board.
BOARD_CALLS = [("info", {}), ("get", {"name": "model"}), ("cable", {"which": "wan"}),
               ("port", {"role": "wan"})]

failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def refused(reply, code):
    return "result" not in reply and reply.get("error", {}).get("code") == code


def board_answers(stack, reader):
    """Every board method over HTTP equals the same call through ubus, member for member."""
    for method, args in BOARD_CALLS:
        direct = json.loads(stack.ubus("call", "tq", method, json.dumps(args)).stdout)
        reply = rpc_call(stack.url, reader, "tq", method, args)
        expect(reply.get("result") == [0, direct] and direct,
               f"tq {method} over HTTP {reply} != ubus {direct}")


def main(argv):
    webstack.enter_namespace()
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    prefix, tqutil, fixed_object, source = argv[1:]
    needed = [os.path.join(prefix, p) for p in ("sbin/ubusd", "bin/ubus", "sbin/rpcd", "bin/uhttpd",
                                                "lib/uhttpd_ubus.so", "share/rpcd/acl.d")]
    missing = [p for p in needed if not os.path.exists(p)] + ([] if fixed_object else ["libubus for fixed_object"])
    if missing:
        print(f"OpenWrt's daemons are missing ({', '.join(missing)}): run scripts/build-third-party",
              file=sys.stderr)
        return 1
    acl = os.path.join(source, "packaging/openwrt/files/tqutil-acl.json")
    board = os.path.join(source, "examples/boards/pk84")
    recipe = open(os.path.join(source, "packaging/openwrt/Makefile")).read()
    postinst = check_makefile.parse(recipe)[1]["Package/tqutil/postinst"].replace("$$", "$")
    stack = webstack.Stack(prefix, tqutil, board, None, {"tq-reader": ["tqutil"], "other": ["unauthenticated"]})
    try:
        stack.start()
        # A network object the ACL does not grant, so a refusal is the ACL's and not a missing object.
        stack.start_object(fixed_object, "network", "reload", "{}")
        run(stack, install(stack, acl, postinst))
    except Exception as e:  # noqa: BLE001 - the stack's logs say what went wrong
        failures.append(f"{type(e).__name__}: {e}")
        traceback.print_exc()
        for name in ("ubusd", "publish", "rpcd", "uhttpd"):
            print(f"--- {name} log\n{stack.log(name)}", file=sys.stderr)
    finally:
        stack.close()
    if failures:
        print(f"{len(failures)} failure(s)", file=sys.stderr)
        return 1
    print("web path: sessions, ACLs, errors and the bus restart behave")
    return 0


def install(stack, acl, postinst):
    """The package installed on a running router: its postinst makes rpcd grant the new ACL also to
    a session that logged in before (rpcd reads the ACL files at login and when it reloads)."""
    reader = stack.login("tq-reader")
    # What procd does for `/etc/init.d/rpcd reload`: rpcd keeps its sessions and re-reads its ACLs on SIGHUP.
    calls = os.path.join(stack.work, "rpcd-init.calls")
    os.makedirs("/etc/init.d", exist_ok=True)
    with open("/etc/init.d/rpcd", "w") as f:
        f.write(f'#!/bin/sh\necho "$*" >>{calls}\n[ "$1" != reload ] || kill -HUP {stack.procs["rpcd"].pid}\n')
    os.chmod("/etc/init.d/rpcd", 0o755)
    stack.install_acl(acl)
    for instroot, wanted in (("/tmp/image-root", ""), (None, "reload\n")):
        expect(not granted(stack, reader), f"tq-reader granted before rpcd reloaded (IPKG_INSTROOT={instroot})")
        env = {k: v for k, v in os.environ.items() if k != "IPKG_INSTROOT"}
        if instroot:
            env["IPKG_INSTROOT"] = instroot
        r = subprocess.run(["sh", "-c", postinst], env=env, capture_output=True, text=True, timeout=30)
        done = open(calls).read() if os.path.exists(calls) else ""
        expect(r.returncode == 0 and done == wanted,
               f"postinst with IPKG_INSTROOT={instroot}: status {r.returncode}, rpcd init called {done!r}")
    webstack.wait_for("the reloaded rpcd granting tq", lambda: granted(stack, reader))
    return reader


def granted(stack, sid):
    try:
        reply = rpc_call(stack.url, sid, "tq", "info", {})
    except RuntimeError:  # rpcd is between its two lives
        return False
    if "result" in reply:
        return True
    expect(refused(reply, ACCESS_DENIED), f"tq info before the ACL is loaded: {reply}")
    return False


def run(stack, reader):
    other = stack.login("other")
    model = open(os.path.join(stack.board, "proc/tq-hw-info/model")).read().strip()

    # rpcd loaded the package's ACL itself: the session holds exactly the granted board methods.
    access = json.loads(stack.ubus("call", "session", "access", json.dumps({"ubus_rpc_session": reader})).stdout)
    expect(access.get("ubus", {}).keys() == {"tq"} and sorted(access["ubus"]["tq"]) == sorted(m for m, _ in BOARD_CALLS),
           f"session access of tq-reader: {access}")

    board_answers(stack, reader)

    for who, sid in (("other", other), ("anonymous", ANONYMOUS)):
        for method, args in BOARD_CALLS:
            reply = rpc_call(stack.url, sid, "tq", method, args)
            expect(refused(reply, ACCESS_DENIED) and model not in json.dumps(reply),
                   f"{who} tq {method}: {reply}")
    reply = rpc_call(stack.url, reader, "network", "reload", {})
    expect(refused(reply, ACCESS_DENIED), f"tq-reader network reload: {reply}")

    # Bad requests: each gets uhttpd's or rpcd's error, never board data, and the service stays.
    call = {"jsonrpc": "2.0", "id": 1, "method": "call"}
    # uhttpd stops reading a body past 64 KiB, answers and closes: the peer's unread bytes may turn
    # that close into a reset before curl reads the answer, which refuses the request just as well.
    reset = (55, 56)
    bad = [
        ("truncated JSON", '{"jsonrpc": "2.0", "id": 1, "method": "call", "params": [', PARSE_ERROR, ()),
        ("params not an array", json.dumps(dict(call, params="tq info")), PARSE_ERROR, ()),
        ("call without a session", json.dumps(dict(call, params=["tq", "info"])), PARSE_ERROR, ()),
        ("1 MiB body", json.dumps(dict(call, params=[reader, "tq", "get", {"name": "x" * (1 << 20)}])),
         PARSE_ERROR, reset),
        ("unknown JSON-RPC method", json.dumps(dict(call, method="frobnicate", params=[])), METHOD_NOT_FOUND, ()),
        ("tq method that does not exist", json.dumps(dict(call, params=[reader, "tq", "nosuch", {}])),
         ACCESS_DENIED, ()),
    ]
    for what, body, code, allowed_failures in bad:
        status, reply, rc = curl(stack.url, body)
        answered = rc == 0 and status == 200 and isinstance(reply, dict) and refused(reply, code)
        expect((answered or rc in allowed_failures) and model not in json.dumps(reply),
               f"{what}: curl {rc}, HTTP {status}, {reply!r}"[:400])
        expect(stack.procs["publish"].poll() is None, f"bus publish left after: {what}")
    board_answers(stack, reader)

    bus_restart(stack)


def bus_restart(stack):
    """ubusd killed and started again: publish puts tq back on the new bus by itself (procd would
    start it again only if it left)."""
    publish = stack.procs["publish"]
    stack.stop("ubusd", 9)
    stack.start_ubusd()
    deadline = time.monotonic() + 10
    while "tq" not in stack.objects() and publish.poll() is None and time.monotonic() < deadline:
        time.sleep(0.02)
    expect(publish.poll() is None, f"bus publish left with status {publish.returncode} when its bus went")
    expect("tq" in stack.objects(), "bus publish did not register tq again on the new bus")
    # rpcd and uhttpd leave with their bus (procd starts them again on the router): so do we. Sessions
    # are gone with rpcd.
    for name in ("rpcd", "uhttpd"):
        stack.stop(name)
    stack.start_web()
    board_answers(stack, stack.login("tq-reader"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
