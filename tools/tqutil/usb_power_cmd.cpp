// usb-power-cycle: the service switches USB power off, waits and switches it on; this command
// says what happens.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "service/usb_power_cycle.h"

namespace tqutil {

namespace {

void switching_off(unsigned seconds, void *) {
  std::printf("switching USB power off for %u s\n", seconds);
  std::fflush(stdout);
}

void count_down(int64_t left_ms, void *) {
  std::fprintf(diag(), "\rUSB power is off; on again in %lld s ", static_cast<long long>((left_ms + 999) / 1000));
}

}  // namespace

int cmd_usb_power_cycle(int argc, char **argv) {
  char *end = nullptr;
  errno = 0;
  const unsigned long parsed =
      argc == 2 && argv[1][0] >= '0' && argv[1][0] <= '9' ? std::strtoul(argv[1], &end, 10) : 0;
  if (end == nullptr || *end != '\0' || errno != 0 || parsed > 3600)
    return usage_error("usb-power-cycle", "needs SECONDS (0-3600)");
  tq::service::PowerCycleHooks hooks;
  hooks.switching_off = switching_off;
  const bool countdown = !mode().quiet && isatty(fileno(diag()));
  if (countdown) hooks.waiting = count_down;
  std::fflush(stdout);  // the forked workers must not write it again
  using Outcome = tq::service::PowerCycle::Outcome;
  const tq::service::PowerCycle done = tq::service::cycle_usb_power(static_cast<unsigned>(parsed), hooks);
  if (countdown && (done.outcome == Outcome::kCycled || done.outcome == Outcome::kCannot ||
                    done.outcome == Outcome::kStopped || done.outcome == Outcome::kCutShort))
    std::fprintf(diag(), "\r\033[K");
  switch (done.outcome) {
    case Outcome::kCycled:
      std::printf("USB power cycled\n");
      return kOk;
    case Outcome::kRefused:
      complain("tqutil usb-power-cycle: this board cannot power-cycle its USB port; nothing was switched");
      return kNo;
    case Outcome::kCannot:
      complain("tqutil usb-power-cycle: this board cannot power-cycle its USB port");
      return kNo;
    case Outcome::kStoppedBefore:
      return 128 + done.signal;
    case Outcome::kStopped:
      complain("tqutil usb-power-cycle: stopped by signal %d; USB power is on", done.signal);
      return 128 + done.signal;
    case Outcome::kCutShort:
      complain("tqutil usb-power-cycle: the cycle was cut short; USB power is on");
      return kNo;
    case Outcome::kNoResources:
      break;
  }
  complain("tqutil usb-power-cycle: %s", std::strerror(done.error));
  return kNo;
}

}  // namespace tqutil
