// Test fixtures: a temporary system root laid out like a board, stand-in tools first on PATH that
// log their arguments, and running a test body in its own process (the model cache is per process).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace tqtest {

// A temporary folder with two parts: root/ (the system root) and bin/ (stand-in tools).
// Removed with everything in it on destruction.
class Board {
 public:
  Board();
  ~Board();
  Board(const Board &) = delete;
  Board &operator=(const Board &) = delete;

  const std::string &root() const { return root_; }
  const std::string &bin() const { return bin_; }
  // Absolute path of `rel` (a firmware path such as "/etc/config/network") under the root.
  std::string path(const std::string &rel) const;

  // Writes a file under the root, creating its folders.
  void write(const std::string &rel, const std::string &content, mode_t mode = 0644) const;
  std::string read(const std::string &rel) const;
  void mkdir(const std::string &rel) const;
  void remove(const std::string &rel) const;
  // A node of /proc/tq-hw-info.
  void hw(const std::string &node, const std::string &content) const;
  // A UCI configuration file under /etc/config (which also makes the store available).
  void uci(const std::string &config, const std::string &text) const;

  // A stand-in tool on PATH: a /bin/sh script that logs its name and arguments (one line, blank
  // separated) to the call log, then runs `body` (e.g. "echo link:up" or "exit 3").
  void tool(const std::string &name, const std::string &body = "") const;
  // Every logged call, in order; with a name, only that tool's.
  std::vector<std::string> calls(const std::string &name = "") const;
  std::string call_log() const { return dir_ + "/calls.log"; }

 private:
  std::string dir_, root_, bin_;
};

// Sets TQ_UTILS_ROOT to the board's root and puts its bin/ first on PATH; restores both after.
class UseBoard {
 public:
  explicit UseBoard(const Board &board);
  ~UseBoard();
  UseBoard(const UseBoard &) = delete;
  UseBoard &operator=(const UseBoard &) = delete;

 private:
  std::string old_root_, old_path_;
  bool had_root_, had_path_;
};

// Runs `body` in a forked child and reports its assertion failures (and a crash or a non-zero exit)
// in the calling test. Use it for anything that fills the model cache.
void in_child(const std::function<void()> &body);

// Runs `body` in a child with the board in force.
void on_board(const Board &board, const std::function<void()> &body);

// A heap string the library handed out, as text ("(null)" for NULL); frees it.
std::string take(char *heap);

// Why a child could not have a private mount namespace in which "/" is made private (not root, or
// "/" is not a mount point, as in a chroot), or nullptr when it can.
const char *private_mounts_unavailable();

// An IPv4 address as this CPU's kernel prints it in /proc/net: its own 32-bit integer in hex
// (0101A8C0 for 192.168.1.1 on a little-endian CPU, C0A80101 on a big-endian one).
std::string kernel_hex(const char *dotted);

// Open descriptors of this process.
int open_fd_count();

// Whether process `pid` still runs: neither gone nor a zombie nobody has reaped yet.
bool process_running(pid_t pid);

// Copies a board folder into `to` as a router would find it after a boot: symbolic links followed
// (the copy stands on its own), sockets, FIFOs and devices left out (a bus served on the board
// leaves its socket there), tmp/ made empty and var/ not copied (both hold what the board wrote
// while it ran). Throws std::runtime_error when a file cannot be copied.
void copy_board(const std::string &from, const std::string &to);

// Writes a file at an absolute path.
void write_file_at(const std::string &path, const std::string &content, mode_t mode = 0644);
std::string read_file_at(const std::string &path);

}  // namespace tqtest
