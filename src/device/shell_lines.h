// The shell pipelines the device and platform topics run. On the router /bin/sh is busybox ash with
// busybox's applets, so each line keeps to options both they and GNU's tools accept; the tests run
// every one of them through busybox.
#pragma once

namespace tq::shell_lines {

// fw_printenv's configuration file.
inline constexpr char kFactoryModel[] = "fw_printenv -c %s 2>/dev/null | grep model=ORB";
// The configuration file, then the variable's name.
inline constexpr char kFactoryValue[] = "fw_printenv -c %s %s 2>/dev/null | cut -d '=' -f 2-";

// The path of /proc/mtd.
inline constexpr char kMtdArt[] = "cat %s | tr 'A-Z' 'a-z'| grep -E 'art|factory' |cut -d ':' -f 1";
inline constexpr char kMtdSetting0[] = "cat %s | tr 'A-Z' 'a-z' | grep -E 'setting0' | cut -d ':' -f 1";
inline constexpr char kBlkidFactory[] =
    "blkid  | grep -E 'factory|Factory' | grep -v 'partition' |cut -d ':' -f1|cut -d '/' -f3";
inline constexpr char kBlkidArtOrFactory[] =
    "blkid  | grep -E '0:ART|art|factory|Factory' | grep -v 'partition' |cut -d ':' -f1|cut -d '/' -f3";
// "ubi<device>_<volume>" of the volume named factory.
inline constexpr char kUbiFactory[] =
    "ubinfo -a | grep 'factory' -B 6 | head -n 1 | sed -E 's/.*Volume ID: +([0-9]+).*on ([^)]+).*/\\2_\\1/'";
// The device, then dd's skip operand (a number or an arithmetic expansion such as $((0x100))).
inline constexpr char kPasswordBytes[] = "dd if=%s bs=1 count=10 skip=%s 2>/dev/null";

// The Ethernet PHY's identifier registers 2 and 3, through either tool.
inline constexpr char kMiiMgrReg2[] = "mii_mgr -g -p 5 -r 2 | cut -d '=' -f2 | tr -d ' '";
inline constexpr char kMiiMgrReg3[] = "mii_mgr -g -p 5 -r 3 | cut -d '=' -f2 | tr -d ' '";
inline constexpr char kMdioReg2[] = "mdio mdio-bus phy 5 raw 2 | cut -d 'x' -f2";
inline constexpr char kMdioReg3[] = "mdio mdio-bus phy 5 raw 3 | cut -d 'x' -f2";

}  // namespace tq::shell_lines
