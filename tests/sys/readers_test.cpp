// Every reader of a system file, over each shape a broken or hostile system may put in its place.
// A FIFO must not block, a directory or a link loop reads as absent, and large or binary content
// costs bounded time and memory and never yields a value the file does not hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

using tqtest::Board;

// One row of the test table: the file at `path` is laid out in some shape, `run` is called, and
// its text is compared exactly. Rows are brace-initialised by position, so the field order
// matters, and fields left off the end keep their defaults.
struct Reader {
  std::string name;
  // Relative to the board's root, with a leading slash. place() cuts it at the last slash to get
  // the folder.
  std::string path;  // the system file under test
  std::string good;  // its regular content
  std::function<std::string()> run;
  std::string want;    // the result for `good`
  std::string absent;  // the result without the file
  // The result with 1 MiB of 'x' and a line feed before `good`; unset: `want` or `absent`.
  std::optional<std::string> after_long_line;
  // The result for 64 KiB of binary; unset: any, as long as it comes promptly and intact.
  std::optional<std::string> binary;
  // Runs before the file under test is placed, to provide the other files and tools that the
  // reader needs.
  std::function<void(const Board &)> setup = [](const Board &) {};
};

// Joins return code and buffer with a blank, so a failure with an empty buffer reads "-1 ",
// trailing blank included.
std::string text_result(int rc, const char *text) { return std::to_string(rc) + " " + text; }

using Getter = int (*)(char *, int);

// The buffer starts zeroed, so a getter that fails without writing to it still gives a terminated,
// empty text. Its 64 bytes also set the longest answer, 63 characters and the NUL.
std::string run_getter(Getter getter) {
  char buf[64] = {};
  const int rc = getter(buf, sizeof buf);
  return text_result(rc, buf);
}

// Rows for the getters that share one signature and one behaviour: the first line is the value.
// After the 1 MiB line they must return 63 'x', the buffer less its NUL, and still report 0.
std::vector<Reader> hardware_getters() {
  const struct {
    const char *name;
    Getter getter;
    const char *path;
  } getters[] = {
      {"read_tq_mac", read_tq_mac, "/proc/tq-hw-info/device_mac"},
      {"read_tq_sn", read_tq_sn, "/proc/tq-hw-info/device_sn"},
      {"read_tq_sn_bak", read_tq_sn_bak, "/proc/tq-hw-info/device_sn_bak"},
      {"read_tq_ddns", read_tq_ddns, "/proc/tq-hw-info/device_ddns"},
      {"read_tq_country_code", read_tq_country_code, "/proc/tq-hw-info/country_code"},
      {"read_tq_submodel", read_tq_submodel, "/proc/tq-hw-info/device_submodel"},
      {"get_device_wan_port", get_device_wan_port, "/proc/tq-hw-info/wan"},
      {"get_device_lan_port", get_device_lan_port, "/proc/tq-hw-info/lan"},
      {"get_device_usb_port", get_device_usb_port, "/proc/tq-hw-info/usb-port"},
      {"get_device_radio", get_device_radio, "/proc/tq-hw-info/radio"},
      {"get_device_reset_button", get_device_reset_button, "/proc/tq-hw-info/reset-button"},
      {"get_device_microsd", get_device_microsd, "/proc/tq-hw-info/microsd"},
      {"get_device_sim", get_device_sim, "/proc/tq-hw-info/sim"},
      {"get_device_buildin_modem_port", get_device_buildin_modem_port, "/proc/tq-hw-info/build-in-modem"},
      {"get_device_switch_button", get_device_switch_button, "/proc/tq-hw-info/switch-button"},
      {"get_device_flash_size", get_device_flash_size, "/proc/tq-hw-info/flash_size"},
      {"get_device_temperature_path", get_device_temperature_path, "/proc/tq-hw-info/temperature"},
      {"get_device_usb_reset", get_device_usb_reset, "/proc/tq-hw-info/usb-reset"},
      {"get_device_firmware_version", get_device_firmware_version, "/etc/tqversion"},
      {"get_device_firmware_date", get_device_firmware_date, "/etc/version.date"},
  };
  std::vector<Reader> rows;
  for (const auto &g : getters) {
    // Copied so that the lambda holds the function pointer itself. The table and `g` are gone by
    // the time the row is run.
    const Getter getter = g.getter;
    rows.push_back({g.name, g.path, "value-1\n", [getter] { return run_getter(getter); }, "0 value-1", "-1 ",
                    "0 " + std::string(63, 'x'), std::nullopt});
  }
  return rows;
}

// Used by two rows below: as a fixed neighbour while usb-otg is varied, and as the varied file
// while usb-otg stays "true".
const char *kUevent = "DEVTYPE=usb_interface\nDRIVER=r8152\nPRODUCT=bda/8152/3000\n";

// Rows whose call needs its own arguments, buffers, tools or neighbouring files. Where the
// expected text differs from the file, the reader converts it: the size 00f90000 in /proc/mtd is
// hexadecimal and must come out as 16318464.
std::vector<Reader> other_readers() {
  return {
      {"tq_get_model", "/proc/tq-hw-info/model", "pk84\n",
       [] {
         // A null result is turned into a word, since building a std::string from a null pointer
         // is undefined.
         const char *model = tq_get_model();
         return std::string(model != nullptr ? model : "(null)");
       },
       "pk84", "(null)", std::string(31, 'x'), std::nullopt},
      {"device_has_modem_reset", "/proc/tq-hw-info/modem-reset", "1\n",
       [] { return std::to_string(device_has_modem_reset()); }, "1", "2", "0", std::nullopt},
      {"platform_check_wan_cable", "/proc/tq-hw-info/wan", "eth0\n",
       [] { return std::to_string(platform_check_wan_cable()); }, "1", "0", "0", std::nullopt,
       [](const Board &b) { b.tool("ethtool", "echo 'Link detected: yes'"); }},
      {"platform_downup_usb_power", "/proc/tq-hw-info/usb-reset", "usbpwr,1\n",
       [] { return std::to_string(platform_downup_usb_power(0, 0)); }, "0", "-1", "-1", std::nullopt,
       [](const Board &b) { b.mkdir("/sys/class/gpio/usbpwr"); }},
      {"get_device_usbwan_port (usb-otg)", "/proc/tq-hw-info/usb-otg", "true\n",
       [] { return run_getter(get_device_usbwan_port); }, "0 usb0", "-1 ", "-1 ", std::nullopt,
       [](const Board &b) {
         // Only usb-otg varies in this row, so the uevent it is combined with has to be in place
         // and valid. The next row does the reverse.
         b.mkdir("/etc/config");
         b.write("/sys/class/net/usb0/device/uevent", kUevent);
       }},
      {"get_device_usbwan_port (uevent)", "/sys/class/net/usb0/device/uevent", kUevent,
       [] { return run_getter(get_device_usbwan_port); }, "0 usb0", "-1 ", "-1 ", "-1 ",
       [](const Board &b) {
         b.mkdir("/etc/config");
         b.hw("usb-otg", "true\n");
       }},
      {"configuration (read_tq_sn)", "/etc/config/board_special",
       "config hardware 'hardware'\n\toption device_sn 'SN1'\n", [] { return run_getter(read_tq_sn); }, "0 SN1", "-1 ",
       "-1 ", "-1 "},
      {"get_gateway_by_ifname", "/proc/net/route",
       "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
       "eth0\t00000000\t" +
           tqtest::kernel_hex("192.168.1.1") + "\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       [] {
         // 16 bytes hold the longest dotted address, 15 characters, and its NUL.
         char gw[16] = {};
         const int rc = get_gateway_by_ifname("eth0", gw);
         return text_result(rc, gw);
       },
       "0 192.168.1.1", "-1 ", std::nullopt, "-1 "},
      {"get_ipaddrv6_by_ifname", "/proc/net/if_inet6", "fe800000000000000000000000000001 02 40 20 80 eth0\n",
       [] {
         // 46 bytes are enough for any IPv6 address as text. `plen` starts at 0, which is why a
         // failure reads "-1 /0". On success the third field of the line, hexadecimal 40, must
         // come out as 64, and the scope asked for, 0x20, matches the fourth.
         char addr[46] = {};
         unsigned int plen = 0;
         const int rc = get_ipaddrv6_by_ifname("eth0", addr, &plen, 0x20);
         return text_result(rc, addr) + "/" + std::to_string(plen);
       },
       "0 fe80::1/64", "-1 /0", std::nullopt, "-1 /0"},
      {"get_gatewayv6_by_ifname", "/proc/net/ipv6_route",
       "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
       "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n",
       [] {
         char gw[46] = {};
         const int rc = get_gatewayv6_by_ifname("eth0", gw);
         return text_result(rc, gw);
       },
       "0 fe80::1", "-1 ", std::nullopt, "-1 "},
      {"get_dns_by_interface", "/tmp/resolv.conf.auto", "# Interface wan\nnameserver 1.1.1.1\nnameserver 8.8.8.8\n",
       [] {
         // Both servers are always printed, so two empty buffers give "-1" followed by two blanks.
         char dns1[41] = {}, dns2[41] = {};
         const int rc = get_dns_by_interface("wan", dns1, sizeof dns1, dns2, sizeof dns2);
         return text_result(rc, dns1) + " " + dns2;
       },
       // Past 1 MiB it is no resolver file.
       "0 1.1.1.1 8.8.8.8", "-1  ", "-1  ", "-1  "},
      {"tq_get_pid", "/proc/321/cmdline", std::string("tqdaemon\0-f\0", 12),
       [] { return std::to_string(tq_get_pid("tqdaemon")); }, "321", "-1", "-1", "-1"},
      {"tq_uptime", "/proc/uptime", "12345.67 890.12\n", [] { return std::to_string(tq_uptime()); }, "12345", "-1",
       "-1", std::nullopt},
      {"platform_get_firmware_max_size", "/proc/mtd",
       "dev:    size   erasesize  name\nmtd3: 00f90000 00010000 \"firmware\"\n",
       [] { return std::to_string(platform_get_firmware_max_size()); }, "16318464", "0", "16318464", "0"},
      {"get_device_art_position", "/proc/mtd", "dev:    size   erasesize  name\nmtd2: 00010000 00010000 \"ART\"\n",
       [] { return tqtest::take(get_device_art_position()); }, "mtd2", "(null)", "mtd2", std::nullopt,
       [](const Board &b) {
         b.tool("blkid");
         b.tool("ubinfo");
       }},
      {"reduce_version_upgrade_check", "/proc/tq-hw-info/model", "pk82\n",
       [] { return std::to_string(reduce_version_upgrade_check("4", "5")); }, "1", "0", "0", "0",
       [](const Board &b) {
         b.write("/usr/sbin/mii_mgr", "");
         b.tool("mii_mgr", "case \"$*\" in *'-r 2'*) echo 'value = 03a2';; *) echo 'value = a411';; esac");
       }},
      {"read_tq_env", "/etc/fw_env_tq.config", "/dev/mtd1 0x0 0x10000 0x10000\n",
       [] {
         char value[32] = {};
         const int rc = read_tq_env("partner", value, sizeof value);
         return text_result(rc, value);
       },
       "0 kestrel", "-1 ", "0 kestrel", "0 kestrel",
       // Reads the configuration it is given, as the real tool does.
       [](const Board &b) { b.tool("fw_printenv", "cat \"$2\" > /dev/null; echo partner=kestrel"); }},
  };
}

// A new shape needs an entry in kShapes and a case in place(). Without a case in accepted() it
// counts as one that must read as absent.
enum class Shape { kRegular, kMissing, kFifo, kDirectory, kLinkLoop, kNoFinalNewline, kLongFirstLine, kBinary };

struct ShapeCase {
  Shape shape;
  const char *name;
};

// The test loops over this table, not over the enum, so a shape that is not listed here is never
// tried.
constexpr ShapeCase kShapes[] = {
    {Shape::kRegular, "regular"},
    {Shape::kMissing, "missing"},
    {Shape::kFifo, "FIFO"},
    {Shape::kDirectory, "directory"},
    {Shape::kLinkLoop, "symlink loop"},
    {Shape::kNoFinalNewline, "no final newline"},
    {Shape::kLongFirstLine, "1 MiB first line"},
    {Shape::kBinary, "64 KiB binary"},
};

// The same bytes on each run, so a failure can be repeated. They start 13, 180, and because 167 is
// odd, any 256 in a row take every value once, NUL and line feed included.
std::string binary_content() {
  std::string bytes(64 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 167 + 13) & 0xff);
  return bytes;
}

// Lays the file under test out in the given shape. It must come after the row's setup, on a board
// where the path does not exist yet, since mkfifo and symlink fail on an existing name.
void place(const Board &board, const Reader &r, Shape shape) {
  // The full path for the raw system calls. The board's own methods take the path relative to its
  // root.
  const std::string at = board.path(r.path);
  switch (shape) {
    case Shape::kRegular:
      board.write(r.path, r.good);
      break;
    case Shape::kMissing:
      // The folder is still made, so that only the file itself is missing: for /proc/mtd that is
      // /proc.
      board.mkdir(r.path.substr(0, r.path.rfind('/')));
      break;
    case Shape::kFifo:
      board.mkdir(r.path.substr(0, r.path.rfind('/')));
      ASSERT_EQ(mkfifo(at.c_str(), 0644), 0) << at;
      break;
    case Shape::kDirectory:
      board.mkdir(r.path);
      break;
    case Shape::kLinkLoop:
      board.mkdir(r.path.substr(0, r.path.rfind('/')));
      // The link names itself, so following it never ends and open() fails with ELOOP.
      ASSERT_EQ(symlink(at.c_str(), at.c_str()), 0) << at;
      break;
    case Shape::kNoFinalNewline: {
      std::string text = r.good;
      // Content that does not end in a line feed stays as it is, such as the NUL-separated command
      // line of tq_get_pid.
      if (!text.empty() && text.back() == '\n') text.pop_back();
      board.write(r.path, text);
      break;
    }
    case Shape::kLongFirstLine:
      // The good content follows intact, so a reader that skips the long line can still find its
      // value.
      board.write(r.path, std::string(1 << 20, 'x') + "\n" + r.good);
      break;
    case Shape::kBinary:
      board.write(r.path, binary_content());
      break;
  }
}

// The results that pass for this reader and shape. An empty list means that any text will do, not
// that none does.
std::vector<std::string> accepted(const Reader &r, Shape shape) {
  switch (shape) {
    case Shape::kRegular:
    case Shape::kNoFinalNewline:
      return {r.want};
    case Shape::kLongFirstLine:
      // Without a set answer, both skipping the long line and giving up on the file are right, but
      // nothing in between, such as a piece of the long line.
      return r.after_long_line ? std::vector<std::string>{*r.after_long_line}
                               : std::vector<std::string>{r.want, r.absent};
    case Shape::kBinary:
      return r.binary ? std::vector<std::string>{*r.binary} : std::vector<std::string>{};
    default:
      return {r.absent};
  }
}

// A reader stuck on the FIFO (ours, or a command's) gets its end of file, so a failure stays one.
void release_fifo(const std::string &path) {
  // Without a reader this open fails at once with ENXIO, so it cannot block the test itself. With
  // one, it completes the reader's pending open, and the close then gives end of file.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) close(fd);
}

// Runs each reader over each shape, and checks three things: that it ends in time, that it leaves
// no descriptor open, and that its text is one of those accepted.
TEST(SystemFileReaders, EveryShapeReturnsPromptlyWithTheValueOrAbsent) {
  std::vector<Reader> readers = hardware_getters();
  for (Reader &r : other_readers()) readers.push_back(std::move(r));
  for (const Reader &r : readers) {
    for (const ShapeCase &s : kShapes) {
      SCOPED_TRACE(r.name + " over " + s.name);
      // A new board for each pair, so no shape sees the files of the one before.
      const Board board;
      // Setup goes first, so that the shape under test is the last thing written.
      r.setup(board);
      place(board, r, s.shape);
      const std::vector<std::string> ok = accepted(r, s.shape);
      tqtest::on_board(board, [&] {
        alarm(5);  // a reader that blocks dies of SIGALRM, which the parent reports
        // Counted right around the call, so a descriptor leaked on an error path shows as a
        // difference.
        const int fds = tqtest::open_fd_count();
        const std::string got = r.run();
        EXPECT_EQ(tqtest::open_fd_count(), fds);
        // By now the call has returned and its descriptors have been checked. Only the text is
        // left open.
        if (ok.empty()) return;
        EXPECT_TRUE(std::find(ok.begin(), ok.end(), got) != ok.end())
            << "got \"" << got << "\", want \"" << ok.front() << "\"" << (ok.size() > 1 ? " or \"" + ok[1] + "\"" : "");
      });
      if (s.shape == Shape::kFifo) release_fifo(board.path(r.path));
    }
  }
}

}  // namespace
