// The cable checks with "cannot tell" kept apart from "no link": the exported checks answer 0 for
// both, as their callers expect.
#pragma once

namespace tq {

enum class WanCable { kWan, kSecondWan, kUsbWan };

struct CableLink {
  int link;             // 1 up, 0 down, -1 cannot tell
  const char *missing;  // when it cannot tell: the program the check runs, not found on PATH
};

CableLink cable_link(WanCable which) noexcept;

}  // namespace tq
