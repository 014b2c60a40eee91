#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/bus_fixture.h"
#include "bus/ubus_calls.h"
#include "sys/handles.h"

namespace {

int run_probe() {
  const std::string command = std::string(TQ_BUS_PROBE_EMULATOR) + " " + TQ_BUS_PROBE;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using BusLoading = tqtest::OnBus;

TEST_F(BusLoading, AProgramThatLinksOnlyTheLibraryCallsTheBus) { EXPECT_EQ(run_probe(), 0); }

#if TQ_BUS_DLOPEN

TEST(BusLoadingTable, AMissingLibraryOrEntryPointGivesNoTable) {
  tq::bus::UbusCalls calls{};
  EXPECT_FALSE(tq::bus::load_ubus_calls("libtq-absent-ubus.so", TQ_BLOBMSG_JSON_SONAME, calls));
  EXPECT_FALSE(tq::bus::load_ubus_calls(TQ_UBUS_SONAME, "libtq-absent-blobmsg_json.so", calls));
  EXPECT_FALSE(tq::bus::load_ubus_calls("libc.so.6", TQ_BLOBMSG_JSON_SONAME, calls));  // none of the names
  EXPECT_EQ(calls.connect, nullptr);
  EXPECT_EQ(calls.format_json_with_cb, nullptr);
  ASSERT_TRUE(tq::bus::load_ubus_calls(TQ_UBUS_SONAME, TQ_BLOBMSG_JSON_SONAME, calls));
  EXPECT_NE(calls.check_attr, nullptr);  // libubox's, reached through libubus
  EXPECT_NE(calls.format_json_with_cb, nullptr);
}

// Each bus library missing in turn: the call answers -1, the program does not crash.
TEST_F(BusLoading, WithoutABusLibraryTheCallFailsCleanly) {
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  if (TQ_BUS_PROBE_EMULATOR[0] != '\0') GTEST_SKIP() << "the emulator finds libraries in its own sysroot";
  const struct {
    const char *soname, *name;
  } libraries[] = {{TQ_UBUS_SONAME, "ubus_connect"}, {TQ_BLOBMSG_JSON_SONAME, "blobmsg_format_json_with_cb"}};
  for (const auto &l : libraries) {
    SCOPED_TRACE(l.soname);
    tqtest::in_child([&] {
      // The file the loader would open for it, hidden under an empty one in a private mount
      // namespace.
      void *library = dlopen(l.soname, RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(library, nullptr) << dlerror();
      Dl_info info{};
      ASSERT_NE(dladdr(dlsym(library, l.name), &info), 0);
      const tq::UniqueMalloc<char> real(realpath(info.dli_fname, nullptr));
      ASSERT_TRUE(real);
      ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
      ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
      board.write("/empty", "");
      ASSERT_EQ(mount(board.path("/empty").c_str(), real.get(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
      EXPECT_EQ(run_probe(), 1);
    });
  }
}

#endif

}  // namespace
