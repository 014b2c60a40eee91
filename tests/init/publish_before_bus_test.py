#!/usr/bin/env python3
"""usage: publish_before_bus_test.py PREFIX TQUTIL SOURCE-DIR

`tqutil bus publish` started on a router whose ubusd is not up yet (at boot, or while ubusd
restarts) waits for the bus and registers tq once ubusd is up, rather than leaving procd to start
it again until it gives up. Root only (exit 77 otherwise), like the procd test."""
import os
import subprocess
import sys
import time
import traceback

here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, here)
import router_root  # noqa: E402
from router_root import SOCKET, HUNG, publish_running, wait_for  # noqa: E402


def main(argv):
    prefix, tqutil, source = router_root.arguments(argv, __doc__, "the early-start test")
    router = router_root.Router(prefix, tqutil, source)
    failure = None
    try:
        failure = run(router)
    except Exception as e:  # noqa: BLE001 - the logs say what went wrong
        traceback.print_exc()
        failure = f"{type(e).__name__}: {e}"
    if failure:
        print(f"FAIL: {failure}\n--- publish log\n{router.log('publish')[-3000:]}", file=sys.stderr)
    router.end_everything()
    if failure:
        return 1
    print("publish started before ubusd registers tq once ubusd is up")
    return 0


def run(router):
    router.install_package("tqutil")
    # No bus: the socket is a link to nothing. Each try of publish follows the link, which sets the
    # link's access time where atime is strict: so the test sees publish try, and try again.
    subprocess.run(["/usr/bin/mount", "-o", "remount,bind,strictatime", os.path.join(router.board, "var/run/ubus")],
                   check=True)
    os.symlink("/run/ubus/absent/ubus.sock", SOCKET)
    publish = router.spawn("publish", ["/usr/bin/tqutil", "bus", "publish"])
    tries, seen = 0, os.lstat(SOCKET).st_atime_ns
    deadline = time.monotonic() + HUNG
    while tries < 2 and time.monotonic() < deadline:
        if publish.poll() is not None:
            return f"publish exited with status {publish.returncode} while no bus was up"
        now = os.lstat(SOCKET).st_atime_ns
        tries, seen = tries + (now != seen), now
        time.sleep(0.01)
    if tries < 2:
        return f"publish tried the bus {tries} time(s) and then no more"
    router.start_ubusd()
    wait_for("tq on the bus or publish gone", lambda: publish.poll() is not None or "tq" in router.objects())
    if publish.poll() is not None:
        return f"publish exited with status {publish.returncode} instead of registering tq"
    if router.call("tq", "get", {"name": "model"}).get("model") is None or publish_running(router) != {publish.pid}:
        return f"tq does not answer from the publish started first ({publish_running(router)})"
    return None


if __name__ == "__main__":
    sys.exit(main(sys.argv))
