/*
 * Checks the device capability queries against a described board. A test puts hardware nodes, a
 * board_special store or scripted tools on a tqtest::Board, makes it current with UseBoard and
 * compares the answers, often changing the board between two calls. The eSIM query is covered
 * twice: first with a scripted curl whose command line is recorded, then with the real curl
 * talking to EsimService. That second test runs in a child process with its own network namespace,
 * so the fixed port 3456 cannot clash with anything on the host.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/fixture.h"

namespace {

// The two names are kept apart because the store option is spelled with underscores and the
// hardware node with hyphens, as in usb_port and usb-port.
struct FlagPredicate {
  const char *function_name;
  int (*function)(void);
  const char *override_name;
  const char *node;
};

// Four rows have names that differ (usb_port, switch_button, build_in_modem, usb_reset). Only
// these reach the last check of the test below; for the others that node would be the right one.
const FlagPredicate kFlags[] = {
    {"device_has_usb", device_has_usb, "usb_port", "usb-port"},
    {"device_has_nand", device_has_nand, "nand", "nand"},
    {"device_has_mcu", device_has_mcu, "mcu", "mcu"},
    {"device_has_fan", device_has_fan, "fan", "fan"},
    {"device_has_nowds", device_has_nowds, "nowds", "nowds"},
    {"device_noled", device_noled, "noled", "noled"},
    {"device_has_temperature", device_has_temperature, "temperature", "temperature"},
    {"device_has_switch_button", device_has_switch_button, "switch_button", "switch-button"},
    {"device_has_buildin_modem", device_has_buildin_modem, "build_in_modem", "build-in-modem"},
    {"device_has_usb_reset", device_has_usb_reset, "usb_reset", "usb-reset"},
};

// Gives the whole store text, section line included, so one uci() call sets the complete state of
// board_special.
std::string override_config(const std::string &option, const std::string &value) {
  return "config hardware 'hardware'\n\toption " + option + " '" + value + "'\n";
}

// Walks every flag through four states on one board: nothing set, node alone, override alone and,
// where the names differ, a node under the override's name. The query is called again after each
// change, so an answer kept from an earlier call would fail here.
TEST(FlagPredicates, EachPairsItsOverrideWithItsNode) {
  for (const FlagPredicate &f : kFlags) {
    SCOPED_TRACE(f.function_name);
    tqtest::Board board;
    board.uci("board_special", "config hardware 'hardware'\n");
    const tqtest::UseBoard use(board);
    EXPECT_EQ(f.function(), 0);

    board.hw(f.node, "");  // an empty node still means yes
    EXPECT_EQ(f.function(), 1);
    // The node goes before the override is set, so the next 1 can come from the option alone.
    board.remove(std::string("/proc/tq-hw-info/") + f.node);

    board.uci("board_special", override_config(f.override_name, "0"));  // any value means yes
    EXPECT_EQ(f.function(), 1);

    // One side is made a std::string so that the texts are compared, not the two pointers.
    if (std::string(f.node) != f.override_name) {
      board.uci("board_special", "config hardware 'hardware'\n");
      board.hw(f.override_name, "");
      EXPECT_EQ(f.function(), 0) << "a node named like the override";
    }
  }
}

// Unlike the loop above, this board never had a fan node, so the 1 rests on the option being
// present even though its value is 0.
TEST(FlagPredicates, FanOverrideOfZeroWithoutTheNode) {
  tqtest::Board board;
  board.uci("board_special", override_config("fan", "0"));
  const tqtest::UseBoard use(board);
  EXPECT_EQ(device_has_fan(), 1);
}

// Both options are set to 1 first and the answers stay 0; they turn to 1 once the nodes exist. The
// lcd_sched node keeps its underscore, unlike the hyphenated nodes in kFlags.
TEST(FlagPredicates, ScreenAndLcdScheduleIgnoreTheStore) {
  tqtest::Board board;
  board.uci("board_special", "config hardware 'hardware'\n\toption screen '1'\n\toption lcd_sched '1'\n");
  const tqtest::UseBoard use(board);
  EXPECT_EQ(device_has_screen(), 0);
  EXPECT_EQ(device_lcd_sched(), 0);
  board.hw("screen", "");
  board.hw("lcd_sched", "");
  EXPECT_EQ(device_has_screen(), 1);
  EXPECT_EQ(device_lcd_sched(), 1);
}

// The override wins over the node: "2" beats a node of 0. Override text that is no number gives 0
// and does not fall back to the node, as "abc" with a node of 1 shows. With neither source the
// answer is 2, while an empty node gives 0. A node value too large for an int ends at 2147483647.
TEST(ModemReset, OverrideNodeOrTwo) {
  struct Case {
    const char *override_value, *node;
    int expected;
  } cases[] = {
      {"1", nullptr, 1},   {"2", "0\n", 2},     {"abc", "1\n", 0}, {nullptr, nullptr, 2},
      {nullptr, "0\n", 0}, {nullptr, "1\n", 1}, {nullptr, "", 0},  {nullptr, "99999999999\n", 2147483647},
  };
  for (const Case &c : cases) {
    tqtest::Board board;
    board.uci("board_special",
              c.override_value ? override_config("modem_reset", c.override_value) : "config hardware 'hardware'\n");
    if (c.node) board.hw("modem-reset", c.node);
    const tqtest::UseBoard use(board);
    EXPECT_EQ(device_has_modem_reset(), c.expected)
        << (c.override_value ? c.override_value : "-") << " / " << (c.node ? c.node : "-");
  }
}

// The name has to hold "simonet" in one piece, at any position: "br-simonetx" counts, separate
// "simo" and "net" do not. The last case has an empty folder.
TEST(Simo, AnyInterfaceNameHoldingSimonet) {
  struct Case {
    std::vector<const char *> interfaces;
    int expected;
  } cases[] = {{{"eth0", "simonet0"}, 1}, {{"br-simonetx"}, 1}, {{"eth0", "simo", "net"}, 0}, {{}, 0}};
  for (const Case &c : cases) {
    tqtest::Board board;
    board.mkdir("/sys/class/net");
    for (const char *name : c.interfaces) board.mkdir(std::string("/sys/class/net/") + name);
    const tqtest::UseBoard use(board);
    EXPECT_EQ(device_has_simo(), c.expected) << c.interfaces.size();
  }
}

// The identifier is recognised bare or inside JSON. Its leading digits matter: the reply that
// starts with 89033023 gives 0, the one that starts with 89033024 gives 1.
TEST(Esim, CommandLineAndReplyTests) {
  struct Case {
    const char *reply;
    int expected;
  } cases[] = {
      {"", 0},
      {"{\"eid\": \"none\"}", 0},
      {"89033023426200000000000012345678", 0},
      {"{\"eid\": \"89049032000000000000000012345678\"}", 1},
      {"89033024000000000000000012345678", 1},
  };
  for (const Case &c : cases) {
    tqtest::Board board;
    // The reply sits in single quotes in the script, so a case may hold double quotes but no
    // single quote.
    board.tool("curl", std::string("printf '%s' '") + c.reply + "'");
    const tqtest::UseBoard use(board);
    EXPECT_EQ(device_has_esim(), c.expected) << c.reply;
    EXPECT_EQ(board.calls("curl"), std::vector<std::string>{"curl -m 8 -s -X POST -H Content-Type: application/json "
                                                            "-d {\"method\": \"prod\"} http://127.0.0.1:3456/sdk/v1"});
  }
}

// One HTTP exchange on 127.0.0.1:3456: records the request, sends `body`.
class EsimService {
 public:
  // The socket is already listening when the constructor returns, so a client may connect at once
  // without waiting for the thread. When bind or listen fails no thread starts, and listening()
  // tells the test.
  explicit EsimService(std::string body) : body_(std::move(body)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets a second service bind the port while a closed connection of the first may still linger
    // in TIME_WAIT.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(3456);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && listen(fd_, 1) == 0;
    if (listening_) thread_ = std::thread([this] { serve(); });
  }
  // Joins before closing, because serve() still uses fd_. The join returns only after a client has
  // connected, so a test that starts a service must also make one call to it.
  ~EsimService() {
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  bool listening() const { return listening_; }
  // Waits for the exchange to end, so request_ is no longer being appended to when the caller
  // reads it.
  const std::string &request() {
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void serve() {
    const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    char chunk[1024];
    // The request may arrive in pieces, so completeness is judged again after each read: the head,
    // its 4-character end and Content-Length bytes of body. For the 18-character body {"method":
    // "prod"} that is head_end + 22. The 16 skips the text "Content-Length: ".
    for (;;) {
      const size_t head_end = request_.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        const size_t length_at = request_.find("Content-Length: ");
        const size_t length = length_at == std::string::npos ? 0 : std::stoul(request_.substr(length_at + 16));
        if (request_.size() >= head_end + 4 + length) break;
      }
      const ssize_t n = read(client, chunk, sizeof chunk);
      if (n <= 0) break;
      request_.append(chunk, static_cast<size_t>(n));
    }
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body_.size()) +
        "\r\nConnection: close\r\n\r\n" + body_;
    (void)!write(client, reply.data(), reply.size());
    close(client);
  }

  std::string body_, request_;
  int fd_ = -1;
  bool listening_ = false;
  std::thread thread_;
};

bool private_network_namespace() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::strcpy(ifr.ifr_name, "lo");
  ifr.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
  const bool up = ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  close(s);
  return up;
}

// Tries it in a forked child, so the test process keeps its own network. The child leaves with
// _exit, which skips exit handlers and does not flush copied output buffers a second time.
bool can_unshare_network() {
  const pid_t pid = fork();
  if (pid == 0) _exit(private_network_namespace() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Esim, AgainstALoopbackService) {
  if (!can_unshare_network()) GTEST_SKIP() << "needs a private network namespace (root)";
  if (std::system("command -v curl >/dev/null") != 0) GTEST_SKIP() << "needs the curl program (Debian package curl)";
  tqtest::in_child([] {
    ASSERT_TRUE(private_network_namespace());  // port 3456 of this test alone
    EXPECT_EQ(device_has_esim(), 0) << "no service";
    {
      // The enclosing block ends this service and closes its socket, which frees the port for the
      // next one.
      EsimService service("{\"eid\": \"89049032000000000000000012345678\"}");
      ASSERT_TRUE(service.listening());
      EXPECT_EQ(device_has_esim(), 1);
      const std::string &request = service.request();
      EXPECT_EQ(request.rfind("POST /sdk/v1 HTTP/1.1\r\n", 0), 0U) << request;
      EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << request;
      // 18 is the length of the expected body, so this compares the very end of the request.
      EXPECT_EQ(request.substr(request.size() - 18), "{\"method\": \"prod\"}");
    }
    EsimService prefixed("89033023426200000000000012345678");
    ASSERT_TRUE(prefixed.listening());
    EXPECT_EQ(device_has_esim(), 0);
  });
}

}  // namespace
