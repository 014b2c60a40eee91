// A bus server speaking the bus's own protocol on a Unix socket, for tests
// and for simulating a board at a console: its own objects, answered from worker threads so a
// slow method holds no other caller. Not part of the library (target tq-bus-server).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bus/server/bus_blob.h"

namespace tq::bus {

// What a method answers besides its status: data, when it has any (an empty table is data).
struct Reply {
  bool with_data = false;
  Blob data;
};

class Server {
 public:
  // Gets the call's arguments as blob-message members (find_string(), format_members()); returns
  // the status to answer with. Runs on a worker thread.
  using Method = std::function<int(std::string_view args, Reply &reply)>;
  // Argument names and types, for the signature a lookup shows.
  using Policy = std::vector<std::pair<std::string, MsgType>>;

  Server() = default;
  ~Server();
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;

  // Register before serve(); a second registration of a method replaces it. A quick method (one
  // that only answers from memory) runs on the serving thread and answers at once, without the
  // two thread hops a worker costs: callers that allow milliseconds get their answer in time.
  void add(const std::string &object, const std::string &method, Method handler, Policy policy = {},
           bool quick = false);

  // Creates the socket's folder and listens. Refuses (EADDRINUSE) a socket that a server answers
  // on, and (EEXIST) a path that is not a socket; a dead socket is replaced. False with errno set.
  bool listen(const std::string &socket_path);

  // Answers requests until `stop_fd` becomes readable; at most kWorkers methods run at once.
  void serve(int stop_fd);

  // Registers the objects on a running bus at `socket_path` and answers their calls until
  // `stop_fd` becomes readable (true) or the bus goes away or refuses an object (false).
  bool publish(const std::string &socket_path, int stop_fd);

  static constexpr int kWorkers = 8;

 private:
  struct Object {
    std::string path;
    uint32_t id;
    std::vector<std::pair<std::string, std::pair<Method, Policy>>> methods;
  };
  struct Client;
  struct Job {
    uint64_t client;
    uint16_t seq;
    uint32_t peer;  // where the answer goes: the object on our own bus, the caller on another
    uint32_t object;
    const Method *method;
    std::string args;
    int status = 0;
    Reply reply;
  };

  void handle(Client &c, uint8_t type, uint16_t seq, uint32_t peer, const uint8_t *data, size_t len);
  void lookup(Client &c, uint16_t seq, uint32_t peer, const char *path);
  void describe(Client &c, uint16_t seq, uint32_t peer, const Object &o);
  // The object's methods and their argument types, as a lookup shows them and a registration sends.
  static void put_signature(Blob &body, const Object &o);
  int invoke(Client &c, uint16_t seq, uint32_t peer, const uint8_t *data, size_t len);
  bool register_objects(int fd);
  // Serves `clients` (and new ones when listening) until stopped, or until none is left.
  void run(int stop_fd, std::vector<std::unique_ptr<Client>> &clients);
  void worker();
  void deliver(std::vector<std::unique_ptr<Client>> &clients);
  static void answer(Client &c, Job &job);

  std::vector<Object> objects_;
  std::vector<std::pair<std::string, std::string>> quick_;  // object and method
  std::string socket_path_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> todo_, done_;
  bool stopping_ = false;
  bool published_ = false;  // objects live on another bus, which forwards their calls
};

// Appends the paths of the objects on the bus at `socket_path`, in the bus's order; false when no
// bus answers.
bool list_objects(const std::string &socket_path, std::vector<std::string> &paths);

}  // namespace tq::bus
