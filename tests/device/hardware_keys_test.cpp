#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/fixture.h"

namespace {

using Predicate = int (*)();
using Getter = int (*)(char *, int);

// kj43 takes its second WAN from the "secondwan" override only while the VLAN node is there.
void kj43_with_both_overrides(const tqtest::Board &board) {
  board.hw("model", "kj43\n");
  board.uci("board_special",
            "config hardware 'hardware'\n\toption lan 'from-lan'\n\toption secondwan 'from-secondwan'\n");
}

int kj43_sees_vlan_node() {
  char port[32] = {};
  return get_device_secondwan_port(port, sizeof port) == 0 && std::strcmp(port, "from-secondwan") == 0 ? 1 : 0;
}

struct NodeReader {
  const char *name;
  const char *node;  // under /proc/tq-hw-info
  Predicate predicate;
  Getter getter;  // reads the same node, when there is one
  int absent;     // what the predicate answers without a node
  void (*setup)(const tqtest::Board &) = nullptr;
};

const NodeReader kReaders[] = {
    {"device_has_usb", "usb-port", device_has_usb, get_device_usb_port, 0},
    {"device_has_nand", "nand", device_has_nand, nullptr, 0},
    {"device_has_mcu", "mcu", device_has_mcu, nullptr, 0},
    {"device_has_fan", "fan", device_has_fan, nullptr, 0},
    {"device_has_nowds", "nowds", device_has_nowds, nullptr, 0},
    {"device_noled", "noled", device_noled, nullptr, 0},
    {"device_has_temperature", "temperature", device_has_temperature, get_device_temperature_path, 0},
    {"device_has_switch_button", "switch-button", device_has_switch_button, get_device_switch_button, 0},
    {"device_has_buildin_modem", "build-in-modem", device_has_buildin_modem, get_device_buildin_modem_port, 0},
    {"device_has_usb_reset", "usb-reset", device_has_usb_reset, get_device_usb_reset, 0},
    {"device_has_screen", "screen", device_has_screen, nullptr, 0},
    {"device_lcd_sched", "lcd_sched", device_lcd_sched, nullptr, 0},
    {"device_has_modem_reset", "modem-reset", device_has_modem_reset, nullptr, 2},
    {"kj43 second WAN", "secondwan_vlan_port", kj43_sees_vlan_node, nullptr, 0, kj43_with_both_overrides},
};

enum class Shape { kFile, kLinkToFile, kFifo, kDirectory, kLinkToFifo };

constexpr struct {
  Shape shape;
  const char *name;
  bool present;
} kShapes[] = {
    {Shape::kFile, "regular file", true},
    {Shape::kLinkToFile, "link to a file", true},
    {Shape::kFifo, "FIFO", false},
    {Shape::kDirectory, "directory", false},
    {Shape::kLinkToFifo, "link to a FIFO", false},
};

// A writer process blocked in open() on a FIFO: it gets through only when something opens the
// FIFO for reading, so released() tells whether a reader did. Let through for good on destruction.
class BlockedWriter {
 public:
  explicit BlockedWriter(const std::string &fifo) : fifo_(fifo), pid_(fork()) {
    if (pid_ == 0) {
      const int fd = open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
      _exit(fd >= 0 ? 0 : 1);
    }
    while (pid_ > 0 && !released() && !asleep()) sched_yield();
  }
  ~BlockedWriter() {
    while (pid_ > 0 && !released()) {
      const int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
      sched_yield();
    }
  }
  BlockedWriter(const BlockedWriter &) = delete;
  BlockedWriter &operator=(const BlockedWriter &) = delete;

  bool released() {
    if (!exited_ && waitpid(pid_, nullptr, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }

 private:
  bool asleep() const {
    const std::string stat = tqtest::read_file_at("/proc/" + std::to_string(pid_) + "/stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
  }
  std::string fifo_;
  pid_t pid_;
  bool exited_ = false;
};

void plant(const tqtest::Board &board, const std::string &node, Shape shape, const std::string &content) {
  const std::string at = board.path(node);
  const std::string target = board.path("/planted");
  switch (shape) {
    case Shape::kFile:
      board.write(node, content);
      break;
    case Shape::kLinkToFile:
      board.write("/planted", content);
      board.mkdir(node.substr(0, node.rfind('/')));
      ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0);
      break;
    case Shape::kFifo:
      board.mkdir(node.substr(0, node.rfind('/')));
      ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
      break;
    case Shape::kDirectory:
      board.mkdir(node);
      break;
    case Shape::kLinkToFifo:
      board.mkdir(node.substr(0, node.rfind('/')));
      ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
      ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0);
      break;
  }
}

TEST(HardwareKeys, PredicateAndGetterAgreeOnWhateverSitsAtTheNode) {
  for (const NodeReader &r : kReaders) {
    for (const auto &s : kShapes) {
      SCOPED_TRACE(std::string(r.name) + " over a " + s.name);
      const tqtest::Board board;
      if (r.setup != nullptr)
        r.setup(board);
      else
        board.uci("board_special", "config hardware 'hardware'\n");
      const std::string node = std::string("/proc/tq-hw-info/") + r.node;
      plant(board, node, s.shape, "1\n");
      const bool fifo = s.shape == Shape::kFifo || s.shape == Shape::kLinkToFifo;
      std::unique_ptr<BlockedWriter> writer;
      if (fifo) writer = std::make_unique<BlockedWriter>(board.path(s.shape == Shape::kFifo ? node : "/planted"));
      tqtest::on_board(board, [&] {
        alarm(5);  // a reader blocked on the FIFO dies of SIGALRM, which the parent reports
        const int answer = r.predicate();
        EXPECT_EQ(answer, s.present ? 1 : r.absent);
        if (r.getter == nullptr) return;
        char value[16] = "untouched";
        const int rc = r.getter(value, sizeof value);
        EXPECT_EQ(rc == 0, answer == 1) << "the getter says " << rc << " \"" << value << "\"";
        if (rc == 0) {
          EXPECT_STREQ(value, "1");
        }
      });
      if (writer) {
        EXPECT_FALSE(writer->released()) << "the FIFO was opened";
      }
    }
  }
}

}  // namespace
