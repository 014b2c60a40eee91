/*
 * Feeds tables of texts to the tq-utils address and port checks and compares the exact number each
 * check returns. The checks don't agree on what success is: the two IPv4 text checks return 1 for
 * a good value, the mask, subnet and port number checks return 0 against -1, and the allow-list
 * and port text checks return 0 against 1. The tests share no state, so their order doesn't
 * matter.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

namespace {

// `result` is the raw return value, not a pass flag: 0 means refused in the IPv4 table but
// accepted in the mask table.
struct TextCase {
  const char *text;
  int result;
};

}  // namespace

// Strict form: exactly four parts and no blanks. "1.2.3" gets 0, although inet_aton would take it.
TEST(Ipv4Address, FollowsTheSystemParser) {
  for (const TextCase &c : {TextCase{"1.2.3.4", 1}, TextCase{"0.0.0.0", 1}, TextCase{"255.255.255.255", 1},
                            TextCase{"256.1.1.1", 0}, TextCase{"1.2.3", 0}, TextCase{"1.2.3.4.5", 0},
                            TextCase{" 1.2.3.4", 0}, TextCase{"1.2.3.4 ", 0}, TextCase{"", 0}, TextCase{"::1", 0}}) {
    EXPECT_EQ(if_a_string_is_a_valid_ipv4_address(c.text), c.result) << c.text;
  }
  EXPECT_EQ(if_a_string_is_a_valid_ipv4_address(nullptr), 0);
}

TEST(SubnetMask, AcceptsOnlyContiguousOnesFromTheTop) {
  for (const TextCase &c :
       {TextCase{"255.255.255.0", 0}, TextCase{"0.0.0.0", 0}, TextCase{"255.255.255.255", 0}, TextCase{"128.0.0.0", 0},
        TextCase{"255.255.255.254", 0}, TextCase{"255.255.128.0", 0}, TextCase{"255.255.255.256", -1},
        TextCase{"255.255.0.255", -1}, TextCase{"255.0.255.0", -1}, TextCase{"0.255.255.255", -1},
        TextCase{"255.255.255.253", -1}, TextCase{"255.255.255", -1}, TextCase{"", -1}}) {
    EXPECT_EQ(is_subnet_mask(c.text), c.result) << c.text;
  }
  EXPECT_EQ(is_subnet_mask(nullptr), -1);
}

TEST(SubnetNetmask, RefusesHostBitsUnderTheMask) {
  struct Case {
    const char *subnet, *mask;
    int result;
  };
  // 4294967296 is 2^32, which would become 0 in 32 bits. The "010" case doesn't settle the base:
  // decimal 10 and octal 8 both fit 255.0.0.0.
  for (const Case &c :
       {Case{"192.168.1.0", "255.255.255.0", 0}, Case{"192.168.1.1", "255.255.255.0", -1},
        Case{"192.168.0.0", "255.255.0.0", 0}, Case{"192.168.1.0", "255.255.0.0", -1}, Case{"0.0.0.0", "0.0.0.0", 0},
        Case{"0.0.0.0", "255.255.255.0", 0}, Case{"10.0.0.0", "0.0.0.0", -1}, Case{"10.1.2.3", "255.255.255.255", 0},
        // not four numbers of 0 to 255: refused rather than read in part or wrapped
        Case{"abc", "255.0.0.0", -1}, Case{"10.0.0", "255.0.0.0", -1}, Case{"256.0.0.0", "255.0.0.0", -1},
        Case{"10.0.0.0", "255.0.0.-1", -1},
        // each would pass if a number could wrap or trailing text were ignored
        Case{"10.0.0.4294967296", "255.255.255.0", -1}, Case{"10.0.0.0", "255.255.255.4294967296", -1},
        Case{"10.0.0.0000", "255.255.255.0", -1}, Case{"10.0.0.0.5", "255.255.255.0", -1},
        Case{"10.0.0.0/8", "255.0.0.0", -1}, Case{"10.0.0.0", "255.0.0.0 ", -1}, Case{" 10.0.0.0", "255.0.0.0", -1},
        Case{"+10.0.0.0", "255.0.0.0", -1}, Case{"10..0.0", "255.0.0.0", -1}, Case{"010.0.0.0", "255.0.0.0", 0}}) {
    EXPECT_EQ(check_subnet_netmask(c.subnet, c.mask), c.result) << c.subnet << " / " << c.mask;
  }
  EXPECT_EQ(check_subnet_netmask(nullptr, "255.0.0.0"), -1);
  EXPECT_EQ(check_subnet_netmask("10.0.0.0", nullptr), -1);
}

// Empty pieces are skipped, so "1..2.3.4" still has four while "..." has none. Letters don't fail
// a piece, so a result of 1 doesn't prove that a strict parser would take the text.
TEST(IpFormat, LooseFourPieceRule) {
  for (const TextCase &c : {
           TextCase{"1.2.3.4", 1}, TextCase{"255.255.255.255", 1}, TextCase{"0.0.0.0", 1}, TextCase{"1..2.3.4", 1},
           TextCase{"1.2.3.4x", 1}, TextCase{" 1.2.3.4\t", 1}, TextCase{".1.2.3.4.", 1}, TextCase{"a.b.c.d", 1},
           TextCase{"1.2.3.4         ", 1},   // 16 characters, the blanks trimmed
           TextCase{"1.2.3.4          ", 0},  // 17: refused before any parsing
           TextCase{"1.2.3", 0}, TextCase{"1.2.3.4.5", 0}, TextCase{"1.2.3.256", 0}, TextCase{"1.2.3.-1", 0},
           TextCase{"", 0}, TextCase{"...", 0}, TextCase{"1.2.3.4294967297", 0},  // would wrap to 1 in an int
       }) {
    EXPECT_EQ(str_check_ip_format(c.text), c.result) << '"' << c.text << '"';
  }
  EXPECT_EQ(str_check_ip_format(nullptr), 0);
}

TEST(AllowIp, ZeroForAcceptableEntries) {
  for (const TextCase &c : {
           TextCase{"0.0.0.0/0", 0},
           TextCase{"0.0.0.0/0,::/0", 0},
           TextCase{"10.0.0.0/8", 0},
           TextCase{"10.0.0.0/32", 0},
           TextCase{"10.0.0.0/0", 0},
           TextCase{"10.0.0.1", 0},
           TextCase{"10.0.0.0/x", 0},                 // no digits: its value is 0
           TextCase{"10.0.0.0/8,192.168.0.0/16", 0},  // only the first entry is read
           TextCase{"0.0.0.0/0 ", 0},
           TextCase{"10.0.0.0/8, 192.168.0.0/16 ", 0},  // blanks around entries
           TextCase{"10.0.0.0/33", 1},
           TextCase{"10.0.0.0/-1", 1},
           TextCase{"10.0.0.0/", 1},
           TextCase{"/8", 1},
           TextCase{"::/0", 1},
           TextCase{"::/0,0.0.0.0/0", 1},
           TextCase{"", 1},
           TextCase{"300.0.0.0/8", 1},
           TextCase{"10.0.0/8", 1},
           TextCase{"1111111111.1111111111.1111111111/8", 1},  // address part over 31 characters
       }) {
    EXPECT_EQ(check_allowip(c.text), c.result) << '"' << c.text << '"';
  }
  EXPECT_EQ(check_allowip(nullptr), 1);
}

// The loose rules read only a leading number of each field; a text the shell would split or run
// must not pass them, anywhere in a list.
TEST(AddressTexts, RefuseWhatTheShellWouldReadAsMore) {
  // The bad character may sit in the second entry, so the whole text must be scanned even though
  // only the first entry's numbers count. Blanks may surround an entry but not split it.
  for (const char *text :
       {"10.0.0.0/8;reboot", "1.2.3.4/32|id", "10.0.0.0/8 $(reboot)", "10.0.0.0/8\nreboot", "10.0.0.0/8`id`",
        "10.0.0.0/8&", "10.0.0.0/8>x", "10.0.0.0/8'", "10.0.0.0/8\"", "10.0.0.0/8\\", "10.0.0.0/ 8", "10.0.0.0/8\r",
        "10.0.0.0/8,1.2.3.4;reboot", "10.0.0.0/8,1.2 .3.4", "10.0.0.0/8*", "0.0.0.0/0;id", "0.0.0.0/0,::/0\n"}) {
    EXPECT_EQ(check_allowip(text), 1) << '"' << text << '"';
  }
  for (const char *text : {"1.2.3.4;reboot", "1.2.3.4|id", "1.2.3.4 x", "1. 2.3.4", "1.2.3.4\n", "1.2.3.4$x",
                           "1.2.3.4'", "1.2.3.4\\", "1.2.3.4\x7f"}) {
    EXPECT_EQ(str_check_ip_format(text), 0) << '"' << text << '"';
  }
}

// Empty text has no non-digit and gives 0, unlike null, so a 0 here doesn't mean a number is
// present.
TEST(PortText, OneForAnyNonDigit) {
  for (const TextCase &c : {TextCase{"8080", 0}, TextCase{"0", 0}, TextCase{"", 0}, TextCase{"80a", 1},
                            TextCase{"-1", 1}, TextCase{" 80", 1}, TextCase{"80\n", 1}, TextCase{"8\xB0", 1}}) {
    EXPECT_EQ(check_port_str(c.text), c.result) << c.text;
  }
  EXPECT_EQ(check_port_str(nullptr), 1);
}

// In a 16-bit parameter 65536 would wrap to 0 and -1 to 65535, both legal.
TEST(PortNumber, LegalUpTo65535) {
  EXPECT_EQ(check_port_whether_legal(0), 0);
  EXPECT_EQ(check_port_whether_legal(65535), 0);
  EXPECT_EQ(check_port_whether_legal(65536), -1);
  EXPECT_EQ(check_port_whether_legal(static_cast<unsigned int>(-1)), -1);
}
