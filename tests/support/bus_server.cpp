/*
 * Puts a bus on a board's socket in two ways: a server whose handlers log each invoke before
 * answering, and a scripted peer that hands one accepted connection to the test's own code. Each
 * works on a thread of its own, which the destructor ends and joins before it closes the
 * descriptors that thread uses. The server's call log is shared between its thread and the test,
 * under a mutex.
 */
#include "support/bus_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "bus/bus_json.h"

namespace tqtest {

BusServer::BusServer(const Board &board) : socket_(board.path("/var/run/ubus/ubus.sock")) {
  if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
}

BusServer::~BusServer() {
  if (thread_.joinable()) {
    // The serving thread was given the read end of this pipe; the byte is its signal to stop, and
    // without it the join would wait on.
    const char byte = 0;
    (void)!write(stop_[1], &byte, 1);
    thread_.join();
  }
  close(stop_[0]);
  close(stop_[1]);
}

void BusServer::add(const std::string &object, const std::string &method, tq::bus::Server::Method handler, bool quick) {
  const std::string name = object + " " + method;
  server_.add(
      object, method,
      [this, name, handler](std::string_view args, tq::bus::Reply &reply) {
        const std::string text =
            tq::bus::format_members(reinterpret_cast<const uint8_t *>(args.data()), args.size(), -1);
        {
          // Held only for the append, so a handler that sleeps does not block calls() meanwhile.
          const std::lock_guard<std::mutex> lock(mutex_);
          calls_.push_back(name + " " + (text.empty() ? "?" : text));
        }
        return handler(args, reply);
      },
      {}, quick);
}

void BusServer::add(const std::string &object, const std::string &method, int status, const char *reply_json,
                    int delay_ms) {
  // The handler runs long after this call, so it keeps a copy of the text instead of the caller's
  // pointer. The separate flag tells a null reply_json (no data) from an empty string.
  const std::string reply_text = reply_json ? reply_json : "";
  const bool with_data = reply_json != nullptr;
  // A method that answers at once is quick: the library's 10 ms reload gets it in time under load.
  add(
      object, method,
      [=](std::string_view, tq::bus::Reply &reply) {
        if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        reply.with_data = with_data && tq::bus::read_arguments(reply_text.c_str(), reply.data);
        return status;
      },
      delay_ms <= 0);
}

void BusServer::start() {
  // Listens on the caller's thread: a failure throws to the test, and a client can connect as soon
  // as start() returns.
  if (!server_.listen(socket_)) throw std::runtime_error("bus server cannot listen on " + socket_);
  thread_ = std::thread([this] { server_.serve(stop_[0]); });
}

std::vector<std::string> BusServer::calls() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

BusPeer::BusPeer(const Board &board, std::function<void(int fd)> script) {
  const std::string path = board.path("/var/run/ubus/ubus.sock");
  board.mkdir("/var/run/ubus");
  // bind refuses a path that already exists, so a socket left there has to go first.
  unlink(path.c_str());
  path_ = path;
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(listener_, 4) != 0)
    throw std::runtime_error("bus peer cannot listen on " + path);
  thread_ = std::thread([this, script] {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // A client id as ubusd gives them: libubus takes 1 for a channel's (on a big-endian CPU, where
    // it reads the id without turning it round).
    tq::bus::send_all(fd, tq::bus::encode(tq::bus::kHello, 0, 0x100, tq::bus::Blob()), -1);
    script(fd);
    close(fd);
  });
}

BusPeer::~BusPeer() {
  shutdown(listener_, SHUT_RDWR);  // ends an accept that never got its client
  // A script that is still running is waited for, so it has to end by itself.
  thread_.join();
  close(listener_);
  unlink(path_.c_str());
}

void BusPeer::answer_lookup(int fd) {
  tq::bus::Message lookup;
  if (tq::bus::recv_message(fd, tq::monotonic_ms() + 2000, lookup) != tq::bus::Recv::kMessage) return;
  tq::bus::Blob found;
  found.put_u32(tq::bus::kAttrObjId, 0x1000);
  tq::bus::Blob ok;
  ok.put_u32(tq::bus::kAttrStatus, 0);
  // Both messages repeat the lookup's sequence number, by which the client matches them to its
  // request. The status goes last because it ends the request.
  tq::bus::send_all(fd, tq::bus::encode(tq::bus::kDataMsg, lookup.seq, 0, found), -1);
  tq::bus::send_all(fd, tq::bus::encode(tq::bus::kStatusMsg, lookup.seq, 0, ok), -1);
}

tq::bus::Message BusPeer::read_invoke(int fd) {
  tq::bus::Message invoke;
  tq::bus::recv_message(fd, tq::monotonic_ms() + 2000, invoke);
  return invoke;
}

}  // namespace tqtest
