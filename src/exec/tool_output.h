// The library's own tool runs: shell lines (fw_printenv, ethtool, swconfig, dd...) captured as the
// exported capture functions capture a caller's command, but never for longer than a bound: a
// hung tool must not hang the getter, nor the service that asked. At the bound, or once the tools
// are abandoned (tq_abandon_tools), the whole process group is killed, so that a grandchild
// holding the pipe ends too.
#pragma once

#include <cstddef>

namespace tq::exec {

// Long enough for any tool on a loaded router (curl's own limit is 8 s), short of a caller's 30 s.
inline constexpr int kToolLimitMs = 10000;

// As getShellCommandReturn, getShellCommandReturnDynamic, getShellCommandReturnLine and
// getShellCommandReturnDynamicLine, with the output read so far once the bound passes.
int tool_output(const char *cmd, char *buf, std::size_t size) noexcept;
char *tool_output(const char *cmd) noexcept;
int tool_line(const char *cmd, char *buf, std::size_t size) noexcept;
char *tool_line(const char *cmd) noexcept;

// As tq_exec without output, for a tool run without a shell; at tq_exec's limit the tool's whole
// process group is killed, not the tool alone.
[[gnu::sentinel]] int tool_exec(int *status, const char *program, ...) noexcept;

}  // namespace tq::exec
