#!/usr/bin/env python3
"""usage: check_makefile.py SOURCE-DIR [MAKEFILE] [--released]

Holds the feed recipe to what a stock SDK and the feed expect of it, since no SDK runs here.
--released: the source address and hash must be filled in (scripts/release writes them)."""
import pathlib
import re
import sys

sys.dont_write_bytecode = True  # the checkout may be read-only; keep it clean

import feed_packages

# Feed packages nothing of ours links: depending on them only adds to the image.
NOT_LINKED = {"libuci": "the library reads the configuration itself"}
OWN_PACKAGES = {"libtq-utils", "tqutil"}
# Only the vendor's tree has it: a dependency behind an option that is off by default.
VENDOR_PACKAGES = {"libtquci"}
# Package names as the feeds spell them, for the libraries we link.
FEED_PACKAGES = set(feed_packages.PACKAGES.values()) - OWN_PACKAGES - VENDOR_PACKAGES
REQUIRED_SETTINGS = ("TQ_FIRMWARE_SERVER", "TQ_ECHO_ENDPOINTS")
LICENSE_ID = re.compile(r"LicenseRef-[A-Za-z0-9.-]+|(L?GPL)-[23]\.[01]-(only|or-later)|MIT|ISC|"
                        r"BSD-[23]-Clause|Apache-2\.0|MPL-2\.0")


def parse(text):
    """Top-level assignments (last one wins, += appends) and define blocks of a Makefile."""
    text = re.sub(r"\\\n", " ", text)
    assigns, blocks, current, body = {}, {}, None, []
    for line in text.splitlines():
        if current is not None:
            if line.strip() == "endef":
                blocks[current] = "\n".join(body)
                current = None
            else:
                body.append(line)
            continue
        m = re.match(r"define\s+(\S+)\s*$", line)
        if m:
            current, body = m.group(1), []
            continue
        m = re.match(r"([A-Za-z_][A-Za-z0-9_]*)\s*(:=|\+=|\?=|=)\s*(.*)$", line)
        if m:
            name, op, value = m.groups()
            value = value.strip()
            assigns[name] = (assigns.get(name, "") + " " + value).strip() if op == "+=" else value
    return assigns, blocks


def field(block, name):
    m = re.search(rf"^\s*{name}\s*:=\s*(.*)$", re.sub(r"\\\n", " ", block), re.M)
    return m.group(1).strip() if m else None


def project_version(source):
    m = re.search(r"project\([^)]*VERSION\s+([0-9.]+)", (source / "CMakeLists.txt").read_text())
    return m.group(1) if m else None


def cache_variables(source):
    names = set()
    for path in list(source.glob("CMakeLists.txt")) + [p for d in ("cmake", "src", "tools") for p in
                                                       (source / d).rglob("*") if p.is_file()]:
        if path.suffix in (".cmake", ".txt"):
            text = path.read_text(errors="replace")
            names.update(re.findall(r"option\(\s*([A-Z0-9_]+)", text))
            names.update(re.findall(r"set\(\s*([A-Z0-9_]+)\s[^)]*\bCACHE\b", text))
    return names


def config_symbols(blocks):
    """Kconfig symbols of the package config blocks: name -> (type, default)."""
    symbols = {}
    for name, body in blocks.items():
        if not name.endswith("/config"):
            continue
        for m in re.finditer(r"^\s*config\s+(\w+)\s*\n\s*(bool|string|int)\b[^\n]*\n(?:(?!\s*config\s)[^\n]*\n)*?"
                             r"\s*default\s+([^\n]*)", body + "\n", re.M):
            symbols[m.group(1)] = (m.group(2), m.group(3).strip())
    return symbols


def expand(value, assigns, depth=0):
    """Make variables of the recipe expanded, so a setting can be traced to its Kconfig symbol."""
    if depth > 8:
        return value
    return re.sub(r"\$\(([A-Za-z_][A-Za-z0-9_]*)\)",
                  lambda m: expand(assigns[m.group(1)], assigns, depth + 1) if m.group(1) in assigns
                  else m.group(0), value)


def export_ignored(source, relative):
    attributes = source / ".gitattributes"
    if not attributes.exists():
        return False
    for line in attributes.read_text().splitlines():
        parts = line.split()
        if len(parts) >= 2 and "export-ignore" in parts[1:]:
            pattern = parts[0].rstrip("/")
            if relative == pattern or relative.startswith(pattern + "/"):
                return True
    return False


def check_source(a, source, released):
    errors = []
    for gone in ("PKG_SOURCE_PROTO", "PKG_SOURCE_VERSION", "PKG_MIRROR_HASH"):
        if gone in a:
            errors.append(f"{gone}: the feed takes a release tarball with PKG_HASH, not a git source")
    if a.get("PKG_SOURCE") != "$(PKG_NAME)-$(PKG_VERSION).tar.gz":
        errors.append("PKG_SOURCE must be $(PKG_NAME)-$(PKG_VERSION).tar.gz")
    version = project_version(source)
    if a.get("PKG_VERSION") != version:
        errors.append(f"PKG_VERSION {a.get('PKG_VERSION')} is not the project's version {version}")
    if not re.fullmatch(r"[1-9][0-9]*", a.get("PKG_RELEASE", "")):
        errors.append("PKG_RELEASE must be a positive number")
    for name in ("PKG_SOURCE_URL", "PKG_HASH"):
        if name not in a:
            errors.append(f"{name} missing (scripts/release fills it in)")
        elif released and not a[name]:
            errors.append(f"{name} is empty in a released recipe")
    url, digest = a.get("PKG_SOURCE_URL", ""), a.get("PKG_HASH", "")
    if url and (not re.fullmatch(r"https?://[A-Za-z0-9._~:/%+=@-]+", url) or ".example" in url):
        errors.append(f"PKG_SOURCE_URL is no real address: {url}")
    if digest and not re.fullmatch(r"[0-9a-f]{64}", digest):
        errors.append(f"PKG_HASH is not a sha256: {digest}")
    return errors


def check_metadata(a, blocks, source):
    errors = []
    if not LICENSE_ID.fullmatch(a.get("PKG_LICENSE", "")):
        errors.append(f"PKG_LICENSE {a.get('PKG_LICENSE')!r} is no SPDX identifier (closed: LicenseRef-...)")
    files = a.get("PKG_LICENSE_FILES", "").split()
    if not files:
        errors.append("PKG_LICENSE_FILES missing")
    for name in files:
        if not (source / name).is_file() or export_ignored(source, name):
            errors.append(f"PKG_LICENSE_FILES names {name}, which the release tarball does not hold")
    if not re.fullmatch(r"[^<>]+ <[^@\s<>]+@[^@\s<>]+\.[^@\s<>]+>", a.get("PKG_MAINTAINER", "")):
        errors.append("PKG_MAINTAINER must be 'Name <address>'")
    if a.get("CMAKE_INSTALL") != "1":
        errors.append("CMAKE_INSTALL:=1 missing (it stages headers, .so, .pc and CMake files)")
    if "Build/InstallDev" in blocks:
        errors.append("Build/InstallDev repeats what CMAKE_INSTALL:=1 does")
    built = re.findall(r"\$\(call BuildPackage,([^)]+)\)", "\n".join(blocks.get("__calls__", "")))
    if set(built) != OWN_PACKAGES:
        errors.append(f"BuildPackage calls {sorted(built)}, expected {sorted(OWN_PACKAGES)}")
    for package in OWN_PACKAGES:
        block = blocks.get(f"Package/{package}")
        if block is None:
            errors.append(f"define Package/{package} missing")
            continue
        for name in ("SECTION", "CATEGORY", "TITLE", "URL", "DEPENDS"):
            if not field(block, name):
                errors.append(f"Package/{package}: {name} missing")
        if f"Package/{package}/install" not in blocks:
            errors.append(f"Package/{package}/install missing")
        for shipped in re.findall(r"\./files/([A-Za-z0-9._-]+)", blocks.get(f"Package/{package}/install", "")):
            if not (source / "packaging/openwrt/files" / shipped).is_file():
                errors.append(f"Package/{package}/install ships files/{shipped}, which does not exist")
    library = blocks.get("Package/libtq-utils", "")
    major = (project_version(source) or "").split(".")[0]
    if field(library, "ABI_VERSION") != major:
        errors.append(f"Package/libtq-utils: ABI_VERSION must be the SONAME's major number {major}")
    install = blocks.get("Package/libtq-utils/install", "")
    if "libtq-utils.so.*" not in install or re.search(r"libtq-utils\.so(\s|$)", install):
        errors.append("Package/libtq-utils/install ships libtq-utils.so.* only (the bare .so is for development)")
    return errors


def check_dependencies(a, blocks, symbols, options):
    errors = []
    for package in OWN_PACKAGES:
        for token in (field(blocks.get(f"Package/{package}", ""), "DEPENDS") or "").split():
            m = re.fullmatch(r"\+(?:([A-Z0-9_]+):)?([a-z0-9.+-]+)", token)
            if not m:
                errors.append(f"Package/{package}: dependency {token!r} is not +name or +SYMBOL:name")
                continue
            symbol, name = m.groups()
            if name not in FEED_PACKAGES | OWN_PACKAGES | VENDOR_PACKAGES:
                errors.append(f"Package/{package}: {name} is not a feed package name")
            if name in NOT_LINKED:
                errors.append(f"Package/{package}: +{name}, which nothing links ({NOT_LINKED[name]})")
            if name in VENDOR_PACKAGES and (symbol is None or symbols.get(symbol) != ("bool", "n")):
                errors.append(f"Package/{package}: {name} only behind a package option that is off by default")
            if symbol is not None and symbol not in symbols:
                errors.append(f"Package/{package}: {token} names an option the package does not define")
            if name == "libstdcpp" and "-DTQ_STATIC_LIBSTDCXX=ON" in options:
                errors.append(f"Package/{package}: +libstdcpp although the C++ runtime is linked in")
    if "-DTQ_STATIC_LIBSTDCXX=ON" not in options:
        errors.append("CMAKE_OPTIONS: -DTQ_STATIC_LIBSTDCXX=ON missing (default images carry no libstdcpp)")
    if re.search(r"-DTQ_SYSTEM_TQUCI(:BOOL)?=ON", options):
        errors.append("CMAKE_OPTIONS: TQ_SYSTEM_TQUCI hard-wired on; it follows the package option")
    return errors


def check_options(a, blocks, symbols, options, known):
    errors = []
    for name in re.findall(r"-D([A-Za-z0-9_]+)", options) + re.findall(r"cmake_bool,[^,]+,([A-Z0-9_]+)\)", options):
        if not name.startswith("CMAKE_") and name not in known:
            errors.append(f"CMAKE_OPTIONS: {name} is no option of the project")
    if "-DTQ_PACKAGE_BUILD=ON" not in options:
        errors.append("CMAKE_OPTIONS: -DTQ_PACKAGE_BUILD=ON missing (CMake then refuses placeholders)")
    if "-DTQ_OPENWRT_BUILD=OFF" not in options:
        errors.append("CMAKE_OPTIONS: -DTQ_OPENWRT_BUILD=OFF missing (the SDK's staging folder has OpenWrt's "
                      "libraries; configure would look for their sources and build its own)")
    if "-DTQ_MAN_PAGES=OFF" not in options:
        errors.append("CMAKE_OPTIONS: -DTQ_MAN_PAGES=OFF missing (the pages need python3, which a buildbot may lack)")
    expanded = expand(options, a)
    if ".example" in expanded:
        errors.append("CMAKE_OPTIONS: a .example placeholder reaches the build")
    configure = blocks.get("Build/Configure", "")
    watched = a.get("PKG_CONFIG_DEPENDS", "").split()
    for symbol in re.findall(r"CONFIG_([A-Z0-9_]+)", expanded):
        if symbol not in symbols:
            errors.append(f"CMAKE_OPTIONS: CONFIG_{symbol} is not defined by the package's config")
        if f"CONFIG_{symbol}" not in watched:
            errors.append(f"PKG_CONFIG_DEPENDS lacks CONFIG_{symbol}: changing it would not rebuild")
    for setting in REQUIRED_SETTINGS:
        m = re.search(rf"-D{setting}=(\"[^\"]*\"|\S+)", options)
        if not m:
            errors.append(f"CMAKE_OPTIONS: {setting} is not set (the build would take the placeholder)")
            continue
        sources = re.findall(r"CONFIG_([A-Z0-9_]+)", expand(m.group(1), a))
        if len(sources) != 1:
            errors.append(f"CMAKE_OPTIONS: {setting} must come from one package setting")
            continue
        symbol = sources[0]
        if symbols.get(symbol) != ("string", '""'):
            errors.append(f"{symbol}: a string setting with no default (empty) is needed")
        if not any(guards(line, symbol, a) for line in configure.splitlines()):
            errors.append(f"Build/Configure must stop with a message naming {symbol} while it is empty")
    return errors


def guards(line, symbol, assigns):
    """A recipe line that tests the setting for emptiness, names it and fails."""
    tested = re.search(r'\[ -n "([^"]*)" \] \|\|', line)
    return (tested is not None and f"CONFIG_{symbol}" in expand(tested.group(1), assigns) and
            re.search(rf"echo [^;]*\b{symbol}\b", line) is not None and "exit 1" in line)


def check_rpcd(blocks):
    """The ACL goes where rpcd reads it, and installing it on a running router makes rpcd load it."""
    errors = []
    if not re.search(r"\./files/[A-Za-z0-9._-]+\.json \$\(1\)/usr/share/rpcd/acl\.d/[A-Za-z0-9._-]+\.json\b",
                     blocks.get("Package/tqutil/install", "")):
        errors.append("Package/tqutil/install: the ACL must go to $(1)/usr/share/rpcd/acl.d/NAME.json")
    script = blocks.get("Package/tqutil/postinst")
    if script is None:
        return errors + ["Package/tqutil/postinst missing: rpcd would not load the ACL until it restarts"]
    if not script.startswith("#!/bin/sh\n"):
        errors.append("Package/tqutil/postinst must start with #!/bin/sh")
    # make expands a single $: the shell would never see the variable.
    single = re.search(r"\$[{A-Za-z_]\w*\}?", script.replace("$$", ""))
    if single:
        errors.append(f"Package/tqutil/postinst: {single.group(0)} is expanded by make; write $${single.group(0)[1:]}")
    reload = [line for line in script.splitlines() if re.search(r"/etc/init\.d/rpcd reload\b", line)]
    if not reload:
        errors.append("Package/tqutil/postinst does not run /etc/init.d/rpcd reload")
    elif not re.search(r'\[ -n "\$\$\{?IPKG_INSTROOT\}?" \] \|\|', reload[0]):
        errors.append("Package/tqutil/postinst reloads rpcd also while an image is built (test IPKG_INSTROOT)")
    return errors


def check_init(text):
    """procd's respawn limits: a service that keeps failing is given up after a few tries."""
    m = re.search(r"^\s*procd_set_param respawn (\d+) (\d+) (\d+)\s*$", text, re.M)
    if not m:
        return ["tqutil.init: procd_set_param respawn THRESHOLD TIMEOUT RETRY missing"]
    retry = int(m.group(3))
    if not 1 <= retry <= 10:
        return [f"tqutil.init: respawn retry {retry}: give up after a few tries (1 to 10; 0 is forever)"]
    return []


def check(text, source, released=False):
    a, blocks = parse(text)
    blocks["__calls__"] = re.findall(r"^\$\(eval.*$", text, re.M)
    symbols = config_symbols(blocks)
    options = a.get("CMAKE_OPTIONS", "")
    return (check_source(a, source, released) + check_metadata(a, blocks, source) +
            check_dependencies(a, blocks, symbols, options) +
            check_options(a, blocks, symbols, options, cache_variables(source)) + check_rpcd(blocks) +
            check_init((source / "packaging/openwrt/files/tqutil.init").read_text()))


def main(argv):
    released = "--released" in argv
    args = [x for x in argv[1:] if x != "--released"]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    source = pathlib.Path(args[0])
    makefile = pathlib.Path(args[1]) if len(args) > 1 else source / "packaging/openwrt/Makefile"
    errors = check(makefile.read_text(), source, released)
    for e in errors:
        print(f"{makefile}: {e}", file=sys.stderr)
    if not errors:
        print(f"{makefile}: follows the feed's rules")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
