#!/usr/bin/env python3
"""usage: depends_faults.py --makefile MAKEFILE --lib LIBRARY --tool TQUTIL
Each fault of a recipe's DEPENDS, or of what a build needs, written into the real ones (which must
pass), must be caught and named; the C library and its loader are never asked for."""
import argparse
import copy
import os
import sys

sys.dont_write_bytecode = True  # the checkout may be read-only; keep it clean

import check_depends

# (package, what changes: "drop" or "add" a DEPENDS entry, or "need" a soname, the name,
#  a word the complaint must contain, or None where nothing may be said)
FAULTS = [
    ("tqutil", "drop", "libubus", "+libubus"),
    ("libtq-utils", "drop", "libblobmsg-json", "first bus call"),
    ("tqutil", "drop", "libtq-utils", "+libtq-utils"),
    ("libtq-utils", "drop", "jansson", "+jansson"),
    ("libtq-utils", "drop", "libcurl", "first download"),
    ("libtq-utils", "add", "libjson-c", "libjson-c"),
    ("tqutil", "add", "libcurl", "libcurl"),
    ("libtq-utils", "need", "libatomic.so.1", "+libatomic"),
    ("tqutil", "need", "libstdc++.so.6", "+libstdcpp"),
    ("libtq-utils", "need", "libssl.so.3", "libssl.so.3"),
    ("libtq-utils", "need", "ld-musl-mipsel-sf.so.1", None),
    ("tqutil", "need", "libc.so", None),
    ("libtq-utils", "add", "libatomic", None),
]


def main(argv):
    parser = argparse.ArgumentParser()
    for name in ("--makefile", "--lib", "--tool"):
        parser.add_argument(name, required=True)
    args = parser.parse_args(argv[1:])
    with open(args.makefile) as f:
        deps = check_depends.depends(f.read())
    binaries = {"libtq-utils": (os.path.basename(args.lib), check_depends.needed(args.lib)),
                "tqutil": (os.path.basename(args.tool), check_depends.needed(args.tool))}
    base = check_depends.check(deps, binaries)
    if base:
        print(f"the real recipe and build do not pass: {base}", file=sys.stderr)
        return 1
    failed = 0
    for package, change, name, word in FAULTS:
        d, b = copy.deepcopy(deps), copy.deepcopy(binaries)
        if change == "drop":
            d[package].pop(name)
        elif change == "add":
            d[package][name] = False
        else:
            b[package][1].append(name)
        errors = check_depends.check(d, b)
        if word is None and errors:
            print(f"{change} {name} in {package}: complaints where none is due: {errors}", file=sys.stderr)
            failed += 1
        elif word is not None and not any(word in e for e in errors):
            print(f"not caught: {change} {name} in {package} (complaints: {errors})", file=sys.stderr)
            failed += 1
    print(f"{len(FAULTS) - failed} of {len(FAULTS)} DEPENDS faults handled")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
