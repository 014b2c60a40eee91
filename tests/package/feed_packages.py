"""The shared objects the packages link or load, and the feed packages that ship them."""
import re

# Soname without its version -> the package that installs it on the device.
PACKAGES = {
    "libtq-utils.so": "libtq-utils",
    "libubus.so": "libubus",
    "libubox.so": "libubox",
    "libblobmsg_json.so": "libblobmsg-json",
    "libjson-c.so": "libjson-c",
    "libjansson.so": "jansson",
    "libcurl.so": "libcurl",
    "libuci.so": "libuci",
    "libtquci.so": "libtquci",
    "libstdc++.so": "libstdcpp",
    "libgcc_s.so": "libgcc",
    "libatomic.so": "libatomic",
}

# The C library and its loader: every package has them, none names them. glibc splits out parts
# that musl keeps in libc.so.
C_LIBRARY = re.compile(r"(libc|libm|libdl|libpthread|librt|libresolv|libutil|ld-linux[^/]*|ld-musl-[^/]*|ld)"
                       r"\.so(\.[0-9.]+)?")

# Loaded with dlopen on first use, so no NEEDED entry names them; they stay in DEPENDS, since
# OpenWrt has no weaker dependency and a device without them cannot do that part of its work.
LOADED_ON_FIRST_USE = {
    "libtq-utils": {
        "libcurl": "libcurl.so.4 is loaded on the first download",
        "libubus": "the bus libraries are loaded on the first bus call",
        "libubox": "the bus libraries are loaded on the first bus call",
        "libblobmsg-json": "the bus libraries are loaded on the first bus call",
        "jansson": "jansson is loaded on the first is_rce_risk",
    },
}

# May sit in DEPENDS although a build for another CPU does not link them.
PER_CPU = {
    "libatomic": "64-bit atomics where the CPU has none (32-bit MIPS)",
}


def package_of(soname):
    """The feed package of a NEEDED entry, "" for the C library, None when unknown."""
    if C_LIBRARY.fullmatch(soname):
        return ""
    m = re.fullmatch(r"(.+?\.so)(\.[0-9.]+)?", soname)
    return PACKAGES.get(m.group(1)) if m else None
