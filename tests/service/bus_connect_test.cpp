// Connecting to a bus that accepts and hangs up before its greeting (ubusd dying as it starts):
// the failed attempt leaves no descriptor number behind for the next one to close.
#include "service/bus_connect.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "support/fixture.h"

namespace {

// Accepts every connection and closes it at once, until destroyed.
class HangUpListener {
 public:
  explicit HangUpListener(const std::string &path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && listen(fd_, 8) == 0;
    if (ok_)
      thread_ = std::thread([this] {
        for (int c; (c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) close(c);
      });
  }
  ~HangUpListener() {
    shutdown(fd_, SHUT_RDWR);  // ends the accept
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::thread thread_;
};

TEST(BusConnect, AFailedAttemptLeavesNoNumberForTheNextToClose) {
  const tqtest::Board board;
  const std::string path = board.path("/ubus.sock");
  const HangUpListener listener(path);
  ASSERT_TRUE(listener.ok());
  const struct {
    const char *name;
    bool (*attempt)(ubus_context &, const char *);
  } attempts[] = {{"connect", tq::service::connect_bus}, {"reconnect", tq::service::reconnect_bus}};
  for (const auto &a : attempts) {
    SCOPED_TRACE(a.name);
    ubus_context ctx{};
    ctx.sock.fd = -1;
    EXPECT_FALSE(a.attempt(ctx, path.c_str()));
    EXPECT_EQ(ctx.sock.fd, -1);
    // Another thread's descriptor, likely given the number the failed attempt closed.
    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_FALSE(tq::service::reconnect_bus(ctx, path.c_str()));
    EXPECT_NE(fcntl(other, F_GETFD), -1) << "the retry closed a descriptor it did not own";
    close(other);
    free(ctx.msgbuf.data);
  }
}

}  // namespace
