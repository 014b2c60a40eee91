// The firmware's bus daemon on a socket of the test's own, and the bus's `ubus` client.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tqtest {

// ubusd serving `socket_path` (its folders are made); stopped and reaped when dropped, and killed
// with the test process should that end first.
class Ubusd {
 public:
  explicit Ubusd(const std::string &socket_path);
  ~Ubusd();
  Ubusd(const Ubusd &) = delete;
  Ubusd &operator=(const Ubusd &) = delete;

  // It runs and takes connections; a test ASSERTs this, since without ubusd nothing can pass.
  bool ok() const { return ok_; }
  const std::string &socket() const { return socket_; }

 private:
  std::string socket_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

// Whether a bus answers on `socket_path` (it says hello).
bool bus_answers(const std::string &socket_path);

// The `ubus` command-line client: `ubus -s SOCKET ARGS...`, its output and exit status.
std::string ubus_cli(const std::string &socket, const std::vector<std::string> &args, int &status);

}  // namespace tqtest
