#!/usr/bin/env python3
"""usage: check_depends.py --makefile MAKEFILE --lib LIBRARY --tool TQUTIL

Holds each package's DEPENDS to what its built files NEED (readelf -d; READELF names another):
every library needed is there, and every entry is needed, loaded on first use, or needed on
another CPU (tests/package/feed_packages.py says which)."""
import argparse
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # the checkout may be read-only; keep it clean

import check_makefile
import feed_packages


def needed(path):
    readelf = os.environ.get("READELF", "readelf")
    try:
        out = subprocess.run([readelf, "-d", path], capture_output=True, text=True)
    except OSError as e:
        sys.exit(f"{readelf}: {e.strerror}")
    if out.returncode != 0:
        sys.exit(f"{path}: {readelf} -d failed: {out.stderr.strip()}")
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out.stdout)


def depends(text):
    """Package -> {dependency: whether a package option guards it}."""
    _, blocks = check_makefile.parse(text)
    result = {}
    for package in check_makefile.OWN_PACKAGES:
        entries = {}
        for token in (check_makefile.field(blocks.get(f"Package/{package}", ""), "DEPENDS") or "").split():
            m = re.fullmatch(r"\+(?:([A-Z0-9_]+):)?([a-z0-9.+-]+)", token)
            if m:
                entries[m.group(2)] = m.group(1) is not None
        result[package] = entries
    return result


def check(deps, binaries):
    """deps: as depends() gives; binaries: package -> (file name, its NEEDED entries)."""
    errors = []
    for package, (name, sonames) in sorted(binaries.items()):
        listed = deps.get(package, {})
        wanted = {}
        for soname in sonames:
            owner = feed_packages.package_of(soname)
            if owner is None:
                errors.append(f"{name} NEEDs {soname}, which no package is known to ship (feed_packages.py)")
            elif owner and owner != package:
                wanted.setdefault(owner, soname)
        for owner, soname in sorted(wanted.items()):
            if owner not in listed:
                errors.append(f"Package/{package}: DEPENDS lacks +{owner} ({name} NEEDs {soname})")
        first_use = feed_packages.LOADED_ON_FIRST_USE.get(package, {})
        for owner, why in sorted(first_use.items()):
            if owner not in listed:
                errors.append(f"Package/{package}: DEPENDS lacks +{owner} ({why})")
        for owner, guarded in sorted(listed.items()):
            if not (guarded or owner in wanted or owner in first_use or owner in feed_packages.PER_CPU):
                errors.append(f"Package/{package}: +{owner} in DEPENDS, but {name} does not need it")
    return errors


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[2])
    parser.add_argument("--makefile", required=True)
    parser.add_argument("--lib", required=True)
    parser.add_argument("--tool", required=True)
    args = parser.parse_args(argv[1:])
    try:
        with open(args.makefile) as f:
            deps = depends(f.read())
    except OSError as e:
        sys.exit(f"{args.makefile}: {e.strerror}")
    binaries = {"libtq-utils": (os.path.basename(args.lib), needed(args.lib)),
                "tqutil": (os.path.basename(args.tool), needed(args.tool))}
    errors = check(deps, binaries)
    for e in errors:
        print(f"{args.makefile}: {e}", file=sys.stderr)
    if not errors:
        print(f"{args.makefile}: DEPENDS names what {binaries['libtq-utils'][0]} and "
              f"{binaries['tqutil'][0]} need, and no more")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
