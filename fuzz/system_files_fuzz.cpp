// The system files read through the root, with any content: the readers must answer within their
// buffers, with their own result values, and only with what the file holds.
//
// Input: one byte choosing the file (modulo the table below), then the file's content.
#include <arpa/inet.h>
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char *what, std::string_view content, std::string_view got = {}) {
  std::fprintf(stderr, "%s: \"%.*s\"\n--- content (%zu bytes)\n", what, static_cast<int>(got.size()), got.data(),
               content.size());
  for (unsigned char c : content.substr(0, 512)) std::fprintf(stderr, "%02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

std::string root;

void remove_root() {
  if (!root.empty()) (void)!std::system(("rm -rf '" + root + "'").c_str());
}

void make_root() {
  // In memory where possible: rewriting a file on a disk costs more than the readers under test.
  char in_memory[] = "/dev/shm/tq-sysfiles-fuzz-XXXXXX", on_disk[] = "/tmp/tq-sysfiles-fuzz-XXXXXX";
  const char *made = mkdtemp(in_memory);
  if (made == nullptr) made = mkdtemp(on_disk);
  if (made == nullptr) std::abort();
  root = made;
  std::atexit(remove_root);
  for (const char *dir : {"/proc", "/proc/net", "/proc/tq-hw-info", "/tmp", "/sys", "/sys/class", "/sys/class/net",
                          "/sys/class/net/usb0", "/sys/class/net/usb0/device"})
    mkdir((root + dir).c_str(), 0755);
  setenv("TQ_UTILS_ROOT", root.c_str(), 1);
}

void put(const char *path, std::string_view content) {
  FILE *f = std::fopen((root + path).c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!content.empty() && std::fwrite(content.data(), content.size(), 1, f) != 1) std::abort();
  std::fclose(f);
}

// A heap buffer of exactly `size` bytes, so a byte written past it is an AddressSanitizer report.
std::unique_ptr<char[]> buffer(size_t size, char fill = '\0') {
  auto b = std::make_unique<char[]>(size);
  std::memset(b.get(), fill, size);
  return b;
}

void check_terminated(const char *buf, size_t size, const char *what, std::string_view content) {
  if (memchr(buf, '\0', size) == nullptr) fail(what, content, "not NUL-terminated");
}

bool is_address(int family, const char *text) {
  unsigned char bin[16];
  return inet_pton(family, text, bin) == 1;
}

void route(std::string_view content) {
  auto gw = buffer(16, 'G');
  const int rc = get_gateway_by_ifname("eth0", gw.get());
  if (rc == 0 && (!is_address(AF_INET, gw.get()) || content.find("eth0") == std::string_view::npos))
    fail("gateway", content, gw.get());
  if (rc != 0 && (rc != -1 || gw[0] != 'G')) fail("gateway failure", content);
}

void if_inet6(std::string_view content) {
  for (int scope : {0, 0x20}) {
    auto addr = buffer(46, 'A');
    unsigned int plen = 1000;
    const int rc = get_ipaddrv6_by_ifname("eth0", addr.get(), &plen, scope);
    if (rc == 0 && (!is_address(AF_INET6, addr.get()) || plen > 0xff)) fail("IPv6 address", content, addr.get());
    if (rc != 0 && rc != -1) fail("IPv6 address result", content);
  }
}

void ipv6_route(std::string_view content) {
  auto gw = buffer(46, 'G');
  const int rc = get_gatewayv6_by_ifname("eth0", gw.get());
  if (rc == 0 && !is_address(AF_INET6, gw.get())) fail("IPv6 gateway", content, gw.get());
  if (rc != 0 && rc != -1) fail("IPv6 gateway result", content);
}

void resolv(std::string_view content) {
  // Filled with a blank, which no server token can start with.
  auto dns1 = buffer(16, ' '), dns2 = buffer(5, ' ');
  const int rc = get_dns_by_interface("wan", dns1.get(), 16, dns2.get(), 5);
  const bool first = dns1[0] != ' ', second = dns2[0] != ' ';
  if (first) check_terminated(dns1.get(), 16, "first server", content);
  if (second) check_terminated(dns2.get(), 5, "second server", content);
  if (rc == 0 && (!(first || second) || content.find("# Interface wan\n") == std::string_view::npos))
    fail("servers without a section", content);
  if (rc != 0 && (rc != -1 || first || second)) fail("servers on failure", content);
}

void mtd(std::string_view content) {
  const int64_t size = platform_get_firmware_max_size();
  // At most two partitions of 32-bit sizes, and only partitions the table names.
  if (size < 0 || size > 2 * int64_t{0xffffffff}) fail("image size", content, std::to_string(size));
  if (size != 0 && content.find('"') == std::string_view::npos) fail("image size from no partition", content);
}

void uevent(std::string_view content) {
  const int usb = is_usbethernet_device((root + "/sys/class/net/usb0/device/uevent").c_str());
  if (usb != 0 && usb != 1) fail("USB Ethernet result", content);
  if (usb == 1 && content.find("r815") == std::string_view::npos &&
      content.find("ax_usb_nic") == std::string_view::npos && content.find("cdc_ether") == std::string_view::npos)
    fail("USB Ethernet without its driver", content);
}

void uptime(std::string_view content) {
  const long seconds = tq_uptime();
  if (seconds < -1) fail("negative uptime", content, std::to_string(seconds));
}

// The first line as the file helpers define it, against a model of that definition.
void hw_node(std::string_view content) {
  constexpr int kSize = 24;
  auto buf = buffer(kSize);
  const int rc = read_tq_sn(buf.get(), kSize);
  const size_t line_feed = content.find('\n');
  const size_t line = line_feed == std::string_view::npos ? content.size() : line_feed + 1;
  std::string want(content.substr(0, std::min(line, size_t{kSize - 1})));
  want = want.c_str();  // a NUL in the line ends the text
  if (!want.empty() && want.back() == '\n') want.pop_back();
  if (rc != 0 || want != buf.get()) fail("first line", content, buf.get());
}

struct SystemFile {
  const char *path;
  void (*read)(std::string_view);
};

constexpr SystemFile kFiles[] = {
    {"/proc/net/route", route},
    {"/proc/net/if_inet6", if_inet6},
    {"/proc/net/ipv6_route", ipv6_route},
    {"/tmp/resolv.conf.auto", resolv},
    {"/proc/mtd", mtd},
    {"/sys/class/net/usb0/device/uevent", uevent},
    {"/proc/uptime", uptime},
    {"/proc/tq-hw-info/device_sn", hw_node},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (root.empty()) make_root();
  if (size == 0) return 0;
  const SystemFile &file = kFiles[data[0] % (sizeof kFiles / sizeof kFiles[0])];
  const std::string_view content(reinterpret_cast<const char *>(data + 1), size - 1);
  put(file.path, content);
  file.read(content);
  return 0;
}
