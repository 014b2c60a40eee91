/*
 * Checks how the library gets hold of libcurl, mostly from outside: a separate probe program
 * downloads through the library and reports by its exit status. This test program uses libcurl
 * itself, so only another process can show what happens without it. Where libcurl is opened at run
 * time, further tests read the NEEDED entries of the built files, call the loader directly, and
 * hide libcurl's file from the probe.
 */
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <tq-utils.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "download/curl_api.h"
#include "support/fixture.h"
#include "support/http_responder.h"
#include "support/netns_sandbox.h"
#include "sys/handles.h"

namespace {

// Runs the probe program: 0 when it downloaded, 1 when tq_curl failed, anything else when it did
// not run to the end.
int run_probe(const std::string &url, const std::string &out) {
  // The shell runs this line, so neither the URL nor the path may contain a single quote. An empty
  // emulator leaves only a leading space, which the shell ignores.
  const std::string command = std::string(TQ_PROBE_EMULATOR) + " " + TQ_DOWNLOAD_PROBE + " '" + url + "' '" + out + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CurlLoading, AProgramThatLinksOnlyTheLibraryDownloads) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const tqtest::Board board;
    tqtest::HttpResponder server([](const std::string &) { return tqtest::HttpReply::page(200, "fetched\n"); });
    EXPECT_EQ(run_probe(server.url("/"), board.path("/out")), 0);
    EXPECT_EQ(board.read("/out"), "fetched\n");
  });
}

#if TQ_CURL_DLOPEN

// The shared libraries an ELF file names as NEEDED, as readelf lists them.
std::vector<std::string> needed_libraries(const std::string &file) {
  const std::string command = std::string(TQ_READELF) + " -d '" + file + "'";
  // popen succeeds even when the shell cannot find the command, so a missing readelf shows up as
  // an empty list, not as a null pipe.
  const tq::UniquePipe pipe(popen(command.c_str(), "r"));
  std::vector<std::string> names;
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    const std::string text = line;
    const size_t open = text.find('[');
    const size_t close = text.find(']');
    // A line ending in "[libc.so.6]" yields "libc.so.6". Without brackets both searches return
    // npos, and open < close is false.
    if (text.find("(NEEDED)") != std::string::npos && open < close)
      names.push_back(text.substr(open + 1, close - open - 1));
  }
  return names;
}

TEST(CurlLoading, NeitherTheLibraryNorAProgramLinkingItNeedsLibcurl) {
  for (const char *file : {TQ_SHARED_LIBRARY, TQ_DOWNLOAD_PROBE}) {
    const std::vector<std::string> needed = needed_libraries(file);
    // With an empty list the loop below would check nothing and the test would pass for no reason.
    EXPECT_FALSE(needed.empty()) << "readelf listed nothing for " << file;
    for (const std::string &name : needed)
      EXPECT_EQ(name.find("libcurl"), std::string::npos) << file << " needs " << name;
  }
}

TEST(CurlLoading, AMissingLibraryOrEntryPointGivesNoTable) {
  // Starts with null pointers, so the checks after the two failed loads show that neither left an
  // entry behind.
  tq::CurlApi api{};
  EXPECT_FALSE(tq::load_curl_api("libtq-absent-curl.so.4", api));
  EXPECT_FALSE(tq::load_curl_api("libc.so.6", api));  // loads, but has none of the names
  EXPECT_EQ(api.global_init, nullptr);
  EXPECT_EQ(api.easy_cleanup, nullptr);
  ASSERT_TRUE(tq::load_curl_api("libcurl.so.4", api));
  EXPECT_NE(api.easy_setopt, nullptr);
  EXPECT_NE(api.easy_cleanup, nullptr);
}

TEST(CurlLoading, WithoutLibcurlADownloadFailsAndTouchesNoFile) {
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  if (TQ_PROBE_EMULATOR[0] != '\0') GTEST_SKIP() << "the emulator finds libraries in its own sysroot";
  tqtest::in_child([] {
    // The file the loader would open for libcurl.so.4, hidden under an empty one in a private
    // mount namespace.
    Dl_info info{};
    // The address of a libcurl function leads to the file this process has loaded it from.
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&curl_version_info), &info), 0);
    const tq::UniqueMalloc<char> real(realpath(info.dli_fname, nullptr));
    ASSERT_TRUE(real);
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    // Must come before the bind mount: with shared propagation, hiding libcurl would reach the
    // mount namespace this one was copied from.
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    const tqtest::Board board;
    board.write("/empty", "");
    board.write("/out", "kept\n");
    ASSERT_EQ(mount(board.path("/empty").c_str(), real.get(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    // Status 1 means that the probe started and tq_curl itself failed; a probe that could not
    // start would give another value.
    EXPECT_EQ(run_probe("http://127.0.0.1:9/", board.path("/out")), 1);
    EXPECT_EQ(board.read("/out"), "kept\n");
  });
}

#endif

}  // namespace
