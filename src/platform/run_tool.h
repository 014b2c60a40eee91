// Tools the platform operations run without a shell, judged by their exit status alone. A tool
// gets tq_exec's 30 seconds; then it is killed with its process group, children and all.
#pragma once

#include "exec/tool_output.h"

namespace tq {

// 0 when the program ran and exited with status 0, else -1 (also when it never exited normally).
template <class... Args>
int run_tool(const char *program, Args... args) noexcept {
  int status = -1;
  tq::exec::tool_exec(&status, program, args..., static_cast<const char *>(nullptr));
  return status == 0 ? 0 : -1;
}

}  // namespace tq
