#!/usr/bin/env python3
"""usage: makefile_faults.py SOURCE-DIR
Each fault a recipe could carry, written into a copy of the real one, must be caught and named."""
import pathlib
import sys

sys.dont_write_bytecode = True  # the checkout may be read-only; keep it clean

import check_makefile

# (what the real recipe says, the faulty text, a word the complaint must contain)
FAULTS = [
    ("PKG_HASH:=", "PKG_MIRROR_HASH:=skip", "PKG_MIRROR_HASH"),
    ("PKG_SOURCE_URL:=", "PKG_SOURCE_URL:=https://dl.tq-utils.example/", "PKG_SOURCE_URL"),
    ("PKG_HASH:=", "PKG_HASH:=skip", "PKG_HASH"),
    ("PKG_VERSION:=1.0.0", "PKG_VERSION:=0.9.0", "PKG_VERSION"),
    ("PKG_LICENSE:=LicenseRef-TQ-Utils-Proprietary", "PKG_LICENSE:=Proprietary", "PKG_LICENSE"),
    ("PKG_LICENSE_FILES:=LICENSE", "PKG_LICENSE_FILES:=COPYING", "COPYING"),
    ("PKG_MAINTAINER:=Firmware team <firmware@tq-utils.example>", "PKG_MAINTAINER:=Firmware team",
     "PKG_MAINTAINER"),
    ("CMAKE_INSTALL:=1", "CMAKE_INSTALL:=1\ndefine Build/InstallDev\n\t$(CP) x y\nendef", "InstallDev"),
    ("ABI_VERSION:=1", "ABI_VERSION:=2", "ABI_VERSION"),
    ("+jansson \\", "+libjansson \\", "libjansson"),
    ("DEPENDS:=+libubus", "DEPENDS:=+libstdcpp +libubus", "libstdcpp"),
    ("+LIBTQ_UTILS_SYSTEM_TQUCI:libtquci", "+libtquci", "libtquci"),
    ("+LIBTQ_UTILS_SYSTEM_TQUCI:libtquci", "+LIBTQ_UTILS_TQUCI:libtquci", "LIBTQ_UTILS_TQUCI"),
    ("$(call cmake_bool,CONFIG_LIBTQ_UTILS_SYSTEM_TQUCI,TQ_SYSTEM_TQUCI)", "-DTQ_SYSTEM_TQUCI=ON",
     "TQ_SYSTEM_TQUCI"),
    ("-DTQ_MAN_PAGES=OFF", "-DTQ_MAN_PAGESS=OFF", "TQ_MAN_PAGESS"),
    ("-DTQ_MAN_PAGES=OFF \\", "\\", "TQ_MAN_PAGES"),
    ("+libcurl +jansson", "+libuci +libcurl +jansson", "libuci"),
    ("$(1)/usr/share/rpcd/acl.d/tqutil.json", "$(1)/usr/share/acl.d/tqutil.json", "acl.d"),
    ("define Package/tqutil/postinst", "define Package/tqutil/postinstall", "postinst"),
    ('[ -n "$${IPKG_INSTROOT}" ]', '[ -n "${IPKG_INSTROOT}" ]', "IPKG_INSTROOT"),
    ('[ -n "$${IPKG_INSTROOT}" ] || ', "", "IPKG_INSTROOT"),
    ("|| /etc/init.d/rpcd reload", "|| /etc/init.d/rpcd restart_acl", "reload"),
    ("-DTQ_WERROR=OFF", "-DTQ_WERR=OFF", "TQ_WERR"),
    ("-DTQ_PACKAGE_BUILD=ON \\", "\\", "TQ_PACKAGE_BUILD"),
    ("-DTQ_STATIC_LIBSTDCXX=ON \\", "\\", "TQ_STATIC_LIBSTDCXX"),
    ("-DTQ_OPENWRT_BUILD=OFF \\", "\\", "TQ_OPENWRT_BUILD"),
    ("-DTQ_OPENWRT_BUILD=OFF", "-DTQ_OPENWRT_BUILD=ON", "TQ_OPENWRT_BUILD"),
    ('-DTQ_FIRMWARE_SERVER="$(TQ_FIRMWARE_SERVER)"', '-DTQ_FIRMWARE_SERVER="https://firmware.tq-utils.example"',
     ".example"),
    ('-DTQ_ECHO_ENDPOINTS="$(TQ_ECHO_ENDPOINTS)" \\', "\\", "TQ_ECHO_ENDPOINTS"),
    ("\t\tdefault \"\"\n\t\thelp\n\t\t  Origin", "\t\tdefault \"https://fw.corp.test\"\n\t\thelp\n\t\t  Origin",
     "LIBTQ_UTILS_FIRMWARE_SERVER"),
    ("\tCONFIG_LIBTQ_UTILS_ECHO_ENDPOINTS \\\n", "", "PKG_CONFIG_DEPENDS"),
    ('@[ -n "$(TQ_ECHO_ENDPOINTS)" ]', '@true || [ -n "" ]', "LIBTQ_UTILS_ECHO_ENDPOINTS"),
    ("$(PKG_INSTALL_DIR)/usr/lib/libtq-utils.so.* $(1)/usr/lib/",
     "$(PKG_INSTALL_DIR)/usr/lib/libtq-utils.so $(1)/usr/lib/", "libtq-utils.so"),
]


# The same for the init script.
INIT_FAULTS = [
    ("respawn 3600 5 5", "respawn 3600 5 0", "forever"),
    ("respawn 3600 5 5", "respawn", "respawn THRESHOLD"),
]


def caught(real, faults, check, what):
    failed = 0
    for old, new, word in faults:
        if old not in real:
            print(f"fixture out of date: the {what} no longer says {old!r}", file=sys.stderr)
            failed += 1
            continue
        errors = check(real.replace(old, new, 1))
        if not any(word in e for e in errors):
            print(f"not caught: {new!r} in place of {old!r} (complaints: {errors})", file=sys.stderr)
            failed += 1
    return failed


def main(argv):
    source = pathlib.Path(argv[1])
    recipe = (source / "packaging/openwrt/Makefile").read_text()
    init = (source / "packaging/openwrt/files/tqutil.init").read_text()
    failed = caught(recipe, FAULTS, lambda text: check_makefile.check(text, source), "recipe")
    failed += caught(init, INIT_FAULTS, check_makefile.check_init, "init script")
    total = len(FAULTS) + len(INIT_FAULTS)
    print(f"{total - failed} of {total} faults caught")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
