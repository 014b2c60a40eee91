// The bus tests' own objects `test` and `network` (bus_objects.c), registered through libubus on a
// running ubusd by a program of their own; stopped when dropped.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tqtest {

class Program;

class BusObjects {
 public:
  // `reload`: how network.reload answers: "quick", "slow" (after 100 ms) or "absent".
  explicit BusObjects(const std::string &socket, const std::string &reload = "quick");
  ~BusObjects();
  BusObjects(const BusObjects &) = delete;
  BusObjects &operator=(const BusObjects &) = delete;

  bool ok() const { return ok_; }
  // Every invoke that reached a method, as "object method {compact arguments}", in order.
  std::vector<std::string> calls() const;

 private:
  std::string log_;
  std::unique_ptr<Program> program_;
  bool ok_ = false;
};

}  // namespace tqtest
