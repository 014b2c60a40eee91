// Tools the platform operations run without a shell, judged by their exit status alone.
#pragma once

#include <tq-utils.h>

namespace tq {

// 0 when the program ran and exited with status 0, else -1 (also when it never exited normally).
template <class... Args>
int run_tool(const char *program, Args... args) noexcept {
  int status = -1;
  tq_exec(&status, nullptr, nullptr, nullptr, nullptr, program, args..., static_cast<const char *>(nullptr));
  return status == 0 ? 0 : -1;
}

}  // namespace tq
