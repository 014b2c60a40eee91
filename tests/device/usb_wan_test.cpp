/*
 * Checks how a supported USB Ethernet adapter is told from other network devices by its uevent
 * text, and how get_device_usbwan_port picks one. The first test feeds single uevent files to
 * is_usbethernet_device. The others build a board with several interfaces and vary the configured
 * name, the OTG node, the store and the buffer.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstring>
#include <string>

#include "support/fixture.h"

namespace {

// The order of the lines matters, as the driver is looked for on the second one. PRODUCT holds
// vendor, product and version in hex without leading zeros, so a vendor id can have three digits,
// such as bda.
std::string uevent(const std::string &driver, const std::string &product) {
  return "DEVTYPE=usb_interface\nDRIVER=" + driver + "\nPRODUCT=" + product + "\nTYPE=0/0/0\n";
}

// The r8152, r8157 and ax_usb_nic drivers are accepted here by name. The generic cdc_ether also
// needs a known vendor: 1a86 and fe6 pass, while bda is refused under it although the same device
// passes with r8152.
TEST(UsbEthernet, DriverAndVendorRules) {
  struct Case {
    std::string text;
    int expected;
  } cases[] = {
      {uevent("r8152", "bda/8152/3000"), 1},
      {uevent("r8157", "bda/8157/3000"), 1},
      {uevent("ax_usb_nic", "b95/1790/200"), 1},
      {uevent("cdc_ether", "1a86/e395/100"), 1},
      {uevent("cdc_ether", "fe6/9700/101"), 1},
      {uevent("cdc_ether", "bda/8152/3000"), 0},
      {uevent("cdc_ether", "1a86abc/e395/100"), 0},  // vendor id over 6 characters
      {uevent("cdc_ether", "1a86"), 0},              // no '/' after the vendor
      {"DEVTYPE=usb_interface\nDRIVER=cdc_ether\n", 0},
      {uevent("e1000e", "1a86/e395/100"), 0},
      {"DRIVER=r8152\nDEVTYPE=usb_interface\n", 0},  // the driver is read from the second line only
      {"", 0},
  };
  tqtest::Board board;
  for (const Case &c : cases) {
    board.write("/uevent", c.text);
    EXPECT_EQ(is_usbethernet_device(board.path("/uevent").c_str()), c.expected) << c.text;
  }
  EXPECT_EQ(is_usbethernet_device(board.path("/missing").c_str()), 0);
  EXPECT_EQ(is_usbethernet_device(nullptr), 0);
}

// A board with a USB OTG port, two supported adapters, one unsupported NIC and a bridge.
void usb_board(const tqtest::Board &board) {
  board.hw("usb-otg", "true\n");
  board.write("/sys/class/net/eth0/device/uevent", uevent("e1000e", "8086/15bc/0"));
  board.write("/sys/class/net/eth1/device/uevent", uevent("r8152", "bda/8152/3000"));
  board.write("/sys/class/net/usb0/device/uevent", uevent("cdc_ether", "1a86/e395/100"));
  // The bridge has no device folder, so the search meets an interface whose uevent file cannot be
  // opened.
  board.mkdir("/sys/class/net/br-lan");
  // The section has no ifname, which leaves the choice to the directory search.
  board.uci("usbethernet", "config usbwan 'usbwan'\n");
}

// What the directory lists first among the supported adapters.
std::string first_listed_adapter(const tqtest::Board &board) {
  DIR *d = opendir(board.path("/sys/class/net").c_str());
  std::string first;
  // readdir promises no sorted order, so the expected adapter is found by listing the same
  // directory and not fixed as eth1 or usb0.
  while (const dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (first.empty() && (name == "eth1" || name == "usb0")) first = name;
  }
  closedir(d);
  return first;
}

// Checks the return code itself and hands back the text. The buffer starts zeroed, so a failure
// that leaves it untouched reads as an empty string.
std::string usbwan_port(int expected_result = 0) {
  char buf[32] = {};
  EXPECT_EQ(get_device_usbwan_port(buf, sizeof buf), expected_result);
  return buf;
}

TEST(UsbWanPort, FirstListedSupportedAdapter) {
  tqtest::Board board;
  usb_board(board);
  const tqtest::UseBoard use(board);
  // Comparing the count before and after shows that the search closes the directory and the files
  // it opens, even when it stops at the first match.
  const int fds = tqtest::open_fd_count();
  EXPECT_EQ(usbwan_port(), first_listed_adapter(board));
  EXPECT_EQ(tqtest::open_fd_count(), fds);
}

TEST(UsbWanPort, ConfiguredName) {
  struct Case {
    const char *ifname;
    int result;
    const char *port;
  } cases[] = {
      {"usb0", 0, "usb0"},       {"eth1", 0, "eth1"},  {"eth0", -1, ""},  // configured but not a supported adapter
      {"usbwan0", 0, "usbwan0"}, {"usbwan01", -1, ""},  // 8 characters never match, not even by their first seven
  };
  for (const Case &c : cases) {
    tqtest::Board board;
    usb_board(board);
    board.write("/sys/class/net/usbwan0/device/uevent", uevent("r8152", "bda/8152/3000"));
    // This interface is a supported adapter too, so the refusal of usbwan01 can come only from the
    // length of its name.
    board.write("/sys/class/net/usbwan01/device/uevent", uevent("r8152", "bda/8152/3000"));
    board.uci("usbethernet", std::string("config usbwan 'usbwan'\n\toption ifname '") + c.ifname + "'\n");
    const tqtest::UseBoard use(board);
    EXPECT_EQ(usbwan_port(c.result), c.port) << c.ifname;
  }
}

TEST(UsbWanPort, OtgPortStoreAndBuffer) {
  // A missing node, the text false and an empty node must all switch the port off, even though
  // supported adapters are present.
  for (const char *otg : {static_cast<const char *>(nullptr), "false\n", ""}) {
    tqtest::Board board;
    usb_board(board);
    if (otg)
      board.hw("usb-otg", otg);
    else
      board.remove("/proc/tq-hw-info/usb-otg");
    const tqtest::UseBoard use(board);
    EXPECT_EQ(usbwan_port(-1), "") << (otg ? otg : "no node");
  }
  tqtest::Board board;
  usb_board(board);
  const tqtest::UseBoard use(board);
  char small[3] = {};
  EXPECT_EQ(get_device_usbwan_port(small, sizeof small), 0);
  // Three bytes hold two characters and the terminator. Either adapter may be listed first, so the
  // length is checked and not the text.
  EXPECT_EQ(std::strlen(small), 2U);
  EXPECT_EQ(get_device_usbwan_port(nullptr, 8), -1);
  // The OTG node and the adapters are still there, so the missing store alone causes the refusal.
  board.remove("/etc/config");  // no store: no answer
  EXPECT_EQ(usbwan_port(-1), "");
}

}  // namespace
