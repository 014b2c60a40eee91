// Records what a board's shell commands write into files: each watched path is a FIFO read by a
// thread, so the order of writes and the time between them can be checked. Each write is one
// line, as echo gives.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tqtest {

class WriteRecorder {
 public:
  struct Write {
    std::string path, text;
    std::chrono::steady_clock::time_point at;
  };

  WriteRecorder() = default;
  WriteRecorder(const WriteRecorder &) = delete;
  WriteRecorder &operator=(const WriteRecorder &) = delete;
  ~WriteRecorder() {
    stop_ = true;
    for (auto &w : watchers_) {
      w->thread.join();
      close(w->read_fd);
      close(w->keep_fd);
    }
  }

  // `path` must be in an existing folder and not exist yet.
  void watch(const std::string &path) {
    if (mkfifo(path.c_str(), 0666) != 0) return;
    auto w = std::make_unique<Watcher>();
    w->path = path;
    // A reader that closed the FIFO between two writers would drop what the second one wrote: the
    // FIFO stays open for reading, and a writer of our own keeps it from reaching end of file.
    w->read_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    w->keep_fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (w->read_fd < 0 || w->keep_fd < 0) return;
    Watcher *raw = w.get();
    w->thread = std::thread([this, raw] { read_loop(*raw); });
    watchers_.push_back(std::move(w));
  }

  // What was written so far. The writers may have finished a moment ago: give the reader threads
  // time to take in the last write, however loaded the machine is.
  std::vector<Write> writes() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 2000 && pending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }

 private:
  struct Watcher {
    std::string path;
    std::thread thread;
    int read_fd = -1, keep_fd = -1;
  };

  // Bytes written but not yet taken in, or a read under way.
  bool pending() const {
    if (busy_.load() > 0) return true;
    for (const auto &w : watchers_) {
      int n = 0;
      if (ioctl(w->read_fd, FIONREAD, &n) == 0 && n > 0) return true;
    }
    return false;
  }

  void read_loop(Watcher &w) {
    while (!stop_) {
      pollfd p{w.read_fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ++busy_;
      const auto at = std::chrono::steady_clock::now();
      std::string text;
      char buf[256];
      for (ssize_t n; (n = read(w.read_fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
      // Writers that follow each other closely can be read at once: one write a line.
      const std::lock_guard<std::mutex> lock(mutex_);
      for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end + 1;
        writes_.push_back({w.path, text.substr(start, stop - start), at});
        start = stop;
      }
      --busy_;
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> busy_{0};
  std::vector<std::unique_ptr<Watcher>> watchers_;
  mutable std::mutex mutex_;
  std::vector<Write> writes_;
};

}  // namespace tqtest
