// OpenWrt's ubusd on a socket of the test's own, answering when ok(); stopped and reaped when dropped.
#pragma once

#include <sys/types.h>

#include <string>

namespace tqtest {

class Ubusd {
 public:
  explicit Ubusd(const std::string &socket_path);
  bool ok() const;
  const std::string &socket() const;
  ~Ubusd();
  Ubusd(const Ubusd &) = delete;
  Ubusd &operator=(const Ubusd &) = delete;

 private:
  std::string socket_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

// Whether a bus answers on `socket_path` (it says hello).
bool bus_answers(const std::string &socket_path);

}  // namespace tqtest
