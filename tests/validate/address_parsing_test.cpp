/*
 * Checks how address text becomes a family with its bytes in network order, and how such an
 * address is cut down to its subnet. Outputs are filled with a marker byte before most calls, so
 * the tests can tell bytes that were written from bytes left alone. The subnet tests build both
 * their inputs and their expected networks with the parser, so a fault in parsing can show up
 * there too. Failed calls have to leave the output exactly as it was.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Fixes the layout at compile time: the family in the first 4 bytes, then 16 bytes for the
// address. With 4 and 16 making up the 20, there is no padding, so the memcmp checks below compare
// real fields alone.
static_assert(sizeof(ip_addr_bin) == 20);
static_assert(offsetof(ip_addr_bin, family) == 0);
static_assert(offsetof(ip_addr_bin, address) == 4);

namespace {

// Fills the whole struct with 0xAA, so that a byte left alone can be told from one set to zero.
ip_addr_bin sentinel() {
  ip_addr_bin r;
  std::memset(&r, 0xAA, sizeof r);
  return r;
}

// A failed parse is reported but does not stop the test; the caller then goes on with whatever the
// struct holds.
ip_addr_bin parsed(const char *text) {
  ip_addr_bin r = sentinel();
  EXPECT_EQ(ip_addr_str_to_bin(text, &r), 0) << text;
  return r;
}

// As int the bytes are printed as numbers when a comparison fails. `n` is 4 for IPv4 and 16 for
// IPv6.
std::vector<int> bytes(const ip_addr_bin &r, size_t n) { return std::vector<int>(r.address, r.address + n); }

}  // namespace

// The text decides the family. IPv4 fills the first four address bytes and IPv6 all sixteen, so
// the bytes past an IPv4 address carry no meaning.
TEST(AddressToBin, ParsesBothFamilies) {
  ip_addr_bin r = parsed("127.0.0.1");
  EXPECT_EQ(r.family, AF_INET);
  EXPECT_EQ(bytes(r, 4), (std::vector<int>{127, 0, 0, 1}));
  EXPECT_EQ(r.address[4], 0xAA) << "the last 12 bytes are left as they were";
  EXPECT_EQ(r.address[15], 0xAA);

  r = parsed("255.255.255.255");  // 15 characters, the longest IPv4 text
  EXPECT_EQ(r.family, AF_INET);

  r = parsed("::1");
  EXPECT_EQ(r.family, AF_INET6);
  EXPECT_EQ(bytes(r, 16), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));

  r = parsed("::ffff:1.2.3.4");  // an IPv4-mapped literal is IPv6
  EXPECT_EQ(r.family, AF_INET6);
  EXPECT_EQ(bytes(r, 16), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 1, 2, 3, 4}));
}

// Two refusals are told apart: -3 for text that is no address, and -1 for a null argument or text
// of 128 characters or more. The cases of 127 and 128 characters stand on either side of that
// limit. Blanks, a prefix length and a zone such as `%eth0` are refused, not cut off.
TEST(AddressToBin, RefusesAnythingButAnExactLiteralAndLeavesTheOutputAlone) {
  struct Case {
    std::string text;
    int result;
  };
  const Case cases[] = {
      {"", -3},
      {"10.0.0.0/8", -3},
      {"fe80::/64", -3},
      {" 1.2.3.4", -3},
      {"1.2.3.4 ", -3},
      {"::1\n", -3},
      {"fe80::1%eth0", -3},
      {"1.2.3.256", -3},
      {"255.255.255.2555", -3},
      {std::string(79, '1'), -3},
      {std::string(80, '1'), -3},
      {std::string(127, ':'), -3},
      {std::string(128, '1'), -1},
      {"::1" + std::string(125, ' '), -1},
      {std::string(100000, '1'), -1},
  };
  for (const Case &c : cases) {
    ip_addr_bin r = sentinel();
    const ip_addr_bin before = r;
    // Prints the length and the first 20 characters, as one case is 100000 characters long.
    EXPECT_EQ(ip_addr_str_to_bin(c.text.c_str(), &r), c.result) << c.text.size() << ": " << c.text.substr(0, 20);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << c.text.substr(0, 20);
  }
  ip_addr_bin r;
  EXPECT_EQ(ip_addr_str_to_bin(nullptr, &r), -1);
  EXPECT_EQ(ip_addr_str_to_bin("1.2.3.4", nullptr), -1);
}

TEST(SubnetOfAddress, KeepsThePrefixBitsOfEitherFamily) {
  struct Case {
    const char *address;
    unsigned prefix;
    const char *network;
  };
  for (const Case &c :
       {Case{"192.168.1.77", 24, "192.168.1.0"}, Case{"192.168.1.77", 32, "192.168.1.77"},
        Case{"192.168.1.77", 0, "0.0.0.0"}, Case{"192.168.1.77", 23, "192.168.0.0"},
        Case{"192.168.1.255", 25, "192.168.1.128"}, Case{"255.255.255.255", 1, "128.0.0.0"},
        Case{"2001:db8:abcd:12ff:ffff::1", 128, "2001:db8:abcd:12ff:ffff::1"},
        Case{"2001:db8:abcd:12ff:ffff::1", 0, "::"}, Case{"2001:db8:abcd:12ff:ffff::1", 60, "2001:db8:abcd:12f0::"},
        Case{"2001:db8:abcd:12ff:ffff::1", 64, "2001:db8:abcd:12ff::"},
        Case{"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 127, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"},
        Case{"ffff::", 9, "ff80::"}}) {
    const ip_addr_bin address = parsed(c.address);
    const ip_addr_bin expected = parsed(c.network);
    // Just the bytes that belong to the family are compared; for IPv4 the other twelve are left
    // out.
    const size_t n = address.family == AF_INET ? 4 : 16;
    ip_addr_bin net = sentinel();
    ASSERT_EQ(get_address_s_net(&address, c.prefix, &net), 0) << c.address << "/" << c.prefix;
    EXPECT_EQ(net.family, address.family);
    EXPECT_EQ(bytes(net, n), bytes(expected, n)) << c.address << "/" << c.prefix;

    // Input and output may be the same struct, so the function must not lose a part of the address
    // it still needs by writing the result.
    ip_addr_bin in_place = address;
    ASSERT_EQ(get_address_s_net(&in_place, c.prefix, &in_place), 0);
    EXPECT_EQ(bytes(in_place, n), bytes(expected, n)) << "in place: " << c.address << "/" << c.prefix;
  }
}

// The largest prefix depends on the family: 128 is good for IPv6 but refused for IPv4, where 32 is
// the limit.
TEST(SubnetOfAddress, RefusesBadFamiliesAndPrefixesWithoutTouchingTheOutput) {
  ip_addr_bin v4 = parsed("192.168.1.77");
  ip_addr_bin v6 = parsed("2001:db8::1");
  // A copy of the good IPv4 address with just the family changed, so its refusal at the valid
  // prefix 24 comes from the family.
  ip_addr_bin none = v4;
  none.family = 0;
  struct Case {
    const ip_addr_bin *address;
    unsigned prefix;
  };
  // 4294967295 is the largest 32-bit value; adding 7 to it to round up to whole bytes would wrap
  // to 6, so it has to be refused before such arithmetic.
  for (const Case &c : {Case{&v4, 33}, Case{&v4, 128}, Case{&v6, 129}, Case{&v6, 4294967295U}, Case{&none, 24}}) {
    ip_addr_bin net = sentinel();
    const ip_addr_bin before = net;
    EXPECT_EQ(get_address_s_net(c.address, c.prefix, &net), -1) << c.address->family << "/" << c.prefix;
    EXPECT_EQ(std::memcmp(&net, &before, sizeof net), 0);
  }
  ip_addr_bin net;
  EXPECT_EQ(get_address_s_net(nullptr, 24, &net), -1);
  EXPECT_EQ(get_address_s_net(&v4, 24, nullptr), -1);
}
