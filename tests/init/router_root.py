"""A router's root brought up on this machine, private to one test: OpenWrt's ubusd on the default
socket, procd serving the `service` object, rpcd started by an init script, and the tqutil package
installed as its recipe installs it.

The test runs in mount and PID namespaces of its own (root only): /dev, /etc, /usr/bin, /usr/sbin,
/usr/lib and /usr/share are overlays whose changes land in a tmpfs, /run is a fresh tmpfs,
and every process the test starts ends with it, since the kernel kills a PID namespace's processes
when its first process (this program) ends. The router's log (/dev/log, where procd sends its
instances' output) is read by the test."""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading

here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # the checkout may be read-only; keep it clean
sys.path.insert(0, os.path.join(here, "../package"))
sys.path.insert(0, os.path.join(here, "../web"))
import check_makefile  # noqa: E402
import webstack  # noqa: E402
from webstack import copy_board, mount  # noqa: E402

SKIP = 77
IN_NAMESPACE = "TQ_INIT_NAMESPACE"
SOCKET = "/var/run/ubus/ubus.sock"
# Waits end on a state; this bound only stops a test that hangs.
HUNG = 60.0


def enter_namespace(why):
    """Re-runs this program as the first process of new mount and PID namespaces, or exits SKIP
    saying why it cannot."""
    if os.environ.get(IN_NAMESPACE) == "1" and os.getpid() == 1:
        return
    if os.geteuid() != 0:
        print(f"skipped: {why} needs root (private mount and PID namespaces); CI runs it as root",
              file=sys.stderr)
        sys.exit(SKIP)
    probe = subprocess.run(["/usr/bin/unshare", "--mount", "--pid", "--fork", "--mount-proc", "true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        print(f"skipped: {why} needs mount and PID namespaces, which this machine refuses: "
              f"{probe.stderr.strip()}", file=sys.stderr)
        sys.exit(SKIP)
    os.environ[IN_NAMESPACE] = "1"
    # --kill-child: should ctest kill unshare, the namespace goes with it.
    os.execv("/usr/bin/unshare", ["/usr/bin/unshare", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc",
                          "--propagation", "private", sys.executable, *sys.argv])


def arguments(argv, doc, why):
    """Enters the namespaces (see enter_namespace) and returns PREFIX, TQUTIL, SOURCE-DIR as absolute
    paths; exits 2 on a wrong call and 1 when the prefix lacks a program."""
    enter_namespace(why)
    if len(argv) != 4:
        print(doc, file=sys.stderr)
        sys.exit(2)
    prefix, tqutil, source = map(os.path.abspath, argv[1:])
    needed = ("sbin/ubusd", "bin/ubus", "bin/jshn", "share/libubox/jshn.sh", "sbin/procd", "sbin/rpcd",
              "lib/libsetlbf.so", "share/rpcd/acl.d/unauthenticated.json", "share/openwrt-base-files/etc/rc.common")
    missing = [os.path.join(prefix, p) for p in needed if not os.path.exists(os.path.join(prefix, p))]
    if missing:
        print(f"OpenWrt's programs are missing ({', '.join(missing)}): run scripts/build-third-party", file=sys.stderr)
        sys.exit(1)
    return prefix, tqutil, source


def wait_for(what, check, timeout=HUNG):
    webstack.wait_for(what, check, timeout)


def install_lines(block):
    """The commands of a recipe's Package/NAME/install, as (command, [arguments])."""
    lines = []
    for line in block.splitlines():
        m = re.match(r"\s*\$\((INSTALL_DIR|INSTALL_BIN|INSTALL_DATA|INSTALL_CONF)\)\s+(.*)$", line)
        if not m:
            if line.strip():
                raise RuntimeError(f"recipe install line not understood: {line.strip()}")
            continue
        lines.append((m.group(1), m.group(2).split()))
    return lines


class Router:
    """The router's root; `prefix` holds OpenWrt's programs (scripts/build-third-party), `tqutil`
    the build's tqutil, `source` the checkout (recipe, board)."""

    def __init__(self, prefix, tqutil, source):
        self.prefix, self.tqutil, self.source = prefix, tqutil, source
        self.procs = {}
        self.recipe = open(os.path.join(source, "packaging/openwrt/Makefile")).read()
        try:
            self._lay_out_root()
        except subprocess.CalledProcessError as e:
            print(f"skipped: this machine refuses the mounts of a private root ({' '.join(e.cmd)})", file=sys.stderr)
            sys.exit(SKIP)

    def _lay_out_root(self):
        # The test's own files go to the private /run too: the host's /tmp may hold the build.
        mount("-t", "tmpfs", "tmpfs", "/run")
        if os.path.realpath("/var/run") != "/run":
            mount("--bind", "/run", "/var/run")
        self.work = "/run/tq-init"
        os.makedirs(os.path.join(self.work, "logs"))
        for folder in ("/run/lock", "/run/ubus", "/run/rpcd"):
            os.makedirs(folder, 0o700 if folder.endswith("rpcd") else 0o755)
        # Where /bin, /sbin and /lib are folders of their own rather than links into /usr, they are
        # written to as well.
        separate = [p for p in ("/bin", "/sbin", "/lib") if not os.path.islink(p)]
        for point in ("/dev", "/etc", "/usr/bin", "/usr/sbin", "/usr/lib", "/usr/share", *separate):
            layer = os.path.join(self.work, "layers", point.strip("/").replace("/", "-"))
            os.makedirs(layer + "/upper")
            os.makedirs(layer + "/work")
            mount("-t", "overlay", "overlay", "-o",
                  f"lowerdir={point},upperdir={layer}/upper,workdir={layer}/work", point)
        self._read_syslog()
        # An OpenWrt root's shell: Debian's dash cannot run functions.sh.
        busybox = shutil.which("busybox")
        if busybox is None:
            raise RuntimeError("busybox is not installed (scripts/install-deps)")
        self._link(busybox, "/bin/sh")
        base = os.path.join(self.prefix, "share/openwrt-base-files")
        for name in ("etc/rc.common", "lib/functions.sh", "lib/functions/service.sh", "lib/functions/procd.sh"):
            os.makedirs(os.path.dirname("/" + name), exist_ok=True)
            shutil.copyfile(os.path.join(base, name), "/" + name)
        os.makedirs("/usr/share/libubox", exist_ok=True)
        shutil.copyfile(os.path.join(self.prefix, "share/libubox/jshn.sh"), "/usr/share/libubox/jshn.sh")
        for program, where in (("bin/ubus", "/usr/bin/ubus"), ("bin/jshn", "/usr/bin/jshn"),
                               ("sbin/ubusd", "/usr/sbin/ubusd"), ("sbin/procd", "/usr/sbin/procd"),
                               ("sbin/rpcd", "/usr/sbin/rpcd")):
            self._link(os.path.join(self.prefix, program), where)
        shutil.copyfile(os.path.join(self.prefix, "lib/libsetlbf.so"), "/lib/libsetlbf.so")
        os.makedirs("/etc/init.d", exist_ok=True)
        os.makedirs("/etc/config", exist_ok=True)
        # rpcd was built to read its ACLs under the prefix: there it finds the router's folder,
        # which holds rpcd's own file until a package adds one.
        built_acls = os.path.join(self.prefix, "share/rpcd/acl.d")
        os.makedirs("/usr/share/rpcd/acl.d", exist_ok=True)
        shutil.copyfile(os.path.join(built_acls, "unauthenticated.json"), "/usr/share/rpcd/acl.d/unauthenticated.json")
        mount("--bind", "/usr/share/rpcd/acl.d", built_acls)
        # tq answers from a simulated board, whose bus socket is the router's.
        self.board = os.path.join(self.work, "board")
        copy_board(os.path.join(self.source, "examples/boards/pk84"), self.board)
        os.makedirs(os.path.join(self.board, "var/run/ubus"), exist_ok=True)
        mount("--bind", "/run/ubus", os.path.join(self.board, "var/run/ubus"))
        # procd hands its environment to what it starts: the board's tools come first, as on a router.
        self.env = {k: v for k, v in os.environ.items() if k not in (IN_NAMESPACE, "IPKG_INSTROOT")}
        self.env.update(PATH=f"{self.board}/sim-bin:/usr/sbin:/usr/bin:/sbin:/bin", TQ_UTILS_ROOT=self.board)

    def _read_syslog(self):
        if os.path.lexists("/dev/log"):
            os.unlink("/dev/log")
        self.syslog_socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.syslog_socket.bind("/dev/log")
        path = os.path.join(self.work, "logs", "syslog.log")

        def read():
            with open(path, "ab", buffering=0) as f:
                while True:
                    f.write(self.syslog_socket.recv(65536).rstrip(b"\n") + b"\n")

        threading.Thread(target=read, daemon=True).start()

    @staticmethod
    def _link(target, where):
        if os.path.lexists(where):
            os.unlink(where)
        os.symlink(target, where)

    # --- processes -------------------------------------------------------------------------

    def log(self, name):
        try:
            with open(os.path.join(self.work, "logs", name + ".log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def spawn(self, name, argv):
        with open(os.path.join(self.work, "logs", name + ".log"), "ab") as log:
            self.procs[name] = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT,
                                                stdin=subprocess.DEVNULL, env=self.env)
        return self.procs[name]

    def start_ubusd(self):
        if os.path.lexists(SOCKET):
            os.unlink(SOCKET)
        p = self.spawn("ubusd", ["/usr/sbin/ubusd"])
        wait_for("ubusd", lambda: p.poll() is not None or self.ubus("list", check=False).returncode == 0)
        if p.poll() is not None:
            raise RuntimeError(f"ubusd exited with {p.returncode}: {self.log('ubusd')}")
        return p

    def start_procd(self):
        p = self.spawn("procd", ["/usr/sbin/procd", "-S"])
        wait_for("procd's service object", lambda: p.poll() is not None or "service" in self.objects())
        if p.poll() is not None:
            raise RuntimeError(f"procd exited with {p.returncode}: {self.log('procd')}")
        return p

    def kill(self, name, sig=signal.SIGTERM):
        p = self.procs.pop(name)
        p.send_signal(sig)
        p.wait(timeout=HUNG)

    def processes(self):
        """pid -> argv of every live process of the namespace but this one."""
        found = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or entry == "1":
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if f.read().rpartition(")")[2].split()[0] == "Z":
                        continue
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    found[int(entry)] = [a.decode(errors="replace") for a in f.read().split(b"\0")[:-1]]
            except OSError:
                continue  # it ended while we looked
        return found

    def end_everything(self):
        """Kills every process of the namespace (the first process is spared by the kernel)."""
        try:
            os.kill(-1, signal.SIGKILL)
        except ProcessLookupError:
            pass
        for p in self.procs.values():
            p.wait()

    # --- the bus and the init scripts --------------------------------------------------------

    def ubus(self, *args, check=True):
        r = subprocess.run(["/usr/bin/ubus", *args], capture_output=True, text=True, timeout=HUNG, env=self.env)
        if check and r.returncode != 0:
            raise RuntimeError(f"ubus {' '.join(args)}: status {r.returncode}: {r.stderr.strip()}")
        return r

    def call(self, obj, method, args=None):
        out = self.ubus("call", obj, method, json.dumps(args or {})).stdout
        return json.loads(out) if out.strip() else {}

    def objects(self):
        r = self.ubus("list", check=False)
        return set(r.stdout.split()) if r.returncode == 0 else set()

    def instance(self, service, name):
        """procd's record of one instance, {} while there is none."""
        listed = self.call("service", "list", {"name": service})
        return listed.get(service, {}).get("instances", {}).get(name, {})

    def init(self, name, action):
        r = subprocess.run([f"/etc/init.d/{name}", action], capture_output=True, text=True, timeout=HUNG,
                           env=self.env)
        if r.returncode != 0:
            raise RuntimeError(f"/etc/init.d/{name} {action}: status {r.returncode}: {r.stdout}{r.stderr}")
        return r

    # --- the package -------------------------------------------------------------------------

    def install_package(self, package):
        """Runs the recipe's Package/PACKAGE/install with $(1) the root; returns what it installed.
        The build's tqutil stands for the package build's."""
        blocks = check_makefile.parse(self.recipe)[1]
        modes = {"INSTALL_BIN": 0o755, "INSTALL_DATA": 0o644, "INSTALL_CONF": 0o600}
        installed = []
        for command, args in install_lines(blocks[f"Package/{package}/install"]):
            args = [a.replace("$(1)", "") for a in args]
            if command == "INSTALL_DIR":
                for folder in args:
                    os.makedirs(folder, exist_ok=True)
                continue
            *sources, dest = args
            for source in sources:
                path = self._recipe_source(source)
                target = os.path.join(dest, os.path.basename(source)) if dest.endswith("/") else dest
                shutil.copyfile(path, target)
                os.chmod(target, modes[command])
                installed.append(target)
        return installed

    def _recipe_source(self, source):
        if source.startswith("./files/"):
            return os.path.join(self.source, "packaging/openwrt", source)
        if source == "$(PKG_INSTALL_DIR)/usr/bin/tqutil":
            return self.tqutil
        raise RuntimeError(f"the recipe installs {source}, which this test does not know how to provide")

    def postinst(self, package):
        script = check_makefile.parse(self.recipe)[1][f"Package/{package}/postinst"].replace("$$", "$")
        return subprocess.run(["/bin/sh", "-c", script], capture_output=True, text=True, timeout=HUNG,
                              env=self.env)


def publish_running(router):
    """pids of the `tqutil bus publish` processes alive in the namespace."""
    found = set()
    for pid, argv in router.processes().items():
        try:
            program = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue
        if os.path.basename(program) == "tqutil" and "publish" in argv:
            found.add(pid)
    return found
