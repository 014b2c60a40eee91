// tqutil against the example boards: what each board answers, and how edits to a copy of a board
// change the answers.
#include <gtest/gtest.h>
#include <jansson.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;
using tqutil_test::BoardCopy;
using tqutil_test::on_example;
using Result = tqutil_test::Run;
using tqutil_test::tqutil;

// Each entry serves as a folder name under TQ_EXAMPLE_BOARDS and as the model that board must
// report, so the two have to stay identical.
constexpr const char *kBoards[] = {"pk84", "vy52", "kj43"};

using Section = std::map<std::string, std::optional<std::string>>;

// The sections stay apart because one name can occur in two of them: kj43 has a temperature value,
// which is absent, and a temperature capability, which is "no". A single map would let one
// overwrite the other.
struct Info {
  Section values, capabilities, platform;
};

// The three sections of `info`, "-" read as absent.
Info parse_text_info(const std::string &out) {
  Info info;
  // Lines ahead of any heading belong to the values; a heading moves this pointer, and later lines
  // go into the map it points at.
  Section *section = &info.values;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line == "capabilities:")
      section = &info.capabilities;
    else if (line == "platform:")
      section = &info.platform;
    else {
      // The name ends at the first space and the value starts after the padding, so "wan    eth1"
      // gives gap 3, value 7 and the text "eth1". Spaces inside a value survive, since the rest of
      // the line is taken whole. A line with no space leaves both positions at npos.
      const size_t gap = line.find(' ');
      const size_t value = line.find_first_not_of(' ', gap);
      // EXPECT_NE records the failure but does not leave the function, so the check after it must
      // skip the line: substr(npos) would throw.
      EXPECT_NE(value, std::string::npos) << line;
      if (value == std::string::npos) continue;
      const std::string text = line.substr(value);
      (*section)[line.substr(0, gap)] = text == "-" ? std::nullopt : std::optional<std::string>(text);
    }
  }
  return info;
}

// Turns one JSON object into the same map parse_text_info builds, so that the two can be compared
// directly. Nested objects are passed over because the root holds capabilities and platform beside
// its plain values. A null object, which json_object_get returns for a missing section, yields an
// empty map. The const_cast is there because jansson's iteration takes a non-const pointer;
// nothing is modified.
Section json_section(const json_t *object) {
  Section section;
  const char *key;
  const json_t *value;
  json_object_foreach(const_cast<json_t *>(object), key, value) {
    // Read back as info's text shows them: yes/no, decimal numbers, "-" for absent.
    if (json_is_object(value)) continue;
    // The type tests exclude one another; a real number or an array reaches the last branch and
    // fails the test under its key, as info's text has no form for it here.
    if (json_is_string(value))
      section[key] = json_string_value(value);
    else if (json_is_boolean(value))
      section[key] = json_is_true(value) ? "yes" : "no";
    else if (json_is_integer(value))
      section[key] = std::to_string(json_integer_value(value));
    else if (json_is_null(value))
      section[key] = std::nullopt;
    else
      ADD_FAILURE() << key << " is neither text, flag, number nor null";
  }
  return section;
}

// Gives nullopt after recording a failure when the text does not parse, so callers have to test
// the result before they dereference it.
std::optional<Info> parse_json_info(const std::string &out) {
  json_error_t error;
  json_t *root = json_loads(out.c_str(), 0, &error);
  if (root == nullptr) {
    ADD_FAILURE() << "not JSON: " << error.text << "\n" << out;
    return std::nullopt;
  }
  // json_object_get lends its references, so the root alone is released afterwards. That is fine
  // because json_section has by then copied keys and values into std::string.
  Info info{json_section(root), json_section(json_object_get(root, "capabilities")),
            json_section(json_object_get(root, "platform"))};
  json_decref(root);
  return info;
}

// An absent value never matches. The size comparison has to come before the subtraction, which
// would wrap around for a text shorter than the tail.
bool ends_with(const std::optional<std::string> &text, const std::string &tail) {
  return text && text->size() >= tail.size() && text->compare(text->size() - tail.size(), tail.size(), tail) == 0;
}

// Whole maps are compared, so a name that appears in one form and not in the other fails just as a
// differing value does. A value shown as "-" in the text must be null in the JSON.
TEST(Board, InfoAndItsJsonAgreeOnEveryValue) {
  for (const char *board : kBoards) {
    const Result text = on_example(board, {"info"});
    const Result json = on_example(board, {"info", "--json"});
    ASSERT_EQ(text.status, 0) << board << ": " << text.err;
    ASSERT_EQ(json.status, 0) << board << ": " << json.err;
    EXPECT_EQ(text.err, "") << board;
    EXPECT_EQ(json.err, "") << board;
    const std::optional<Info> from_json = parse_json_info(json.out);
    ASSERT_TRUE(from_json) << board;
    const Info from_text = parse_text_info(text.out);
    EXPECT_EQ(from_text.values, from_json->values) << board;
    EXPECT_EQ(from_text.capabilities, from_json->capabilities) << board;
    EXPECT_EQ(from_text.platform, from_json->platform) << board;
    // Two outputs that both lost a section would still be equal, so these three checks make sure
    // that there was something to compare.
    EXPECT_EQ(from_json->values.at("model"), board);
    EXPECT_FALSE(from_json->capabilities.empty()) << board;
    EXPECT_FALSE(from_json->platform.empty()) << board;
  }
}

// The expectations are a selection: names that a board reports beyond those listed here do not
// fail the test. A std::nullopt means that the name must be present with a null value, which is
// different from not being reported.
TEST(Board, EachBoardShowsItsOwnHardware) {
  const struct {
    const char *board;
    std::map<std::string, std::optional<std::string>> values, capabilities, platform;
    // vy52 leaves release_tail null because its release address does not follow the default form;
    // its table compares the whole firmware_url under platform instead.
    const char *release_tail, *rc_tail;  // default server addresses, after the origin
  } cases[] = {
      {"pk84",
       {{"country_code", "US"},
        {"wan", "eth1"},
        {"usb_reset", "gpio512,1"},
        {"partner", std::nullopt},
        {"secondwan_port", std::nullopt},
        {"usbwan_port", std::nullopt},
        {"silkprint", std::nullopt},
        {"firmware_version", "4.7.2"}},
       {{"usb", "yes"}, {"usb_reset", "yes"}, {"temperature", "yes"}, {"fan", "no"}, {"modem_reset", "2"}},
       {{"firmware_max_size", "16318464"},
        {"wan_mac", "02:1a:2b:3c:4d:5f"},
        {"describe_interface", "yes"},
        {"flash_size_kib", "16384"}},
       "/firmware/pk84/release",
       "/firmware/pk84/rc"},
      {"kj43",
       {{"wan", "eth1.2"},
        {"secondwan_port", "eth1.3"},
        {"usbwan_port", "eth2"},
        {"silkprint", "LAN1"},
        {"partner", "kestrel"},
        {"temperature", std::nullopt}},
       {{"fan", "yes"}, {"temperature", "no"}, {"usb_reset", "no"}},
       // the rootfs partition bounds the image; the wireless WAN address wins over the wired one
       {{"firmware_max_size", "14286848"}, {"wan_mac", "02:4b:31:7e:90:a5"}, {"describe_interface", "no"}},
       // a kestrel partner changes only pk90 addresses
       "/firmware/kj43/release",
       "/firmware/kj43/rc"},
      {"vy52",
       {{"secondwan_port", "eth1.2"}, {"microsd", "mmcblk1"}, {"usbwan_port", std::nullopt}},
       {{"screen", "yes"}, {"modem_reset", "0"}, {"usb_reset", "no"}},
       {{"firmware_max_size", "8000000000"},
        {"firmware_url", "https://mirror.example.net/vy52/release"},
        {"wan_mac", "02:76:52:0c:e1:15"}},
       nullptr,
       "/firmware/vy52/rc"},
  };
  for (const auto &c : cases) {
    const std::optional<Info> info = parse_json_info(on_example(c.board, {"info", "--json"}).out);
    ASSERT_TRUE(info) << c.board;
    // at() throws when info does not report the name at all, which ends the test as a failure
    // rather than letting a missing name pass for an absent value.
    for (const auto &[name, value] : c.values) EXPECT_EQ(info->values.at(name), value) << c.board << " " << name;
    for (const auto &[name, value] : c.capabilities)
      EXPECT_EQ(info->capabilities.at(name), value) << c.board << " " << name;
    for (const auto &[name, value] : c.platform) EXPECT_EQ(info->platform.at(name), value) << c.board << " " << name;
    if (c.release_tail != nullptr) {
      // Only the end is compared, so the server part of a default address can change without
      // touching this table. value_or is needed for the message because the address may be absent.
      EXPECT_TRUE(ends_with(info->platform.at("firmware_url"), c.release_tail))
          << c.board << ": " << info->platform.at("firmware_url").value_or("-");
    }
    EXPECT_TRUE(ends_with(info->platform.at("firmware_rc_url"), c.rc_tail))
        << c.board << ": " << info->platform.at("firmware_rc_url").value_or("-");
  }
}

// The password has to be found on three differently laid out boards, stay out of both forms of
// info, and turn into a plain failure once its partition is gone.
TEST(Board, UniquePasswordComesFromTheFactoryPartition) {
  // mtd3 at offset 64, an ART partition in capitals at 64, an eMMC partition found by label at 0x4040.
  const struct {
    const char *board, *password;
  } cases[] = {{"pk84", "Xk7pQ2mW9r"}, {"kj43", "hT3vN8cLq5"}, {"vy52", "R9dWm4KzP2"}};
  for (const auto &c : cases) {
    const Result r = on_example(c.board, {"get", "password"});
    EXPECT_EQ(r.status, 0) << c.board << ": " << r.err;
    EXPECT_EQ(r.out, std::string(c.password) + "\n") << c.board;
    // Only asked for by name: neither form of info shows it.
    EXPECT_EQ(on_example(c.board, {"info"}).out.find(c.password), std::string::npos) << c.board;
    EXPECT_EQ(on_example(c.board, {"info", "--json"}).out.find(c.password), std::string::npos) << c.board;
  }
  // The partition is removed from a copy, which leaves the example board intact for other tests.
  // The command must then print nothing on standard output, so a script cannot take a message for
  // a password.
  const BoardCopy without_image("pk84");
  without_image.board().remove("/dev/mtd3");
  const Result r = without_image.run({"get", "password"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST(Board, ExampleBoardsHaveTheTmpFolderARouterHas) {
  // The partner code is cached under /tmp, which the library does not create.
  const BoardCopy kj43("kj43");
  // This run has to come first, as it is what writes the cache file looked for next. Finding the
  // file under the copy's own root also shows that the write did not go to the machine's /tmp.
  ASSERT_EQ(kj43.run({"get", "partner"}).status, 0);
  EXPECT_TRUE(fs::is_regular_file(kj43.board().path("/tmp/tq_partner")));
  for (const char *board : kBoards) EXPECT_TRUE(fs::is_directory(fs::path(TQ_EXAMPLE_BOARDS) / board / "tmp")) << board;
}

// Builds a source tree with one specimen of each thing that needs care, copies it, and then checks
// what arrived: ordinary files and modes do, while special files and leftovers of a running board
// do not.
TEST(Board, CopyLeavesOutSocketsAndWhatTheBoardWroteWhileRunning) {
  const tqtest::Board source;
  source.write("/proc/tq-hw-info/model", "pk84\n");
  source.write("/sim-bin/tool", "#!/bin/sh\n", 0755);
  source.write("/tmp/tq_partner", "stale\n");
  source.mkdir("/var/run/ubus");
  source.mkdir("/sys/class/net/eth0");
  // The link holds an absolute path into the source tree. Copied as a link it would still read
  // "pk84\n", but from the source, so the checks below look at the content and also at whether it
  // is a symlink.
  fs::create_symlink(source.path("/proc/tq-hw-info/model"), source.path("/sys/class/net/eth0/linked"));
  source.mkdir("/etc");
  // Opening a FIFO for reading blocks until a writer comes, so a copy that treated it as a regular
  // file would hang here instead of failing.
  ASSERT_EQ(mkfifo(source.path("/etc/fifo").c_str(), 0644), 0);
  // A bus served on the board leaves its socket behind; a fresh one may still be listening.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = source.path("/dev/bus.sock");
  source.mkdir("/dev");
  // sun_path is a small fixed array, and snprintf would silently cut a longer path, so the socket
  // would be bound somewhere other than where the checks look.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  // The socket is kept open and listening until copy_board has returned, so the copy is made
  // beside a live bus. Closing it does not remove its node from the file system.
  ASSERT_EQ(listen(sock, 1), 0);

  const tqtest::Board copy;
  tqtest::copy_board(source.root(), copy.root());
  close(sock);
  EXPECT_EQ(copy.read("/proc/tq-hw-info/model"), "pk84\n");
  EXPECT_EQ(copy.read("/sys/class/net/eth0/linked"), "pk84\n");
  EXPECT_FALSE(fs::is_symlink(copy.path("/sys/class/net/eth0/linked"))) << "the copy stands on its own";
  // The tool was written with mode 0755; without its execute bit the copied board could not run
  // its own simulated programs.
  EXPECT_EQ(fs::status(copy.path("/sim-bin/tool")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy.path("/dev/bus.sock"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy.path("/etc/fifo"))));
  EXPECT_TRUE(fs::is_directory(copy.path("/tmp")));
  // The source held a stale partner code in /tmp. The folder has to exist in the copy, yet start
  // out empty, or an answer cached earlier would be mistaken for a fresh one.
  EXPECT_TRUE(fs::is_empty(copy.path("/tmp")));
  EXPECT_FALSE(fs::exists(copy.path("/var")));
}

TEST(Board, EditsToACopyChangeTheAnswers) {
  // Shared by the last table entry and the check after the loop, so those two differ solely in
  // whether the VLAN port node exists.
  const char *const kLanOverride =
      "config hardware 'hardware'\n\toption lan 'eth1.9'\n\nconfig switch 'switch'\n\toption device 'eth1'\n";
  const struct {
    const char *what, *board, *file, *content;
    std::vector<std::string> args;
    const char *expected;  // part of the output
    int status;
  } cases[] = {
      {"cable pulled", "pk84", "/sys/class/net/eth1/carrier", "0\n", {"cable", "wan"}, "wan: no link\n", 1},
      {"open edition", "pk84", "/etc/tqversion", "4.7.2-op1\n", {"info"}, "/firmware/pk84-open/release\n", 0},
      {"adapter chosen by name is not a supported one",
       "kj43",
       "/etc/config/usbethernet",
       "config usbwan 'usbwan'\n\toption ifname 'usb0'\n",
       {"cable", "usbwan"},
       "usbwan: no link\n",
       1},
      {"the LAN override does not name the second WAN while the VLAN port exists",
       "kj43",
       "/etc/config/board_special",
       kLanOverride,
       {"get", "secondwan_port"},
       "eth1.3\n",
       0},
  };
  for (const auto &c : cases) {
    // A fresh copy for each case keeps one edit from influencing the next answer.
    const BoardCopy copy(c.board);
    copy.board().write(c.file, c.content);
    const Result r = copy.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    // A substring is enough because info prints many lines. The open edition case, for example,
    // looks for the address that the "-op1" version ending turns from pk84 into pk84-open.
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << ":\n" << r.out;
  }
  // Without the node the kj43 second WAN is the LAN override.
  const BoardCopy kj43("kj43");
  kj43.board().write("/etc/config/board_special", kLanOverride);
  // With this node in place the answer is eth1.3 whatever the override says; once it is removed,
  // the override's lan option, eth1.9, is used.
  kj43.board().remove("/proc/tq-hw-info/secondwan_vlan_port");
  EXPECT_EQ(kj43.run({"get", "secondwan_port"}).out, "eth1.9\n");
}

}  // namespace
