// What a bus call cannot do to its caller: overflow a small stack with a deep answer, cost more
// than a large answer's size, end the host on a bus that hung up, or take over the host's signals.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <tq-utils.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bus_fixture.h"
#include "support/fixture.h"

namespace {

using tqtest::kUntouched;
using tqtest::OnBus;

// The call on a thread with a router's small stack: its status and reply text.
void call_on_small_stack(const std::string &method, const std::string &args, int &status, std::string &text) {
  struct Call {
    const std::string *method, *args;
    int *status;
    std::string *text;
  } call{&method, &args, &status, &text};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *p) -> void * {
                  auto *self = static_cast<Call *>(p);
                  char *reply = nullptr;
                  *self->status = tq_ubus_par_call("test", self->method->c_str(), self->args->c_str(), 5000, &reply);
                  *self->text = tqtest::take(reply);
                  return nullptr;
                },
                &call),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A listening socket where the board's bus would be, for a peer that plays the bus: -1 on failure.
int listen_on_bus_socket(const tqtest::Board &board) {
  board.mkdir("/var/run/ubus");
  const std::string path = board.path("/var/run/ubus/ubus.sock");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && listen(fd, 8) == 0) return fd;
  close(fd);
  return -1;
}

// A reply nested deeper than the bus's JSON reader takes is refused before it is formatted.
TEST_F(OnBus, DeepReplyIsRefusedOnASmallStack) {
  const struct { int depth, status; } cases[] = {{31, 0}, {32, 12}, {4000, 12}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.depth);
    int status = -100;
    std::string text;
    call_on_small_stack("deep", "{\"depth\":" + std::to_string(c.depth) + "}", status, text);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(text.substr(0, 13), c.status == 0 ? "{\n\t\"a\": [\n\t\t[" : "(null)");
  }
}

// A reply as large as a message may be, made of the smallest members, costs a few times its size.
TEST_F(OnBus, FullSizeReplyCostsBoundedMemory) {
  tqtest::in_child([] {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    char *reply = nullptr;
    ASSERT_EQ(tq_ubus_call("test", "full", 30000, &reply), 0);
    const std::string text = tqtest::take(reply);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(text.substr(0, 10), "{\n\t{\n\t\t\n\t}");
    EXPECT_GT(text.size(), 1000000u);
#ifndef __SANITIZE_ADDRESS__  // ASan holds freed blocks back, and libubox's formatter reallocs often
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 48 * 1024) << "KiB";
#endif
  });
}

// Messages stop at 1 MiB, as ubusd takes them: arguments over it are refused unsent, and a reply
// over it never arrives.
TEST_F(OnBus, MessagesOverOneMebibyteFail) {
  const std::string args = "{\"pad\":\"" + std::string(1u << 20, 'x') + "\"}";
  EXPECT_EQ(tq_ubus_par_call("test", "nodata", args.c_str(), 2000, nullptr), 2);
  EXPECT_TRUE(objects->calls().empty());

  char *reply = nullptr;
  EXPECT_EQ(tq_ubus_par_call("test", "huge", "{\"bytes\":1000000}", 2000, &reply), 0);
  EXPECT_EQ(tqtest::take(reply).size(), 1000000u + 14);
  // ubusd drops the object that sends it, so no status comes either.
  reply = kUntouched;
  EXPECT_EQ(tq_ubus_par_call("test", "huge", "{\"bytes\":1100000}", 300, &reply), 7);
  EXPECT_EQ(reply, kUntouched);
}

// libubus connects and reads the bus's greeting without a time limit: a bus that takes the
// connection and never greets holds even a 10 ms call, until it goes away.
TEST(BusPeer, SilentBusHoldsTheCallUntilItGoes) {
  tqtest::Board board;
  tqtest::UseBoard use(board);
  const int listener = listen_on_bus_socket(board);  // and never accepts
  ASSERT_GE(listener, 0);
  std::atomic<int> result{-100};
  std::thread call([&result] { result = tq_ubus_call("network", "reload", 10, nullptr); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(result, -100) << "the call returned before the bus went away";
  close(listener);
  call.join();
  EXPECT_EQ(result, -1);
}

// libubus's event loop, set up on every connect, would leave SIGTERM and SIGINT handled (the host
// would no longer stop), SIGCHLD handled and SIGPIPE ignored.
TEST_F(OnBus, HostSignalsStayAsTheHostLeftThem) {
  tqtest::in_child([] {
    const int signals[] = {SIGINT, SIGTERM, SIGCHLD, SIGPIPE};
    for (const int sig : signals) signal(sig, SIG_DFL);
    signal(SIGINT, SIG_IGN);  // a host's own choice stays too
    EXPECT_EQ(tq_ubus_call("test", "nodata", 2000, nullptr), 0);
    const tqtest::Board busless;
    const tqtest::UseBoard use_busless(busless);
    EXPECT_EQ(tq_ubus_call("test", "nodata", 2000, nullptr), -1);
    for (const int sig : signals) {
      struct sigaction now {};
      sigaction(sig, nullptr, &now);
      EXPECT_EQ(now.sa_handler, sig == SIGINT ? SIG_IGN : SIG_DFL) << strsignal(sig);
    }
  });
}

// libubus writes without MSG_NOSIGNAL: a bus that greets and then reads nothing raises SIGPIPE in
// the caller, which must not end the host.
TEST(BusPeer, HangingUpBusEndsNoHost) {
  tqtest::Board board;
  tqtest::UseBoard use(board);
  const int listener = listen_on_bus_socket(board);
  ASSERT_GE(listener, 0);
  tqtest::in_child([listener] {
    signal(SIGPIPE, SIG_DFL);
    std::thread peer([listener] {
      for (int i = 0; i < 5; ++i) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // Reads nothing more (the caller's next send fails at once), then greets: version 0, type
        // hello, sequence 0, client id 2, an empty attribute.
        shutdown(fd, SHUT_RD);
        const unsigned char hello[12] = {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 4};
        EXPECT_EQ(write(fd, hello, sizeof hello), 12);
        close(fd);
      }
    });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tq_ubus_call("network", "reload", 1000, nullptr), -1);
    peer.join();
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the call left a SIGPIPE behind";
  });
  close(listener);
}

}  // namespace
