#!/usr/bin/env python3
"""usage: publish_before_bus_test.py PREFIX TQUTIL SOURCE-DIR

`tqutil bus publish` started on a router whose ubusd is not up yet (at boot, or while ubusd
restarts) waits for the bus and registers tq once ubusd is up, rather than leaving procd to start
it again until it gives up. Root only (exit 77 otherwise), like the procd test."""
import os
import sys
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
    # No bus at all: the socket is missing, as before ubusd's first start.
    publish = router.spawn("publish", ["/usr/bin/tqutil", "bus", "publish"])
    # A listener of the test's own on the socket tells when publish tries again; it hangs up, as a
    # ubusd dying during its start would.
    listener = router_root.listener(SOCKET)
    listener.settimeout(0.05)
    knocked = False
    for _ in range(int(HUNG / 0.05)):
        if publish.poll() is not None:
            return f"publish exited with status {publish.returncode} while no bus was up"
        try:
            listener.accept()[0].close()
            knocked = True
            break
        except TimeoutError:
            continue
    listener.close()
    if not knocked:
        return "publish never tried the socket again"
    router.start_ubusd()
    wait_for("tq on the bus or publish gone", lambda: publish.poll() is not None or "tq" in router.objects())
    if publish.poll() is not None:
        return f"publish exited with status {publish.returncode} instead of registering tq"
    if router.call("tq", "get", {"name": "model"}).get("model") is None or publish_running(router) != {publish.pid}:
        return f"tq does not answer from the publish started first ({publish_running(router)})"
    return None


if __name__ == "__main__":
    sys.exit(main(sys.argv))
