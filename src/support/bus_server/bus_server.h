// A bus server on the host transport: objects with methods on a Unix socket, for tests and for
// simulating a board at a console. Not part of the library (target tq-bus-server).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/bus_json.h"

namespace tq::bus {

class Server {
 public:
  // Gets the call's arguments (an object, empty when none were sent); returns the status to
  // answer with, and sets `reply` to an object to answer with data.
  using Method = std::function<int(const json_t *args, JsonPtr &reply)>;

  Server() = default;
  ~Server();
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;

  // Register before serve(); a second registration of a method replaces it.
  void add(const std::string &object, const std::string &method, Method handler);

  // Creates the socket's folder, replaces a stale socket and listens. False with errno set.
  bool listen(const std::string &socket_path);

  // Answers requests until `stop_fd` becomes readable; methods run one at a time.
  void serve(int stop_fd);

 private:
  struct Object {
    std::string path;
    std::vector<std::pair<std::string, Method>> methods;
  };
  struct Connection;

  JsonPtr answer(const json_t *request);
  JsonPtr invoke(const json_t *request);

  std::vector<Object> objects_;
  std::string socket_path_;
  int listen_fd_ = -1;
};

}  // namespace tq::bus
