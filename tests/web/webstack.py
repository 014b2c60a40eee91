"""The router's web path, brought up on this machine: ubusd, `tqutil bus publish` on a copy of a
simulated board, rpcd with the package's ACL file, uhttpd serving JSON-RPC at /ubus on loopback.

rpcd reads /etc/config/rpcd, keeps sessions in /var/run/rpcd and its ACLs in the folder fixed when it
was built; all three are made private by running inside a mount namespace of our own (root only),
so nothing of the host's /etc or /run is changed."""
import ctypes
import json
import os
import secrets
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

SKIP = 77
ANONYMOUS = "0" * 32
IN_NAMESPACE = "TQ_WEB_NAMESPACE"


def enter_namespace():
    """Re-runs this program in a private mount namespace; exits SKIP (with the reason) when not root."""
    if os.environ.get(IN_NAMESPACE) == str(os.getpid()):
        return
    if os.geteuid() != 0:
        print("skipped: the web path needs root (a private mount namespace for rpcd's /etc/config and "
              "/var/run/rpcd); CI runs it as root", file=sys.stderr)
        sys.exit(SKIP)
    # unshare execs python in its own process: the marker names the pid that will see it.
    args = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
            f'{IN_NAMESPACE}=$$ exec "$0" "$@"', sys.executable] + sys.argv
    os.execvp("unshare", args)


def crypt_hash(password):
    libcrypt = ctypes.CDLL("libcrypt.so.1")
    libcrypt.crypt.restype = ctypes.c_char_p
    libcrypt.crypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    return libcrypt.crypt(password.encode(), ("$5$" + secrets.token_hex(8)).encode()).decode()


def copy_board(board, dest):
    """Copies regular files, folders and links only: a socket left by a bus on the example is no part of it."""
    def leave_out(folder, names):
        kept = (stat.S_ISREG, stat.S_ISDIR, stat.S_ISLNK)
        return [n for n in names if not any(k(os.lstat(os.path.join(folder, n)).st_mode) for k in kept)]
    shutil.copytree(board, dest, symlinks=True, ignore=leave_out)


def mount(*args):
    # util-linux's, also where busybox's applets come first on PATH
    subprocess.run(["/usr/bin/mount", *args], check=True)
    return args[-1]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, check, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not check():
        if time.monotonic() > deadline:
            raise RuntimeError(f"{what} did not come up within {timeout:.0f} s")
        time.sleep(0.02)


class Stack:
    """Runs the web path; `logins` maps a login name to its read ACL groups. With acl None the
    package's ACL is not installed until install_acl."""

    def __init__(self, prefix, tqutil, board, acl, logins, extra_acls=()):
        self.prefix, self.tqutil = prefix, tqutil
        self.work = tempfile.mkdtemp(prefix="tq-web.")
        self.board = os.path.join(self.work, "board")
        copy_board(board, self.board)
        os.makedirs(os.path.join(self.board, "var/run/ubus"), exist_ok=True)
        self.socket = os.path.join(self.board, "var/run/ubus/ubus.sock")
        self.procs = {}
        self.mounts = []
        self.passwords = {name: secrets.token_urlsafe(12) for name in logins}
        self._private_system(acl, logins, extra_acls)
        self.port = None

    def _private_system(self, acl, logins, extra_acls):
        # /etc stays the host's for reading (passwd, hosts); what is written lands in a tmpfs.
        layer = os.path.join(self.work, "etc-layer")
        os.mkdir(layer)
        self.mounts.append(mount("-t", "tmpfs", "tmpfs", layer))
        os.mkdir(os.path.join(layer, "upper"))
        os.mkdir(os.path.join(layer, "work"))
        self.mounts.append(mount("-t", "overlay", "overlay", "-o",
              f"lowerdir=/etc,upperdir={layer}/upper,workdir={layer}/work", "/etc"))
        os.makedirs("/etc/config", exist_ok=True)
        self.mounts.append(mount("-t", "tmpfs", "tmpfs", "/etc/config"))
        self.mounts.append(mount("-t", "tmpfs", "tmpfs", "/var/run"))
        os.mkdir("/var/run/rpcd", 0o700)
        # The ACL folder as the router has it: rpcd's own file and ours under the package's name.
        self.acl_dir = os.path.join(self.prefix, "share/rpcd/acl.d")
        unauthenticated = open(os.path.join(self.acl_dir, "unauthenticated.json")).read()
        self.mounts.append(mount("-t", "tmpfs", "tmpfs", self.acl_dir))
        for name, text in (("unauthenticated.json", unauthenticated), *extra_acls):
            with open(os.path.join(self.acl_dir, name), "w") as f:
                f.write(text)
        if acl is not None:
            self.install_acl(acl)
        lines = ["config rpcd", "\toption socket '%s'" % self.socket, "\toption timeout 300", ""]
        for name, groups in logins.items():
            lines += ["config login", f"\toption username '{name}'",
                      f"\toption password '{crypt_hash(self.passwords[name])}'"]
            lines += [f"\tlist read '{g}'" for g in groups] + [""]
        with open("/etc/config/rpcd", "w") as f:
            f.write("\n".join(lines))

    def install_acl(self, acl):
        """Where the package puts it."""
        shutil.copyfile(acl, os.path.join(self.acl_dir, "tqutil.json"))

    def _spawn(self, name, argv, **kw):
        log = open(os.path.join(self.work, name + ".log"), "ab")
        self.procs[name] = subprocess.Popen(argv, stdout=kw.pop("stdout", log), stderr=log,
                                            stdin=subprocess.DEVNULL, **kw)
        return self.procs[name]

    def ubus(self, *args, check=True):
        r = subprocess.run([os.path.join(self.prefix, "bin/ubus"), "-s", self.socket, *args],
                           capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise RuntimeError(f"ubus {' '.join(args)}: {r.returncode} {r.stderr.strip()}")
        return r

    def objects(self):
        r = self.ubus("list", check=False)
        return set(r.stdout.split()) if r.returncode == 0 else set()

    def start_ubusd(self):
        if os.path.exists(self.socket):
            os.unlink(self.socket)
        self._spawn("ubusd", [os.path.join(self.prefix, "sbin/ubusd"), "-s", self.socket])
        wait_for("ubusd", lambda: self.ubus("list", check=False).returncode == 0)

    def start_publish(self):
        p = self._spawn("publish", [self.tqutil, "--root", self.board, "bus", "publish"])
        wait_for("tq on the bus", lambda: "tq" in self.objects() or p.poll() is not None)
        if p.poll() is not None:
            raise RuntimeError(f"bus publish exited with {p.returncode}: {self.log('publish')}")

    def start_object(self, server, name, *methods):
        """A plain libubus object beside ours (fixed_object)."""
        p = self._spawn(name, [server, self.socket, name, *methods], stdout=subprocess.PIPE)
        if p.stdout.readline().strip() != b"ready":
            raise RuntimeError(f"{name} did not register: {self.log(name)}")

    def start_web(self):
        self._spawn("rpcd", [os.path.join(self.prefix, "sbin/rpcd"), "-s", self.socket])
        wait_for("rpcd", lambda: "session" in self.objects())
        docroot = os.path.join(self.work, "www")
        os.makedirs(docroot, exist_ok=True)
        for _ in range(5):
            self.port = free_port()
            p = self._spawn("uhttpd", [os.path.join(self.prefix, "bin/uhttpd"), "-f", "-p",
                                       f"127.0.0.1:{self.port}", "-h", docroot, "-u", "/ubus",
                                       "-U", self.socket])
            try:
                wait_for("uhttpd", lambda: p.poll() is not None or self._answers())
            except RuntimeError:
                p.kill()
                raise
            if p.poll() is None:
                return
        raise RuntimeError(f"uhttpd would not start: {self.log('uhttpd')}")

    def _answers(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}/ubus"

    def start(self):
        self.start_ubusd()
        self.start_publish()
        self.start_web()
        return self

    def stop(self, name, sig=15):
        p = self.procs.pop(name, None)
        if p is None:
            return None
        if p.poll() is None:
            p.send_signal(sig)
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        return p.returncode

    def close(self):
        for name in list(self.procs):
            self.stop(name)
        # The mounts would go with the namespace, but the board copy's folder holds one of them.
        for point in reversed(self.mounts):
            subprocess.run(["umount", point], check=False)
        shutil.rmtree(self.work, ignore_errors=True)

    def log(self, name):
        try:
            with open(os.path.join(self.work, name + ".log"), errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def login(self, name):
        reply = rpc_call(self.url, ANONYMOUS, "session", "login",
                         {"username": name, "password": self.passwords[name]})
        result = reply.get("result", [None])
        if result[0] != 0:
            raise RuntimeError(f"login {name} refused: {reply}")
        return result[1]["ubus_rpc_session"]


def curl(url, body, *extra):
    """POSTs body with curl; returns (HTTP status, parsed JSON or the raw text)."""
    r = subprocess.run(["curl", "-sS", "-o", "-", "-w", "\n%{http_code}", "-H",
                        "Content-Type: application/json", "--data-binary", "@-", *extra, url],
                       input=body if isinstance(body, bytes) else body.encode(), capture_output=True,
                       timeout=60)
    text, _, code = r.stdout.decode(errors="replace").rpartition("\n")
    try:
        parsed = json.loads(text)
    except ValueError:
        parsed = text
    return int(code or 0), parsed, r.returncode


def rpc_call(url, sid, obj, method, args):
    body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "call", "params": [sid, obj, method, args]})
    code, reply, rc = curl(url, body)
    if rc != 0 or code != 200 or not isinstance(reply, dict):
        raise RuntimeError(f"{obj} {method}: HTTP {code}, curl {rc}: {reply!r}")
    return reply

