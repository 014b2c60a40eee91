#!/usr/bin/env python3
"""usage: procd_service_test.py PREFIX TQUTIL SOURCE-DIR

The tqutil package on a running router: its files installed as the recipe installs them, its
postinst against rpcd, and its init script under procd: start, respawn, giving up, restart, stop,
and a bus restart. PREFIX holds OpenWrt's programs (scripts/build-third-party). Root only (exit 77
otherwise): it runs in mount and PID namespaces of its own."""
import json
import os
import re
import signal
import sys
import traceback

here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, here)
import router_root  # noqa: E402
from router_root import publish_running, wait_for  # noqa: E402
import webstack  # noqa: E402

SERVICE, INSTANCE = "tqutil", "tq"
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def instance(router):
    return router.instance(SERVICE, INSTANCE)


def script_settings(path):
    """The command and the respawn numbers the init script hands procd."""
    text = open(path).read()
    command = re.search(r"^\s*procd_set_param command (.+)$", text, re.M).group(1).split()
    threshold, timeout, retry = map(int, re.search(r"^\s*procd_set_param respawn (\d+) (\d+) (\d+)\s*$",
                                                   text, re.M).groups())
    return command, {"threshold": threshold, "timeout": timeout, "retry": retry}


def answers(router):
    """tq is on the bus and answers info with the board's model."""
    if INSTANCE not in router.objects():
        return False
    return router.call("tq", "info").get("model") == router.model


def main(argv):
    prefix, tqutil, source = router_root.arguments(argv, __doc__, "the procd test")
    router = router_root.Router(prefix, tqutil, source)
    router.model = open(os.path.join(router.board, "proc/tq-hw-info/model")).read().strip()
    try:
        router.start_ubusd()
        router.start_procd()
        package_install(router)
        start(router)
        bus_restart(router)
        crash_loop(router)
        restart(router)
        stop(router)
    except Exception as e:  # noqa: BLE001 - the logs say what went wrong
        failures.append(f"{type(e).__name__}: {e}")
        traceback.print_exc()
    if failures:
        for name in ("procd", "syslog", "ubusd"):
            print(f"--- {name} log\n{router.log(name)[-3000:]}", file=sys.stderr)
    router.end_everything()
    if failures:
        print(f"{len(failures)} failure(s)", file=sys.stderr)
        return 1
    print("procd: the init script starts, respawns, gives up, restarts and stops tq; rpcd grants its ACL")
    return 0


def session_access(router, sid, function="info"):
    """True or False as rpcd answers; None while rpcd has no session object (it re-executes itself
    when it reloads, and is off the bus for that moment)."""
    r = router.ubus("call", "session", "access", json.dumps({"ubus_rpc_session": sid, "scope": "ubus",
                                                             "object": "tq", "function": function}), check=False)
    if r.returncode != 0:
        return None
    return json.loads(r.stdout).get("access") if r.stdout.strip() else None


def package_install(router):
    """Installed on a running router, the package's postinst makes rpcd grant the new ACL also to a
    session that logged in before: rpcd reads ACL files at login, and again when it reloads."""
    rpcd_init = "/etc/init.d/rpcd"
    with open(os.path.join(here, "rpcd.init")) as src, open(rpcd_init, "w") as dst:
        dst.write(src.read())
    os.chmod(rpcd_init, 0o755)
    password = "tq-init-test"
    with open("/etc/config/rpcd", "w") as f:
        f.write(f"config login\n\toption username 'tq-reader'\n\toption password '{webstack.crypt_hash(password)}'\n"
                "\tlist read 'tqutil'\n")
    router.init("rpcd", "start")
    wait_for("rpcd's session object", lambda: "session" in router.objects())
    rpcd_pid = router.instance("rpcd", "instance1")["pid"]
    sid = router.call("session", "login", {"username": "tq-reader", "password": password})["ubus_rpc_session"]

    installed = router.install_package("tqutil")
    expect({"/usr/bin/tqutil", "/etc/init.d/tqutil"} <= set(installed) and
           any(p.startswith("/usr/share/rpcd/acl.d/") for p in installed), f"the recipe installed {installed}")
    expect(session_access(router, sid) is False, "tq info granted before rpcd reloaded")
    r = router.postinst("tqutil")
    expect(r.returncode == 0, f"postinst: status {r.returncode}: {r.stdout}{r.stderr}")
    wait_for("rpcd granting tq info to the open session", lambda: session_access(router, sid) is True)
    # A reload, not a restart: the same rpcd, and the session survived.
    expect(router.instance("rpcd", "instance1").get("pid") == rpcd_pid, "postinst restarted rpcd instead of reloading it")
    acl = json.load(open(next(p for p in installed if p.startswith("/usr/share/rpcd/acl.d/"))))
    granted = router.call("session", "access", {"ubus_rpc_session": sid}).get("ubus", {})
    expect({k: sorted(v) for k, v in granted.items()} == {k: sorted(v) for k, v in acl["tqutil"]["read"]["ubus"].items()},
           f"the reloaded session's ubus access {granted} is not the package's ACL")


def start(router):
    command, respawn = script_settings("/etc/init.d/tqutil")
    router.init(SERVICE, "start")
    wait_for("tq answering", lambda: answers(router))
    listed = instance(router)
    expect(listed.get("running") and listed.get("command") == command and listed.get("respawn") == respawn,
           f"procd lists {listed}; the script sets command {command}, respawn {respawn}")
    router.respawn = respawn


def bus_restart(router):
    """ubusd killed and started again: publish registers tq on the new bus by itself."""
    before = instance(router)["pid"]
    router.kill("ubusd", signal.SIGKILL)
    router.start_ubusd()
    wait_for("procd back on the new bus", lambda: "service" in router.objects())
    wait_for("tq on the new bus", lambda: answers(router))
    expect(instance(router).get("pid") == before and publish_running(router) == {before},
           f"publish {before} was replaced after the bus restart: {instance(router)}")


def kill_publish(router):
    """Kills the running publish; returns procd's record once it has seen the exit."""
    pid = instance(router)["pid"]
    os.kill(pid, signal.SIGKILL)
    wait_for(f"procd seeing publish {pid} exit", lambda: instance(router).get("pid") != pid)
    return pid, instance(router)


def crash_loop(router):
    """Each early exit is respawned after the pause, until one more than `retry` within the
    threshold: then procd gives up and tq stays off the bus."""
    retry = router.respawn["retry"]
    for crash in range(1, retry + 2):
        pid, listed = kill_publish(router)
        if crash <= retry:
            # Waiting out the pause: not running, a respawn still due.
            expect(not listed.get("running") and listed.get("respawn") == router.respawn,
                   f"crash {crash}: procd lists {listed} right after the exit")
            wait_for(f"publish respawned after crash {crash}",
                     lambda: instance(router).get("running") and answers(router))
            expect(instance(router)["pid"] != pid, f"crash {crash}: still pid {pid}")
        else:
            expect(not listed.get("running") and "respawn" not in listed,
                   f"crash {crash}: procd should have given up, lists {listed}")
            expect(INSTANCE not in router.objects() and not publish_running(router),
                   f"tq still served after procd gave up: {publish_running(router)}")


def restart(router):
    """After giving up, a restart runs publish with a fresh count: the next crash is respawned."""
    router.init(SERVICE, "restart")
    wait_for("tq answering after restart", lambda: instance(router).get("running") and answers(router))
    expect(instance(router).get("respawn") == router.respawn, f"after restart procd lists {instance(router)}")
    old = instance(router)["pid"]
    router.init(SERVICE, "restart")
    wait_for("the restarted publish answering", lambda: instance(router).get("pid") not in (None, old) and answers(router))
    expect(publish_running(router) == {instance(router)["pid"]}, f"publish processes after restart: {publish_running(router)}")
    pid, listed = kill_publish(router)
    expect("respawn" in listed, f"the first crash after a restart was not respawned: {listed}")
    wait_for("publish respawned after the restart", lambda: instance(router).get("running") and answers(router))


def stop(router):
    """stop: procd sends SIGTERM, and SIGKILL after term_timeout; once it has dropped the service
    nothing of publish is left (its tools included), and publish ended on the SIGTERM."""
    pid = instance(router)["pid"]
    others = set(router.processes()) - {pid}
    router.init(SERVICE, "stop")
    wait_for("procd dropping the service", lambda: SERVICE not in router.call("service", "list"))
    left = {p: a for p, a in router.processes().items() if p not in others}
    expect(not left and not publish_running(router), f"left after stop: {left}, publish {publish_running(router)}")
    expect(INSTANCE not in router.objects(), "tq still on the bus after stop")
    logs = router.log("procd") + router.log("syslog")
    expect("not stopped on SIGTERM" not in logs, "publish did not end on SIGTERM: procd had to kill it")
    expect("Sanitizer" not in logs, "a sanitizer reported on publish (the logs follow)")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
