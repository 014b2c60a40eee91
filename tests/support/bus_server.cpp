#include "support/bus_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace tqtest {

BusServer::BusServer(const Board &board) : socket_(board.path("/var/run/ubus/ubus.sock")) {
  if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
}

BusServer::~BusServer() {
  if (thread_.joinable()) {
    const char byte = 0;
    (void)!write(stop_[1], &byte, 1);
    thread_.join();
  }
  close(stop_[0]);
  close(stop_[1]);
}

void BusServer::add(const std::string &object, const std::string &method, tq::bus::Server::Method handler) {
  const std::string name = object + " " + method;
  server_.add(object, method, [this, name, handler](const json_t *args, tq::bus::JsonPtr &reply) {
    char *text = json_dumps(args, JSON_COMPACT);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(name + " " + (text ? text : "?"));
    }
    std::free(text);
    return handler(args, reply);
  });
}

void BusServer::add(const std::string &object, const std::string &method, int status, const char *reply_json,
                    int delay_ms) {
  const std::string reply_text = reply_json ? reply_json : "";
  const bool with_data = reply_json != nullptr;
  add(object, method, [=](const json_t *, tq::bus::JsonPtr &reply) {
    if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    if (with_data) reply.reset(json_loads(reply_text.c_str(), 0, nullptr));
    return status;
  });
}

void BusServer::start() {
  if (!server_.listen(socket_)) throw std::runtime_error("bus server cannot listen on " + socket_);
  thread_ = std::thread([this] { server_.serve(stop_[0]); });
}

std::vector<std::string> BusServer::calls() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

}  // namespace tqtest
