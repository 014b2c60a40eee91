#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

using tqtest::take;

const char *kMtdHeader = "dev:    size   erasesize  name\n";
// The name is in capitals here, and the search still has to find it as mtd2.
const std::string kMtdWithArt = std::string(kMtdHeader) +
                                "mtd0: 00040000 00010000 \"u-boot\"\n"
                                "mtd1: 00010000 00010000 \"u-boot-env\"\n"
                                "mtd2: 00010000 00010000 \"ART\"\n"
                                "mtd3: 00f90000 00010000 \"firmware\"\n";
// "SMART_cfg" holds the letters "art" and comes before "factory", so the expected result is mtd1,
// not mtd2.
const std::string kMtdArtInsideAName = std::string(kMtdHeader) +
                                       "mtd0: 00040000 00010000 \"u-boot\"\n"
                                       "mtd1: 00010000 00010000 \"SMART_cfg\"\n"
                                       "mtd2: 00010000 00010000 \"factory\"\n";
// Setting0 counts on ty13 but not on pk84, where the same table sends the search on to blkid.
const std::string kMtdWithSettings = std::string(kMtdHeader) +
                                     "mtd0: 00040000 00010000 \"u-boot\"\n"
                                     "mtd4: 00010000 00010000 \"Setting0\"\n";
const std::string kMtdOddName = std::string(kMtdHeader) + "mtd2 x: 00010000 00010000 \"art\"\n";

const char *kBlkidArt =
    "/dev/mmcblk0p1: PARTLABEL=\"0:SBL1\" PARTUUID=\"1\"\n"
    "/dev/mmcblk0p2: PARTLABEL=\"0:ART\" PARTUUID=\"2\"\n";
// The sda1 line has "factory" as its LABEL and "partition" inside its TYPE, but no PARTLABEL, so
// it must be passed over. jq61 therefore ends at mmcblk0p3, while pk84 already stops at the 0:ART
// line.
const char *kBlkidFactory =
    "/dev/mmcblk0p2: PARTLABEL=\"0:ART\" PARTUUID=\"2\"\n"
    "/dev/sda1: LABEL=\"factory\" TYPE=\"partition_table\"\n"
    "/dev/mmcblk0p3: PARTLABEL=\"Factory\" PARTUUID=\"3\"\n";
// A volume's name comes several lines after its number, so the search has to remember the latest
// Volume ID line: "1 (on ubi0)" followed by the name factory gives ubi0_1. The first volume has
// another name and must not win.
const char *kUbinfo =
    "UBI version:                    1\n"
    "Count of UBI devices:           1\n"
    "\n"
    "ubi0\n"
    "Volume ID:   0 (on ubi0)\n"
    "Type:        dynamic\n"
    "Name:        u-boot-env\n"
    "===================================\n"
    "Volume ID:   1 (on ubi0)\n"
    "Type:        static\n"
    "Alignment:   1\n"
    "Size:        1 LEBs (126976 bytes, 124.0 KiB)\n"
    "Data bytes:  65536 bytes (64.0 KiB)\n"
    "State:       OK\n"
    "Name:        factory\n";

// A board whose flash is described by /proc/mtd, blkid and ubinfo as given (nullptr: absent/silent).
void storage_board(const tqtest::Board &board, const char *model, const std::string *mtd, const char *blkid,
                   const char *ubinfo) {
  if (model) board.hw("model", std::string(model) + "\n");
  if (mtd) board.write("/proc/mtd", *mtd);
  // The outputs go into files that the scripts print with cat, so their quotes need no escaping in
  // the shell.
  board.write("/out/blkid", blkid ? blkid : "");
  board.write("/out/ubinfo", ubinfo ? ubinfo : "");
  board.tool("blkid", "cat '" + board.path("/out/blkid") + "'");
  board.tool("ubinfo", "cat '" + board.path("/out/ubinfo") + "'");
}

// The order is the flash table, then blkid, then ubinfo, and the first hit ends the search; the
// two flags say which tools may have run. The expected text "(null)" means that nothing was found.
TEST(ArtPosition, SearchOrder) {
  struct Case {
    const char *model;
    const std::string *mtd;
    const char *blkid, *ubinfo;
    const char *expected;
    bool blkid_runs, ubinfo_runs;
  } cases[] = {
      {"pk84", &kMtdWithArt, kBlkidArt, kUbinfo, "mtd2", false, false},
      {"pk84", &kMtdArtInsideAName, kBlkidArt, kUbinfo, "mtd1", false, false},  // any line holding "art"
      {"ty13", &kMtdWithSettings, kBlkidArt, kUbinfo, "mtd4", false, false},
      {"pk84", &kMtdWithSettings, kBlkidArt, kUbinfo, "mmcblk0p2", true, false},
      {"pk84", nullptr, kBlkidFactory, kUbinfo, "mmcblk0p2", true, false},
      {"jq61", nullptr, kBlkidArt, kUbinfo, "ubi0_1", true, true},  // 0:ART is no factory label on jq61
      {"jq61", nullptr, kBlkidFactory, kUbinfo, "mmcblk0p3", true, false},
      {nullptr, &kMtdWithSettings, nullptr, kUbinfo, "ubi0_1", true, true},
      {"pk84", &kMtdOddName, nullptr, nullptr, "(null)", true, true},  // "mtd2 x" is no device name
      {"pk84", nullptr, nullptr, nullptr, "(null)", true, true},
  };
  for (const Case &c : cases) {
    tqtest::Board board;
    storage_board(board, c.model, c.mtd, c.blkid, c.ubinfo);
    tqtest::on_board(board, [&] { EXPECT_EQ(take(get_device_art_position()), c.expected); });
    EXPECT_EQ(board.calls("blkid").size(), c.blkid_runs ? 1U : 0U) << c.expected;
    EXPECT_EQ(board.calls("ubinfo"), c.ubinfo_runs ? std::vector<std::string>{"ubinfo -a"} : std::vector<std::string>{})
        << c.expected;
  }
}

// A factory partition with a distinct ten-character password at each of the four offsets.
std::string factory_image() {
  // The image reaches past the last field, which ends at 16448 + 10 = 16458. Each replacement puts
  // in as many bytes as it takes out, so the later offsets do not move.
  std::string image(20000, '\xff');
  image.replace(64, 10, "pw64abcdef");
  image.replace(256, 10, "pw256ghijk");
  image.replace(1104, 10, "pw1104lmno");
  image.replace(16448, 10, "pw16448pqr");
  return image;
}

// Each password names its own offset, so a wrong offset shows in the result. With bs=1 the skip
// value is that offset in bytes. For pk82 and for a board without a model dd must not run.
TEST(UniquePassword, ReadAtTheModelsOffset) {
  struct Case {
    const char *model, *password, *skip;
  } cases[] = {
      {"pk84", "pw64abcdef", "64"},    {"jq61", "pw64abcdef", "64"},   {"hw31", "pw256ghijk", "256"},
      {"vy54", "pw256ghijk", "256"},   {"fu25", "pw1104lmno", "1104"}, {"pk88", "pw16448pqr", "16448"},
      {"wz71", "pw16448pqr", "16448"}, {"pk82", "(null)", nullptr},    {nullptr, "(null)", nullptr},
  };
  for (const Case &c : cases) {
    tqtest::Board board;
    storage_board(board, c.model, &kMtdWithArt, nullptr, nullptr);
    board.write("/dev/mtd2", factory_image());
    // Records the call and then runs the real dd; the absolute path keeps the script from finding
    // itself.
    board.tool("dd", "exec /bin/dd \"$@\"");
    tqtest::on_board(board, [&] { EXPECT_EQ(take(get_device_unique_password()), c.password); });
    const std::vector<std::string> expected_dd =
        c.skip ? std::vector<std::string>{"dd if=" + board.path("/dev/mtd2") + " bs=1 count=10 skip=" + c.skip}
               : std::vector<std::string>{};
    EXPECT_EQ(board.calls("dd"), expected_dd) << (c.model ? c.model : "no model");
  }
}

// Two ways to get no password: with kMtdOddName no partition is found and dd is not started, with
// kMtdWithArt dd runs once on an empty device.
TEST(UniquePassword, NoPartitionOrNoDataGivesNull) {
  for (const std::string *mtd : {&kMtdOddName, &kMtdWithArt}) {
    tqtest::Board board;
    storage_board(board, "pk84", mtd, nullptr, nullptr);
    board.write("/dev/mtd2", "");  // an empty partition yields nothing to return
    board.tool("dd", "exec /bin/dd \"$@\"");
    tqtest::on_board(board, [] { EXPECT_EQ(get_device_unique_password(), nullptr); });
    // Comparing addresses is enough, because the loop walks over pointers to these two constants.
    EXPECT_EQ(board.calls("dd").size(), mtd == &kMtdWithArt ? 1U : 0U);
  }
}

// An unlisted or absent model returns -1 and leaves the buffer as it was. A short buffer still
// succeeds with the name cut: "WAN/LAN1" in 4 bytes becomes "WAN".
TEST(SilkprintName, ModelTable) {
  struct Case {
    const char *model;
    int result;
    const char *label;
  } cases[] = {{"kj43", 0, "LAN1"}, {"pk90", 0, "WAN/LAN1"}, {"pk84", -1, "untouched"}, {nullptr, -1, "untouched"}};
  for (const Case &c : cases) {
    tqtest::Board board;
    if (c.model) board.hw("model", std::string(c.model) + "\n");
    tqtest::on_board(board, [&] {
      char buf[16] = "untouched";
      EXPECT_EQ(get_device_silkprint_name(buf, sizeof buf), c.result);
      EXPECT_STREQ(buf, c.label);
      char small[4] = {};
      if (c.result == 0) {
        EXPECT_EQ(get_device_silkprint_name(small, sizeof small), 0);
        EXPECT_EQ(std::string(small), std::string(c.label).substr(0, 3));
      }
      EXPECT_EQ(get_device_silkprint_name(nullptr, 16), -1);
    });
  }
}

// A pk82 whose PHY answers `reg2`, `reg3` through the tool that the board carries.
void pk82_board(const tqtest::Board &board, const char *tool, const char *reg2, const char *reg3) {
  board.hw("model", "pk82\n");
  if (std::string(tool) == "mii_mgr") {
    // The empty file marks the tool as present on the board, and the script below gives the
    // answers. In both scripts the fifth argument is the register number, as in "-g -p 5 -r 2".
    board.write("/usr/sbin/mii_mgr", "");
    board.tool("mii_mgr", std::string("case \"$5\" in 2) echo 'Get: phy[5].reg[2] = ") + reg2 +
                              "' ;; 3) echo 'Get: phy[5].reg[3] = " + reg3 + "' ;; esac");
  } else {
    board.write("/usr/bin/mdio", "");
    // mdio prints just the number with a 0x prefix, unlike the longer line of mii_mgr, so both
    // reply formats get tested.
    board.tool("mdio", std::string("case \"$5\" in 2) echo 0x") + reg2 + " ;; 3) echo 0x" + reg3 + " ;; esac");
  }
}

// The parts are compared as numbers, major first: 4.10 passes because 10 is above 6, although the
// text "10" sorts before "6"; 3.9 is refused because 3 is below 4. A null major version gives 0.
TEST(ReduceVersionUpgrade, Pk82WithTheNewPhyRefusesVersionsBelow4Point6) {
  struct Case {
    const char *major, *minor;
    int expected;
  } cases[] = {{"4", "5", 1}, {"4", "6", 0}, {"3", "9", 1}, {"5", "0", 0}, {"4", "10", 0}, {"0", "0", 1}};
  for (const char *tool : {"mii_mgr", "mdio"}) {
    tqtest::Board board;
    pk82_board(board, tool, "03a2", "a411");
    const tqtest::UseBoard use(board);
    for (const Case &c : cases)
      EXPECT_EQ(reduce_version_upgrade_check(c.major, c.minor), c.expected) << tool << " " << c.major << "." << c.minor;
    EXPECT_EQ(reduce_version_upgrade_check(nullptr, "5"), 0);
  }
  // A fresh board starts with an empty call log, so it shows the commands of a single check:
  // register 2, then register 3.
  tqtest::Board board;
  pk82_board(board, "mii_mgr", "03a2", "a411");
  const tqtest::UseBoard use(board);
  reduce_version_upgrade_check("4", "5");
  EXPECT_EQ(board.calls("mii_mgr"), (std::vector<std::string>{"mii_mgr -g -p 5 -r 2", "mii_mgr -g -p 5 -r 3"}));
}

// Every case asks about 4.5, which the pk82 above refuses, so a 0 here comes from the changed
// board. The mdio case keeps register 2 and changes register 3, which shows that the first
// register alone does not decide. The last case shows that a model given only in the store does
// not count.
TEST(ReduceVersionUpgrade, AnyOtherBoardNeverRefuses) {
  struct Case {
    const char *what;
    void (*setup)(const tqtest::Board &);
  } cases[] = {
      {"other PHY", [](const tqtest::Board &b) { pk82_board(b, "mii_mgr", "004d", "d072"); }},
      {"other PHY via mdio", [](const tqtest::Board &b) { pk82_board(b, "mdio", "03a2", "a400"); }},
      {"no PHY tool",
       [](const tqtest::Board &b) {
         pk82_board(b, "mii_mgr", "03a2", "a411");
         b.remove("/usr/sbin/mii_mgr");
       }},
      {"other model",
       [](const tqtest::Board &b) {
         pk82_board(b, "mii_mgr", "03a2", "a411");
         b.hw("model", "pk84\n");
       }},
      {"model only as an override",
       [](const tqtest::Board &b) {
         pk82_board(b, "mii_mgr", "03a2", "a411");
         b.remove("/proc/tq-hw-info/model");
         b.uci("board_special", "config hardware 'hardware'\n\toption model 'pk82'\n");
       }},
  };
  for (const Case &c : cases) {
    tqtest::Board board;
    c.setup(board);
    const tqtest::UseBoard use(board);
    EXPECT_EQ(reduce_version_upgrade_check("4", "5"), 0) << c.what;
  }
}

}  // namespace

namespace {

TEST(ArtPosition, WithoutASystemRootTheCommandsNameTheFirmwarePaths) {
  // The flash table is read only when it is there; a host has none, so the child gets a /proc of its own.
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  tqtest::Board board;
  board.tool("cat");
  board.tool("blkid");
  board.tool("ubinfo");
  board.tool("ls");
  board.mkdir("/real-proc");
  tqtest::on_board(board, [&] {
    unsetenv("TQ_UTILS_ROOT");
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    const std::string real_proc = board.path("/real-proc");
    ASSERT_EQ(mount("proc", real_proc.c_str(), "proc", 0, nullptr), 0);
    ASSERT_EQ(mount("tmpfs", "/proc", "tmpfs", 0, nullptr), 0);
    // The readers reopen what they looked at through /proc/self.
    ASSERT_EQ(symlink((real_proc + "/self").c_str(), "/proc/self"), 0);
    tqtest::write_file_at("/proc/mtd", kMtdHeader);
    EXPECT_EQ(get_device_art_position(), nullptr);
    EXPECT_EQ(device_has_simo(), 0);
  });
  EXPECT_EQ(board.calls("cat").front(), "cat /proc/mtd");
  EXPECT_EQ(board.calls("ls"), std::vector<std::string>{"ls /sys/class/net"});
}

}  // namespace
