// The firmware's bus daemon on a socket of the test's own, and the bus's `ubus` client.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tqtest {

class Program;

// ubusd serving `socket_path` (its folders are made); stopped and reaped when dropped.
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
  std::unique_ptr<Program> daemon_;
  bool ok_ = false;
};

// The `ubus` command-line client: `ubus -s SOCKET ARGS...`, its output and exit status.
std::string ubus_cli(const std::string &socket, const std::vector<std::string> &args, int &status);

}  // namespace tqtest
