/*
 * Execution: programs with a time limit, shell capture, processes and uptime.
 *
 * tq_exec runs a program without a shell; the capture functions run a shell command line as
 * given, so a caller must never build one from outside input. All may be called from several
 * threads at once. The capture functions wait as long as the caller's command runs; the tools the
 * library runs itself (fw_printenv, ethtool, swconfig, dd and the like, for the getters and cable
 * checks) get 10 seconds, after which their whole process group is killed and the getter answers
 * from what they printed so far. The process queries read /proc under the system root (TQ_UTILS_ROOT).
 */
#ifndef TQ_UTILS_EXEC_H
#define TQ_UTILS_EXEC_H

#include "tq-utils/common.h"

TQ_BEGIN_DECLS

/**
 * tq_exec: runs a program without a shell, with a 30-second limit.
 * program is looked up on PATH (or, with PATH unset, in "/sbin:/usr/sbin:/bin:/usr/bin") unless it holds a slash; it
 * receives program as argument 0, then the arguments that follow, ending with NULL. Both output streams are read while
 * it runs. out and err with their lengths may be NULL; a length is the buffer's capacity on entry and the number of
 * bytes stored on return (no NUL is added).
 *
 * Returns 0 when the program ran and ended within the limit: *status (which must not be NULL)
 * then holds its exit status (0-255) when it exited normally and is left as it was when a signal
 * ended it. When the host ignores SIGCHLD no status survives the program: the call then returns 0
 * with the output and *status = -1 (unknown). Returns -1 when it was not found or is not an
 * executable regular file, a pipe or child could not be made, or the limit passed (errno ETIME;
 * the program is killed and reaped). The file found on PATH is the one started.
 */
TQ_SENTINEL int tq_exec(int *status, char *out, size_t *out_len, char *err, size_t *err_len, const char *program,
                        ...) TQ_NOEXCEPT;

/**
 * getShellCommandReturn: standard output of a shell command line into a buffer.
 * Runs cmd through "/bin/sh -c" (standard error and input are the caller's) and stores at most
 * size - 1 bytes of its output, NUL-terminated. The exit status is not looked at. Returns 0 once
 * the command has run, -1 for a NULL argument or when the shell cannot be started.
 */
int getShellCommandReturn(const char *cmd, char *buf, size_t size) TQ_NOEXCEPT;

/**
 * getShellCommandReturnDynamic: the whole output of a shell command line on the heap.
 * Returns the output with a NUL, to be released with free(), or NULL when it printed nothing,
 * memory ran out or the shell cannot be started.
 */
char *getShellCommandReturnDynamic(const char *cmd) TQ_NOEXCEPT;

/**
 * getShellCommandReturnLine: the first output line of a shell command line.
 * Stores the first line without its line end, cut to size - 1 bytes. The pipe is closed once the
 * line is read, so a command writing more gets SIGPIPE. Returns 0 when a line was read, -1 when the
 * command printed nothing or the shell cannot be started.
 */
int getShellCommandReturnLine(const char *cmd, char *buf, size_t size) TQ_NOEXCEPT;

/**
 * getShellCommandReturnDynamicLine: the first output line of a shell command line on the heap.
 * Returns the line without its line end ("" when the command printed nothing), to be released
 * with free(), or NULL when memory ran out or the shell cannot be started.
 */
char *getShellCommandReturnDynamicLine(const char *cmd) TQ_NOEXCEPT;

/**
 * fork_exec: starts a shell command line detached.
 * The command runs through "/bin/sh -c" in a process adopted by init, its output to /dev/null;
 * the call does not wait for it. Returns 0 once it is handed over, -1 when no process can be made.
 */
int fork_exec(const char *cmd) TQ_NOEXCEPT;

/**
 * tq_abandon_tools: for a process on its way out (a service told to stop while a getter waits).
 * The tools the library runs itself are killed, with their process groups, within a tenth of a
 * second, and every later one fails at once, so that a getter running in another thread returns
 * soon with what it has. Commands given to tq_exec and the capture functions are not affected.
 * Cannot be undone.
 */
void tq_abandon_tools(void) TQ_NOEXCEPT;

/**
 * tq_get_pid: the process id of a running program.
 * Returns the id of the first process in /proc (all-digit entries only) whose command line
 * begins with name (a prefix test on at most 49 bytes: "dnsmasq" also matches "dnsmasq-full"),
 * or -1.
 */
int tq_get_pid(const char *name) TQ_NOEXCEPT;

/**
 * tq_uptime: seconds since boot.
 * The whole seconds of /proc/uptime, or -1 when it cannot be read or is negative.
 */
long tq_uptime(void) TQ_NOEXCEPT;

TQ_END_DECLS

#endif /* TQ_UTILS_EXEC_H */
