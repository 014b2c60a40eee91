#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform_board.h"
#include "support/fixture.h"

namespace {

using tqtest::Models;

const std::string kServer = TQ_FIRMWARE_SERVER;
// Must equal the text that the URL buffers are filled with before a call; finding it afterwards
// proves that the call wrote nothing there.
const char kUntouched[] = "untouched";

// The path may hold an edition as well: "zd22" with "nand/rc" ends in /firmware/zd22/nand/rc.
std::string address(const std::string &code, const std::string &path) {
  return kServer + "/firmware/" + code + "/" + path;
}

// What the board holds besides its model code.
struct Unit {
  bool nand = false;
  bool orb = false;
  std::string version = "4.5.0";
  std::string partner;
  std::string firmware_type;
  std::string upgrade;  // the upgrade configuration

  // The setters return the object itself so that calls can be chained on a temporary. Copy the
  // result to keep it, as the tests do with `open`; a reference would dangle once the statement
  // ends.
  Unit &with_nand() {
    nand = true;
    return *this;
  }
  Unit &orb_unit() {
    orb = true;
    return *this;
  }
  Unit &with_version(std::string v) {
    version = std::move(v);
    return *this;
  }
  Unit &with_partner(std::string p) {
    partner = std::move(p);
    return *this;
  }
  Unit &with_type(std::string t) {
    firmware_type = std::move(t);
    return *this;
  }
  Unit &with_upgrade(std::string u) {
    upgrade = std::move(u);
    return *this;
  }
};

// An empty type or upgrade text leaves that file out, while version and partner are written in any
// case, so a unit without a partner has a file with a blank line.
void prepare(const tqtest::Board &board, const std::string &model, const Unit &s) {
  tqtest::set_model(board, model);
  if (s.nand) board.hw("nand", "1\n");
  board.write("/etc/tqversion", s.version + "\n");
  board.write("/tmp/tq_partner", s.partner + "\n");
  if (!s.firmware_type.empty()) board.write("/etc/firmware_type", s.firmware_type + "\n");
  if (!s.upgrade.empty()) board.uci("upgrade", s.upgrade);
  board.write("/etc/fw_env_tq.config", "/dev/mtd1 0x0 0x10000\n");
  // ORB units print the same model line whatever their code, so the differing editions expected
  // for "dn38" and "dn33" must come from the model code.
  board.tool("fw_printenv", s.orb ? "echo model=ORB-K1; echo partner=x" : "echo model=" + model);
}

void expect_urls(const std::string &model, const Unit &s, const std::string &release, const std::string &rc) {
  SCOPED_TRACE("model '" + model + "'");
  tqtest::Board board;
  prepare(board, model, s);
  tqtest::on_board(board, [&] {
    // Filled beforehand so that an address left alone can be told from one set to an empty string.
    char url[256] = "untouched", rc_url[256] = "untouched";
    platform_get_frimware_url(url, sizeof url, rc_url, sizeof rc_url);
    EXPECT_EQ(std::string(url), release);
    EXPECT_EQ(std::string(rc_url), rc);
  });
}

TEST(FirmwareUrl, DefaultAddressesPerModel) {
  for (const std::string m : {"zd21", "wz72", "fu26", "zd23", "zd24", "jq62", "dn36", "dn37", "dn35", "pk86-v2",
                              "ty12", "pk81", "kj41", "fu21", "qr12", "hw31", "fu23", "fu24", "ty11", "kj42"})
    expect_urls(m, Unit(), address(m, "release4"), address(m, "rc"));
  // The upper-case code still selects release4, and the address keeps the spelling of the board.
  expect_urls("ZD21", Unit(), address("ZD21", "release4"), address("ZD21", "rc"));
  // The NAND node moves both addresses of this model into a nand directory; the next line is the
  // same model without it.
  expect_urls("zd22", Unit().with_nand(), address("zd22", "nand/release4"), address("zd22", "nand/rc"));
  expect_urls("zd22", Unit(), address("zd22", "release4"), address("zd22", "rc"));
  // These codes, like the empty one below, use "release" instead of "release4"; the candidate path
  // is "rc" in both groups.
  for (const std::string m : {"pk83", "hw32", "pk84-open", "dn38", "dn33", "dn37v2"})
    expect_urls(m, Unit(), address(m, "release"), address(m, "rc"));
  expect_urls("", Unit(), address("", "release"), address("", "rc"));
}

TEST(FirmwareUrl, OpenAndKestrelEditions) {
  // The "-op1" in the version selects the open edition, though only for some models: "pk83" below
  // keeps its plain address.
  const Unit open = Unit().with_version("4.5.0-op1");
  expect_urls("pk90", open, address("pk90-open", "release"), address("pk90-open", "rc"));
  // The open edition replaces the whole code, so "PK90" comes out in lower case, unlike the
  // Kestrel address of "Pk90", which keeps its spelling.
  expect_urls("PK90", open, address("pk90-open", "release"), address("pk90-open", "rc"));
  expect_urls("pk84", open, address("pk84-open", "release"), address("pk84-open", "rc"));
  expect_urls("pk84", Unit(), address("pk84", "release"), address("pk84", "rc"));
  expect_urls("pk83", open, address("pk83", "release"), address("pk83", "rc"));
  const Unit kestrel = Unit().with_partner("KESTREL");
  // The partner is matched without regard to case and changes the release address alone; the
  // candidate stays outside the kestrel directory.
  expect_urls("Pk90", kestrel, address("Pk90", "kestrel/release"), address("Pk90", "rc"));
  // With both an open version and the partner set, the open edition wins and no kestrel directory
  // appears.
  expect_urls("pk90", Unit().with_version("4.5.0-op1").with_partner("kestrel"), address("pk90-open", "release"),
              address("pk90-open", "rc"));
  expect_urls("pk90", Unit().with_partner("other"), address("pk90", "release"), address("pk90", "rc"));
  expect_urls("pk84", kestrel, address("pk84", "release"), address("pk84", "rc"));
}

TEST(FirmwareUrl, OrbUnitsHaveTheirEditionAndNoReleaseCandidate) {
  expect_urls("dn38", Unit().orb_unit(), address("dn38", "orb-k1/release"), kUntouched);
  expect_urls("dn33", Unit().orb_unit(), address("dn33", "orb-k2/release"), kUntouched);
  expect_urls("dn37v2", Unit().orb_unit(), address("dn37v2", "orb-k3-pro/release"), kUntouched);
  // This model has no edition directory, yet being an ORB unit is enough to leave the candidate
  // buffer alone.
  expect_urls("pk83", Unit().orb_unit(), address("pk83", "release"), kUntouched);
  // Firmware type 2b is for ORB units only.
  expect_urls("dn38", Unit().orb_unit().with_type("2b"), address("dn38", "orb-k1/release"), kUntouched);
  expect_urls("dn38", Unit().with_type("2b"), kUntouched, kUntouched);
  // The type must match as a whole: "2bx" is treated like a unit without a type.
  expect_urls("dn38", Unit().with_type("2bx"), address("dn38", "release"), address("dn38", "rc"));
}

TEST(FirmwareUrl, ConfiguredAddressesWin) {
  const std::string mine = "http://10.0.0.1/fw/release";
  // Each option replaces its own address, so with just `url` set the candidate keeps its default.
  expect_urls("zd21", Unit().with_upgrade("config general 'general'\n\toption url '" + mine + "'\n"), mine,
              address("zd21", "rc"));
  // On an ORB unit even a configured candidate address is not reported.
  expect_urls("dn38", Unit().orb_unit().with_upgrade("config general 'general'\n\toption rc_url 'http://x/rc'\n"),
              address("dn38", "orb-k1/release"), kUntouched);
  expect_urls("pk84", Unit().with_upgrade("config general 'general'\n\toption url 'a'\n\toption rc_url 'b'\n"), "a",
              "b");
}

TEST(FirmwareUrl, CutToTheBufferAndNothingWithoutStore) {
  tqtest::Board board;
  prepare(board, "zd21", {});
  tqtest::on_board(board, [] {
    // Eleven characters and the terminator fit in `url`. The one-byte buffer has room for the
    // terminator alone, and its 'x' shows that it really gets written.
    char url[12], rc[1] = {'x'};
    platform_get_frimware_url(url, sizeof url, rc, sizeof rc);
    EXPECT_EQ(std::string(url), kServer.substr(0, 11));
    EXPECT_EQ(rc[0], '\0');
    // Null buffers of size zero must be tolerated; returning without a crash is the whole check.
    platform_get_frimware_url(nullptr, 0, nullptr, 0);
  });
  tqtest::Board no_store;
  // Written directly because set_model would also create the configuration store, whose absence is
  // what this case needs.
  no_store.hw("model", "zd21\n");
  tqtest::on_board(no_store, [] {
    char url[64] = "untouched", rc[64] = "untouched";
    platform_get_frimware_url(url, sizeof url, rc, sizeof rc);
    EXPECT_STREQ(url, kUntouched);
    EXPECT_STREQ(rc, kUntouched);
  });
}

int64_t max_size_on(const std::string &model, const std::string &mtd) {
  tqtest::Board board;
  tqtest::set_model(board, model);
  if (!mtd.empty()) board.write("/proc/mtd", mtd);
  // No row expects -1, so a child that ends without writing its answer fails the comparison.
  int64_t size = -1;
  // The child reports its answer through a file: the model cache needs a process of its own.
  tqtest::on_board(board, [&] { board.write("/answer", std::to_string(platform_get_firmware_max_size())); });
  const std::string answer = board.read("/answer");
  if (!answer.empty()) size = std::stoll(answer);
  return size;
}

const char kMtdHead[] = "dev:    size   erasesize  name\n";

TEST(FirmwareMaxSize, ModelTable) {
  const int64_t MiB = 1 << 20;
  const struct {
    Models models;
    int64_t bytes;
  } rows[] = {
      {{"fu21", "kj42"}, 64 * MiB},
      {{"qr12", "ty13"}, 128 * MiB},
      {{"ty11"}, 256 * MiB},
      {{"pk82", "dn34", "dn38", "pk90", "vy54", "vy57", "jq61", "vy56", "pk89", "vy52", "vy51"}, 8000000000},
      {{"FU21", "pk83", ""}, 0x1000000},  // from the table of partitions
  };
  // The partition is 0x01000000 bytes, 16 MiB, a size no fixed row uses, so an answer taken from
  // the wrong source shows up.
  const std::string mtd = std::string(kMtdHead) + "mtd3: 01000000 00010000 \"firmware\"\n";
  for (const auto &row : rows)
    for (const std::string &model : row.models) EXPECT_EQ(max_size_on(model, mtd), row.bytes) << model;
}

TEST(FirmwareMaxSize, PartitionTable) {
  // "rootfs" comes first with 0x400000 bytes and "firmware" second with 0xe00000, so the result
  // tells which name a model looks for, whatever the order of the lines.
  const std::string rootfs_first =
      std::string(kMtdHead) + "mtd2: 00400000 00010000 \"rootfs\"\nmtd3: 00e00000 00010000 \"firmware\"\n";
  // The size on the line after "0:HLOS" is added to its own: 0x02000000 + 0x01000000 is 32 + 16 =
  // 48 MiB. An absent or unreadable next line adds nothing, and two sizes of ffffffff must add up
  // without wrapping at 32 bits.
  const std::string hlos = "mtd4: 02000000 00020000 \"0:HLOS\"\n";
  const struct {
    std::string model, mtd;
    int64_t bytes;
  } cases[] = {
      {"pk83", rootfs_first, 0xe00000},
      {"", rootfs_first, 0xe00000},
      {"kj43", rootfs_first, 0x400000},
      {"vy53", rootfs_first, 0x400000},
      {"KJ43", rootfs_first, 0xe00000},
      {"pk83", std::string(kMtdHead) + "mtd0: 00040000 00010000 \"0:SBL1\"\nmtd9: 07000000 00020000 \"ubi\"\n",
       0x7000000},
      {"pk83", hlos + "mtd5: 01000000 00020000 \"rootfs\"\n", 48 << 20},
      {"pk83", hlos, 32 << 20},
      {"pk83", hlos + "garbage\n", 32 << 20},
      {"pk83", "mtd4: ffffffff 00020000 \"0:HLOS\"\nmtd5: ffffffff 00020000 \"x\"\n", int64_t{0xffffffff} * 2},
      {"pk83", std::string(kMtdHead) + "mtd1: 00010000 00010000 \"u-boot\"\n", 0},
      {"pk83", "", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(max_size_on(c.model, c.mtd), c.bytes) << c.model << "\n" << c.mtd;
}

// Sizes are in KiB, so 16384 is 16 MiB, which is also the answer for unknown models. Case is
// ignored for "DN37" but not for "DN37V2", which falls back to that default.
TEST(FlashSize, ModelTable) {
  const struct {
    Models models;
    bool nand;
    unsigned int kib;
  } rows[] = {
      {{"zd21", "dn36", "fu26", "pk86-v2", "wz72", "pk86", "pk85", "ZD21"}, false, 16384},
      {{"ty11", "fu21", "kj42"}, false, 524288},
      {{"zd24", "dn32", "dn37", "fu22", "DN37", "dn37v2", "qr12", "qr11", "wz71"}, false, 131072},
      {{"zd22", "jq62", "dn35"}, true, 131072},
      {{"zd22", "jq62", "Dn35"}, false, 16384},
      {{"kj41", "pk81"}, false, 32768},
      {{"DN37V2", "pk83", ""}, false, 16384},
      {{"pk83"}, true, 16384},
  };
  for (const auto &row : rows) {
    for (const std::string &model : row.models) {
      SCOPED_TRACE(model + (row.nand ? " nand" : ""));
      tqtest::Board board;
      tqtest::set_model(board, model);
      // The node is empty, so its presence alone must raise "zd22" from 16384 to 131072; "pk83"
      // ignores it.
      if (row.nand) board.hw("nand", "");
      tqtest::on_board(board, [&] { EXPECT_EQ(platform_get_flash_size(), row.kib); });
    }
  }
}

}  // namespace
