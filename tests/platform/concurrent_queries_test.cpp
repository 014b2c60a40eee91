// Every query of the device and platform families from eight threads at once, on the example
// boards: the answers are those of a single caller. Built with -fsanitize=thread, this is also
// the race check.
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <barrier>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"

namespace {

using TextQuery = int (*)(char *, int);
using FlagQuery = int (*)();

// Queries that fill a caller's buffer of the given size. all_answers() takes a return of 0 as
// success and reads the text only then. A new query of this signature needs only an entry here to
// be covered.
constexpr TextQuery kTextQueries[] = {read_tq_mac,
                                      read_tq_sn,
                                      read_tq_sn_bak,
                                      read_tq_ddns,
                                      read_tq_country_code,
                                      read_tq_submodel,
                                      get_device_wan_port,
                                      get_device_lan_port,
                                      get_device_usb_port,
                                      get_device_radio,
                                      get_device_reset_button,
                                      get_device_microsd,
                                      get_device_sim,
                                      get_device_buildin_modem_port,
                                      get_device_switch_button,
                                      get_device_flash_size,
                                      get_device_temperature_path,
                                      get_device_usb_reset,
                                      get_device_firmware_version,
                                      get_device_firmware_date,
                                      read_tq_partner,
                                      get_device_secondwan_port,
                                      get_device_usbwan_port,
                                      get_device_silkprint_name,
                                      platform_get_wan_mac};

// Queries without arguments, whose whole answer is the returned number.
constexpr FlagQuery kFlagQueries[] = {device_has_usb,
                                      device_has_nand,
                                      device_has_mcu,
                                      device_has_fan,
                                      device_has_nowds,
                                      device_noled,
                                      device_has_temperature,
                                      device_has_switch_button,
                                      device_has_buildin_modem,
                                      device_has_usb_reset,
                                      device_has_screen,
                                      device_lcd_sched,
                                      device_has_modem_reset,
                                      device_has_simo,
                                      platform_check_wan_cable,
                                      platform_check_secondwan_cable,
                                      platform_check_usbwan_cable,
                                      platform_support_dual_firmware,
                                      platform_is_partition_layout,
                                      platform_support_mesh_subnet_upgrade,
                                      platform_support_tethering,
                                      platform_is_mt_series,
                                      use_device_describe_interface};

std::string heap_text(char *p) { return tqtest::take(p); }

// Every answer of the board, as one text.
std::string all_answers() {
  // The answers are joined in a fixed order with a bar after nearly every one, so two runs can be
  // compared as single strings and a mismatch shows which answer differed.
  std::string s = std::string(tq_get_model()) + "|";
  char buf[256];
  for (const TextQuery q : kTextQueries) {
    // Emptied for each query, so that text left by the one before cannot pass for this one's
    // answer.
    buf[0] = '\0';
    const int rc = q(buf, sizeof buf);
    // After a failure only the code is kept, because the buffer's content is then not part of the
    // answer: a return of -1 adds "-1:|", while 0 with the text "abc" adds "0:abc|".
    s += std::to_string(rc) + ":" + (rc == 0 ? buf : "") + "|";
  }
  for (const FlagQuery q : kFlagQueries) s += std::to_string(q()) + "|";
  buf[0] = '\0';
  // Here the text is added whatever the return value. The call is finished before operator+ reads
  // buf, so the text it wrote is the one appended.
  s += std::to_string(read_tq_env("partner", buf, sizeof buf)) + buf + "|";
  s += heap_text(get_device_unique_password()) + "|" + heap_text(get_device_art_position()) + "|";
  char url[512] = "", rc_url[512] = "";
  platform_get_frimware_url(url, sizeof url, rc_url, sizeof rc_url);
  s += std::string(url) + " " + rc_url + "|";
  s += std::to_string(platform_get_firmware_max_size()) + "|" + std::to_string(platform_get_flash_size()) + "|";
  // A null cipher is a possible answer and gets a text of its own, since building a std::string
  // from a null pointer is undefined.
  const char *cipher = platform_get_ovpn_default_cipher();
  s += std::string(cipher != nullptr ? cipher : "(null)") + "|";
  // Zero-filled, so that any of the three that the call leaves unwritten is added below as an
  // empty string.
  char type[64] = "", sw[64] = "", port[64] = "";
  s += std::to_string(platform_get_actual_port_by_role("wan", type, sizeof type, sw, sizeof sw, port, sizeof port));
  return s + type + "," + sw + "," + port;
}

TEST(ConcurrentQueries, EightThreadsGetTheAnswersOfOne) {
  for (const char *example : {"pk84", "vy52", "kj43"}) {
    const tqtest::Board board;
    tqtest::copy_board(std::string(TQ_EXAMPLE_BOARDS) + "/" + example, board.root());
    tqtest::on_board(board, [&] {
      // Puts the board's sim-bin first in PATH, so programs looked up by name are found there
      // before the system's. This has to happen before the threads start, because setenv() must
      // not run while another thread reads the environment.
      setenv("PATH", (board.root() + "/sim-bin:" + std::getenv("PATH")).c_str(), 1);
      // The threads start together, before any of them has filled the model cache.
      constexpr int kThreads = 8;
      std::barrier start(kThreads);
      // Sized in advance and never resized while the threads run. Each thread writes only the
      // elements at its own index, so no lock is needed.
      std::vector<std::string> first(kThreads), second(kThreads);
      std::vector<std::thread> threads;
      for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
          start.arrive_and_wait();
          first[i] = all_answers();
          // The first round meets the cache while it may still be empty, the second after this
          // thread has been through every query once.
          second[i] = all_answers();
        });
      for (std::thread &t : threads) t.join();
      // The reference is taken only after all threads have ended. Taken before them, it would fill
      // the model cache and the threads would no longer compete for that.
      const std::string alone = all_answers();
      // Guards against a hollow pass: if every query failed alike, all the strings would be equal,
      // but the board's model name would not appear in them.
      EXPECT_NE(alone.find(example), std::string::npos) << alone;
      for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(first[i], alone) << example << " thread " << i;
        EXPECT_EQ(second[i], alone) << example << " thread " << i;
      }
    });
  }
}

}  // namespace
