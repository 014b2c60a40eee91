/*
 * Gives a test a throwaway directory tree to use as its root, with a bin directory of fake shell
 * tools that log their calls, and runs test bodies in a forked child. UseBoard points
 * TQ_UTILS_ROOT and PATH at the tree and later puts the old values back. in_child sends the body's
 * gtest failures through a pipe as text and raises them again in the parent; on_board joins the
 * two, so the changed environment stays in the child.
 */
#include "support/fixture.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tqtest {

namespace {

// Makes each leading part of an absolute path in turn and accepts those that exist. For "/tmp/a/b"
// the parts are "/tmp", "/tmp/a" and, once find returns npos, the whole path, which also ends the
// loop.
void make_dirs(const std::string &path) {
  for (size_t pos = 1; pos != std::string::npos;) {
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("mkdir " + part);
  }
}

void remove_tree(const std::string &path) {
  struct stat st;
  // lstat does not follow links: a symbolic link is itself unlinked below, and what it points to
  // stays.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A test may have taken the directory's permissions away; without them its entries could not
    // be listed or removed.
    chmod(path.c_str(), 0755);
    if (DIR *d = opendir(path.c_str())) {
      while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        remove_tree(path + "/" + e->d_name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string dirname_of(const std::string &path) { return path.substr(0, path.rfind('/')); }

// One write may take only part of the data, so each round resumes at the first byte not yet
// written; an error ends it silently.
void write_all(int fd, const std::string &data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void write_file_at(const std::string &path, const std::string &content, mode_t mode) {
  make_dirs(dirname_of(path));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffer, so a failed write shows in the stream's state before the check.
  out.close();
  if (!out) throw std::runtime_error("write " + path);
  // Set by hand because the umask limits a new file's mode and an existing file keeps its old one.
  chmod(path.c_str(), mode);
}

std::string read_file_at(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies a tree with symbolic links replaced by what they point to. A top-level tmp directory is
// made but left empty, a top-level var is not made at all, and neither is entered. Files already
// in the target are overwritten; sockets, devices and the like are passed over.
void copy_board(const std::string &from, const std::string &to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(to, ec);
  for (auto it = fs::recursive_directory_iterator(from, fs::directory_options::follow_directory_symlink, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path rel = it->path().lexically_relative(from);
    const fs::path target = fs::path(to) / rel;
    const bool runtime = it.depth() == 0 && (rel == "tmp" || rel == "var");
    const fs::file_status st = fs::status(it->path(), ec);  // through links
    if (ec) throw std::runtime_error("cannot copy " + it->path().string() + ": " + ec.message());
    if (fs::is_directory(st)) {
      if (rel != "var") fs::create_directories(target, ec);
      if (runtime) it.disable_recursion_pending();
    } else if (fs::is_regular_file(st)) {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::permissions(target, st.permissions(), ec);
    }
    if (ec) throw std::runtime_error("cannot copy " + it->path().string() + ": " + ec.message());
  }
  // Reached with an error when the source cannot be opened or a step to the next entry fails,
  // since both end the loop.
  if (ec) throw std::runtime_error("cannot copy " + from + ": " + ec.message());
}

Board::Board() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/tq-board-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = tmpl;
  root_ = dir_ + "/root";
  bin_ = dir_ + "/bin";
  make_dirs(root_);
  make_dirs(bin_);
}

Board::~Board() { remove_tree(dir_); }

std::string Board::path(const std::string &rel) const {
  // "etc/x" and "/etc/x" name the same file, and an empty rel is the root itself.
  return root_ + (rel.empty() || rel[0] == '/' ? "" : "/") + rel;
}

void Board::write(const std::string &rel, const std::string &content, mode_t mode) const {
  write_file_at(path(rel), content, mode);
}

std::string Board::read(const std::string &rel) const { return read_file_at(path(rel)); }

void Board::mkdir(const std::string &rel) const { make_dirs(path(rel)); }

void Board::remove(const std::string &rel) const { remove_tree(path(rel)); }

void Board::hw(const std::string &node, const std::string &content) const {
  write("/proc/tq-hw-info/" + node, content);
}

void Board::uci(const std::string &config, const std::string &text) const { write("/etc/config/" + config, text); }

// Writes a script that appends its name and arguments to the call log as one line and then runs
// body, whose exit status becomes its own. Name and log path stand in single quotes as they are,
// so neither may contain one.
void Board::tool(const std::string &name, const std::string &body) const {
  const std::string script = "#!/bin/sh\n{ printf '%s' '" + name +
                             "'; for a in \"$@\"; do printf ' %s' \"$a\"; done; printf '\\n'; } >> '" + call_log() +
                             "'\n" + body + "\n";
  write_file_at(bin_ + "/" + name, script, 0755);
}

std::vector<std::string> Board::calls(const std::string &name) const {
  std::vector<std::string> lines;
  std::istringstream in(read_file_at(call_log()));
  for (std::string line; std::getline(in, line);) {
    // The blank after the name keeps "ip" from matching a line such as "iptables -L"; an empty
    // name takes every line.
    if (name.empty() || line == name || line.rfind(name + " ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

UseBoard::UseBoard(const Board &board) {
  const char *root = std::getenv("TQ_UTILS_ROOT");
  const char *path = std::getenv("PATH");
  // An unset variable is kept apart from an empty one, so that the destructor can unset what was
  // not there.
  had_root_ = root != nullptr;
  had_path_ = path != nullptr;
  old_root_ = root ? root : "";
  old_path_ = path ? path : "";
  setenv("TQ_UTILS_ROOT", board.root().c_str(), 1);
  // The board's bin comes first, so its tools hide system ones of the same name while the others
  // are still found.
  setenv("PATH", (board.bin() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
}

UseBoard::~UseBoard() {
  if (had_root_)
    setenv("TQ_UTILS_ROOT", old_root_.c_str(), 1);
  else
    unsetenv("TQ_UTILS_ROOT");
  if (had_path_)
    setenv("PATH", old_path_.c_str(), 1);
  else
    unsetenv("PATH");
}

namespace {

int thread_count() {
  int count = 0;
  if (DIR *d = opendir("/proc/self/task")) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') ++count;
    closedir(d);
  }
  return count;
}

// Threads that run before main are not the test's: an emulator such as qemu-user keeps one of its
// own in the process, and it survives a fork.
const int threads_at_start = thread_count();

}  // namespace

void in_child(const std::function<void()> &body) {
  // A child forked while another thread holds a lock (the allocator's, say) can hang for ever:
  // start servers and recorders inside the body instead.
  ASSERT_EQ(thread_count(), threads_at_start) << "in_child needs a single-threaded test process";
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  // Output still buffered at the fork would be printed by both processes.
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    std::string report;
    {
      testing::TestPartResultArray results;
      // Catches failures from threads the body starts as well. The enclosing block ends the
      // interception before the report is sent.
      testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
      try {
        body();
      } catch (const std::exception &e) {
        ADD_FAILURE() << "exception: " << e.what();
      } catch (...) {
        ADD_FAILURE() << "unknown exception";
      }
      for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult &r = results.GetTestPartResult(i);
        // Only failures travel: a skip inside the body does not reach the parent.
        if (!r.failed()) continue;
        std::ostringstream rec;
        // A record is file, 0x1f, line, 0x1f, message, 0x1e; these control characters let a
        // message span several lines.
        rec << (r.file_name() ? r.file_name() : "?") << '\x1f' << r.line_number() << '\x1f' << r.message() << '\x1e';
        report += rec.str();
      }
    }
    write_all(fds[1], report);
    close(fds[1]);
    std::fflush(nullptr);
    // Leaves without atexit handlers or static destructors, which are the parent's to run; hence
    // the flush by hand.
    _exit(0);
  }
  // While the parent holds a write end, the read loop cannot reach end of file.
  close(fds[1]);
  std::string report;
  char chunk[4096];
  // Drained before the wait: a report larger than the pipe's buffer would block the child in write
  // while the parent sat in waitpid.
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    report.append(chunk, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::istringstream records(report);
  for (std::string rec; std::getline(records, rec, '\x1e');) {
    const size_t a = rec.find('\x1f');
    const size_t b = rec.find('\x1f', a + 1);
    // A record cut off before its second separator is dropped; the exit status checks below still
    // tell of a child that died.
    if (a == std::string::npos || b == std::string::npos) continue;
    ADD_FAILURE_AT(rec.substr(0, a).c_str(), std::atoi(rec.substr(a + 1, b - a - 1).c_str())) << rec.substr(b + 1);
  }
  if (WIFSIGNALED(status))
    ADD_FAILURE() << "child test process died of signal " << WTERMSIG(status);
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "child test process exited with " << WEXITSTATUS(status);
}

void on_board(const Board &board, const std::function<void()> &body) {
  in_child([&] {
    const UseBoard use(board);
    body();
  });
}

// Takes ownership of a malloc'd string and returns a copy. Null gives "(null)", and free accepts
// null.
std::string take(char *heap) {
  std::string s = heap != nullptr ? heap : "(null)";
  std::free(heap);
  return s;
}

// Tries it in a child, because unshare would change this process for good. The child exits with 1
// if the namespace is refused and 2 if making the mounts private fails; nullptr means both worked.
const char *private_mounts_unavailable() {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0) _exit(1);
    _exit(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : 2);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return "cannot start a child";
  switch (WEXITSTATUS(status)) {
    case 0:
      return nullptr;
    case 1:
      return "needs a private mount namespace (root)";
    default:
      return "\"/\" is not a mount point here (a chroot?), so mounts cannot be made private";
  }
}

std::string kernel_hex(const char *dotted) {
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(a.s_addr));
  return hex;
}

int open_fd_count() {
  int count = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (dirent *e = readdir(d)) {
      if (e->d_name[0] != '.') ++count;
    }
    closedir(d);
    --count;  // the listing's own descriptor
  }
  return count;
}

bool process_running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The command name in parentheses may itself hold blanks and parentheses, so the last one
  // counts. The state letter stands two places after it: in "7 (sh) Z 1" that is index 7, a
  // zombie, which counts as not running.
  const size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

}  // namespace tqtest
