// A USB power cycle whose wait, however it is interrupted (SIGINT, SIGTERM, SIGHUP), never leaves
// the power off.
#pragma once

#include <cstdint>

namespace tq::service {

struct PowerCycleHooks {
  // The board can cycle its power, which is about to go off.
  void (*switching_off)(unsigned seconds, void *context) = nullptr;
  // While the power is off, about once a second: the milliseconds until it is on again.
  void (*waiting)(int64_t left_ms, void *context) = nullptr;
  void *context = nullptr;
};

struct PowerCycle {
  enum Outcome {
    kCycled,
    kRefused,        // the board cannot cycle its USB power: nothing was switched
    kCannot,         // the board's switching commands failed
    kStoppedBefore,  // a stop signal came before anything was switched
    kStopped,        // a stop signal came: the power is on again
    kCutShort,       // the worker was killed from outside: the power is on again
    kNoResources,    // no pipe or no process: nothing was switched
  } outcome;
  int signal = 0;  // kStoppedBefore, kStopped
  int error = 0;   // kNoResources: errno
};

// Switches USB power off for `seconds` (0-3600) and on again; this process's handlers for SIGINT,
// SIGTERM, SIGHUP and SIGCHLD are its own from then on.
PowerCycle cycle_usb_power(unsigned seconds, const PowerCycleHooks &hooks);

}  // namespace tq::service
