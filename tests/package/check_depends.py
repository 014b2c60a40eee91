#!/usr/bin/env python3
"""Every library the built library and tqutil need (readelf -d) is named in the DEPENDS of
their package in the recipe, or of a package of the recipe that it depends on, so opkg installs
what the loader will look for.

usage: check_depends.py --makefile Makefile --lib LIBRARY --tool TQUTIL
"""
import argparse
import re
import subprocess
import sys

# Soname -> the OpenWrt package that ships it. The C library comes with every image.
PACKAGES = {
    "libc.so": None,
    "libtq-utils.so.1": "libtq-utils",
    "libubus.so": "libubus",
    "libubox.so": "libubox",
    "libblobmsg_json.so": "libblobmsg-json",
    "libjson-c.so.5": "libjson-c",
    "libjansson.so.4": "jansson",
    "libcurl.so.4": "libcurl",
    "libatomic.so.1": "libatomic",
    "libstdc++.so.6": "libstdcpp",
    "libgcc_s.so.1": "libgcc",
}


def depends(makefile, package):
    text = open(makefile, encoding="utf-8").read().replace("\\\n", " ")
    block = re.search(r"define Package/%s\n(.*?)\nendef" % re.escape(package), text, re.S)
    if block is None:
        sys.exit(f"{makefile}: no Package/{package}")
    line = re.search(r"^\s*DEPENDS:=(.*)$", block.group(1), re.M)
    names = set()
    for word in (line.group(1).split() if line else []):
        # +PKG, or +CONFIG_SYMBOL:PKG for a dependency a menu option adds.
        names.add(word.lstrip("+").split(":")[-1])
    return names


def needed(binary):
    out = subprocess.run(["readelf", "-d", binary], check=True, capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--makefile", required=True)
    parser.add_argument("--lib", required=True)
    parser.add_argument("--tool", required=True)
    args = parser.parse_args()
    faults = []
    for package, binary in (("libtq-utils", args.lib), ("tqutil", args.tool)):
        declared = depends(args.makefile, package)
        for inner in ("libtq-utils",):
            if inner in declared:
                declared |= depends(args.makefile, inner)
        for soname in dict.fromkeys(needed(binary)):
            if soname not in PACKAGES:
                faults.append(f"{binary} needs {soname}, which no known package ships")
            elif PACKAGES[soname] is not None and PACKAGES[soname] not in declared:
                faults.append(f"{binary} needs {soname}: add +{PACKAGES[soname]} to DEPENDS of {package}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if not faults:
        print("every library needed is in DEPENDS")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
