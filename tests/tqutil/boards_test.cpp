// tqutil against the example boards: what each board answers, and how edits to a copy of a board
// change the answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jansson.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/fixture.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using tqutil_test::BoardCopy;
using tqutil_test::on_example;
using Result = tqutil_test::Run;
using tqutil_test::tqutil;

constexpr const char *kBoards[] = {"pk84", "vy52", "kj43"};

using Section = std::map<std::string, std::optional<std::string>>;

struct Info {
  Section values, capabilities, platform;
};

// The three sections of `info`, "-" read as absent.
Info parse_text_info(const std::string &out) {
  Info info;
  Section *section = &info.values;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line == "capabilities:")
      section = &info.capabilities;
    else if (line == "platform:")
      section = &info.platform;
    else {
      const size_t gap = line.find(' ');
      const size_t value = line.find_first_not_of(' ', gap);
      EXPECT_NE(value, std::string::npos) << line;
      if (value == std::string::npos) continue;
      const std::string text = line.substr(value);
      (*section)[line.substr(0, gap)] = text == "-" ? std::nullopt : std::optional<std::string>(text);
    }
  }
  return info;
}

Section json_section(const json_t *object) {
  Section section;
  const char *key;
  const json_t *value;
  json_object_foreach(const_cast<json_t *>(object), key, value) {
    // Read back as info's text shows them: yes/no, decimal numbers, "-" for absent.
    if (json_is_object(value)) continue;
    if (json_is_string(value)) section[key] = json_string_value(value);
    else if (json_is_boolean(value)) section[key] = json_is_true(value) ? "yes" : "no";
    else if (json_is_integer(value)) section[key] = std::to_string(json_integer_value(value));
    else if (json_is_null(value)) section[key] = std::nullopt;
    else ADD_FAILURE() << key << " is neither text, flag, number nor null";
  }
  return section;
}

std::optional<Info> parse_json_info(const std::string &out) {
  json_error_t error;
  json_t *root = json_loads(out.c_str(), 0, &error);
  if (root == nullptr) {
    ADD_FAILURE() << "not JSON: " << error.text << "\n" << out;
    return std::nullopt;
  }
  Info info{json_section(root), json_section(json_object_get(root, "capabilities")),
            json_section(json_object_get(root, "platform"))};
  json_decref(root);
  return info;
}

bool ends_with(const std::optional<std::string> &text, const std::string &tail) {
  return text && text->size() >= tail.size() && text->compare(text->size() - tail.size(), tail.size(), tail) == 0;
}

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
    EXPECT_EQ(from_json->values.at("model"), board);
    EXPECT_FALSE(from_json->capabilities.empty()) << board;
    EXPECT_FALSE(from_json->platform.empty()) << board;
  }
}

TEST(Board, EachBoardShowsItsOwnHardware) {
  const struct {
    const char *board;
    std::map<std::string, std::optional<std::string>> values, capabilities, platform;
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
    for (const auto &[name, value] : c.values) EXPECT_EQ(info->values.at(name), value) << c.board << " " << name;
    for (const auto &[name, value] : c.capabilities)
      EXPECT_EQ(info->capabilities.at(name), value) << c.board << " " << name;
    for (const auto &[name, value] : c.platform) EXPECT_EQ(info->platform.at(name), value) << c.board << " " << name;
    if (c.release_tail != nullptr) {
      EXPECT_TRUE(ends_with(info->platform.at("firmware_url"), c.release_tail))
          << c.board << ": " << info->platform.at("firmware_url").value_or("-");
    }
    EXPECT_TRUE(ends_with(info->platform.at("firmware_rc_url"), c.rc_tail))
        << c.board << ": " << info->platform.at("firmware_rc_url").value_or("-");
  }
}

TEST(Board, CableAnswersFollowEachBoardsWiring) {
  // pk84 asks ethtool for its WAN node, kj43 fixed switch ports, vy52 its port map.
  const struct {
    const char *board, *which;
    const char *out;
    int status;
  } cases[] = {
      {"pk84", "wan", "wan: link up\n", 0},
      {"pk84", "secondwan", "secondwan: no link\n", 1},
      {"pk84", "usbwan", "usbwan: no link\n", 1},
      {"kj43", "wan", "wan: link up\n", 0},
      {"kj43", "secondwan", "secondwan: no link\n", 1},
      {"kj43", "usbwan", "usbwan: link up\n", 0},
      {"vy52", "wan", "wan: link up\n", 0},
      {"vy52", "secondwan", "secondwan: no link\n", 1},
      {"vy52", "usbwan", "usbwan: no link\n", 1},
  };
  for (const auto &c : cases) {
    const Result r = on_example(c.board, {"cable", c.which});
    EXPECT_EQ(r.out, c.out) << c.board << " " << c.which;
    EXPECT_EQ(r.status, c.status) << c.board << " " << c.which;
    EXPECT_EQ(r.err, "") << c.board << " " << c.which;
  }
}

TEST(Board, PortRolesFromThePortMap) {
  const struct {
    const char *board, *role;
    const char *out;  // nullptr: no port plays the role
  } cases[] = {
      {"pk84", "wan", "type eth\nswitch -\nport eth1\n"},
      {"pk84", "secondwan", nullptr},
      {"kj43", "wan", "type gsw\nswitch switch1\nport 1\n"},
      {"kj43", "LAN1", "type gsw\nswitch switch1\nport 2\n"},  // by the port's own name
      {"vy52", "secondwan", "type gsw\nswitch switch1\nport 3\n"},
      {"vy52", "lan2", nullptr},  // a LAN port never answers a role
  };
  for (const auto &c : cases) {
    const Result r = on_example(c.board, {"port", c.role});
    if (c.out != nullptr) {
      EXPECT_EQ(r.status, 0) << c.board << " " << c.role << ": " << r.err;
      EXPECT_EQ(r.out, c.out) << c.board << " " << c.role;
    } else {
      EXPECT_EQ(r.status, 1) << c.board << " " << c.role;
      EXPECT_EQ(r.out, "") << c.board << " " << c.role;
      EXPECT_NE(r.err.find(c.role), std::string::npos) << r.err;
    }
  }
}

TEST(Board, ReconfiguredPortMapMovesTheWan) {
  const std::string kSecondWan =
      "config port\n\toption mode 'wan'\n\toption wan_type 'secondwan'\n\toption type 'gsw'\n"
      "\toption switch 'switch1'\n\toption port '4'\n\n";
  const struct {
    const char *what;
    std::string map;
    std::string port_out;  // "" when no port plays the WAN role
    bool link;
  } cases[] = {
      {"WAN on switch port 3, no cable there",
       "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n\toption type 'gsw'\n\toption switch 'switch1'\n"
       "\toption port '3'\n\n" +
           kSecondWan,
       "type gsw\nswitch switch1\nport 3\n", false},
      {"WAN on the 2.5G Ethernet port, read through ethtool",
       kSecondWan + "config port\n\toption name '2.5g'\n\toption mode 'wan'\n\toption wan_type 'wan'\n"
                    "\toption type 'eth'\n\toption port 'eth2'\n",
       "type eth\nswitch -\nport eth2\n", true},
      {"WAN port set to LAN mode", "config port\n\toption mode 'lan'\n\toption wan_type 'wan'\n\toption port '4'\n", "",
       false},
  };
  for (const auto &c : cases) {
    const BoardCopy vy52("vy52");
    vy52.board().uci("eth_ports_config_map", c.map);
    const Result port = vy52.run({"port", "wan"});
    EXPECT_EQ(port.out, c.port_out) << c.what;
    EXPECT_EQ(port.status, c.port_out.empty() ? 1 : 0) << c.what;
    const Result cable = vy52.run({"cable", "wan"});
    EXPECT_EQ(cable.out, c.link ? "wan: link up\n" : "wan: no link\n") << c.what;
    EXPECT_EQ(cable.status, c.link ? 0 : 1) << c.what;
  }
  // A second WAN moved to switch port 4 finds the cable there.
  const BoardCopy vy52("vy52");
  vy52.board().uci("eth_ports_config_map", kSecondWan);
  EXPECT_EQ(vy52.run({"cable", "secondwan"}).out, "secondwan: link up\n");
}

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
  const BoardCopy without_image("pk84");
  without_image.board().remove("/dev/mtd3");
  const Result r = without_image.run({"get", "password"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST(Board, EditsToACopyChangeTheAnswers) {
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
    const BoardCopy copy(c.board);
    copy.board().write(c.file, c.content);
    const Result r = copy.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << ":\n" << r.out;
  }
  // Without the node the kj43 second WAN is the LAN override.
  const BoardCopy kj43("kj43");
  kj43.board().write("/etc/config/board_special", kLanOverride);
  kj43.board().remove("/proc/tq-hw-info/secondwan_vlan_port");
  EXPECT_EQ(kj43.run({"get", "secondwan_port"}).out, "eth1.9\n");
}

// `tqutil bus serve` on a board, its answers logged to a file, stopped on destruction.
class BusServer {
 public:
  explicit BusServer(const tqtest::Board &board) : log_(board.path("/var/log/bus.log")) {
    fs::create_directories(fs::path(log_).parent_path());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = tqutil_test::tqutil_command({"--root", board.root(), "bus", "serve"});
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    const std::string socket = board.path("/var/run/ubus/ubus.sock");
    for (int i = 0; pid_ > 0 && i < 500 && access(socket.c_str(), F_OK) != 0; ++i) usleep(10000);
    EXPECT_EQ(access(socket.c_str(), F_OK), 0) << "the bus did not come up";
  }
  ~BusServer() { stop(); }
  BusServer(const BusServer &) = delete;
  BusServer &operator=(const BusServer &) = delete;

  // The calls it answered, one line each.
  std::vector<std::string> calls() {
    stop();
    std::vector<std::string> lines;
    std::istringstream text(tqtest::read_file_at(log_));
    for (std::string line; std::getline(text, line);)
      if (line.find(" -> ") != std::string::npos) lines.push_back(line);
    return lines;
  }

 private:
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string log_;
  pid_t pid_ = -1;
};

TEST(Board, NetworkActionsTakeTheModelsRoute) {
  // vy52 reloads through its init script and restarts over the bus; pk84 and kj43 use the bus for both.
  const struct {
    const char *board, *action;
    bool over_bus;
  } cases[] = {{"vy52", "reload", false},
               {"vy52", "restart", true},
               {"pk84", "reload", true},
               {"pk84", "restart", true},
               {"kj43", "reload", true}};
  for (const auto &c : cases) {
    const BoardCopy copy(c.board);
    const std::string script_log = copy.board().path("/var/log/network.log");
    copy.board().write("/etc/init.d/network", "#!/bin/sh\necho \"$1\" >> " + script_log + "\n", 0755);
    BusServer bus(copy.board());
    const Result r = copy.run({"network", c.action});
    EXPECT_EQ(r.status, 0) << c.board << " " << c.action << ": " << r.err;
    EXPECT_EQ(r.out, std::string("network ") + c.action + ": done\n");
    EXPECT_EQ(bus.calls(), c.over_bus ? std::vector<std::string>{"network reload -> 0"} : std::vector<std::string>{})
        << c.board << " " << c.action;
    EXPECT_EQ(fs::exists(script_log) ? tqtest::read_file_at(script_log) : "", c.over_bus ? "" : "reload\n")
        << c.board << " " << c.action;
  }
}

TEST(Board, FailedNetworkActionsExitOne) {
  const Result no_bus = on_example("pk84", {"network", "reload"});
  EXPECT_EQ(no_bus.status, 1);
  EXPECT_NE(no_bus.err.find("reload failed"), std::string::npos) << no_bus.err;
  const BoardCopy failing("vy52");
  failing.board().write("/etc/init.d/network", "#!/bin/sh\nexit 1\n", 0755);
  EXPECT_EQ(failing.run({"network", "reload"}).status, 1);
  EXPECT_EQ(on_example("vy52", {"network", "reload"}).status, 0) << "the board's own script succeeds";
}

}  // namespace
