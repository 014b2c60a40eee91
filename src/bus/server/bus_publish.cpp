// The bus server's objects on another bus (the firmware's ubusd): registered as a client, their
// calls forwarded to us and answered on the same connection.
#include <fcntl.h>
#include <unistd.h>

#include "bus/server/bus_server.h"
#include "bus/server/bus_server_client.h"

namespace tq::bus {

namespace {

constexpr int kSetupLimitMs = 5000;

}  // namespace

// Each object with its signature; the bus answers with the id it gave the object.
bool Server::register_objects(int fd) {
  const int64_t deadline = monotonic_ms() + kSetupLimitMs;
  uint16_t seq = 0;
  for (Object &o : objects_) {
    Blob body;
    body.put_string(kAttrObjPath, o.path);
    put_signature(body, o);
    ++seq;
    if (!send_all(fd, encode(kAddObject, seq, 0, body), deadline)) return false;
    bool named = false;
    for (Message m;;) {
      if (recv_message(fd, deadline, m) != Recv::kMessage) return false;
      if (m.seq != seq) continue;
      Attr attrs[kAttrCount];
      parse_message(m.data(), m.len(), attrs);
      if (m.type == kDataMsg && attrs[kAttrObjId].at != nullptr) {
        o.id = attrs[kAttrObjId].u32();
        named = true;
      } else if (m.type == kStatusMsg) {
        if (!named || attrs[kAttrStatus].at == nullptr || attrs[kAttrStatus].u32() != kOk) return false;
        break;
      }
    }
  }
  return true;
}

bool list_objects(const std::string &socket_path, std::vector<std::string> &paths) {
  const int64_t deadline = monotonic_ms() + kSetupLimitMs;
  const UniqueFd fd = connect_bus(socket_path.c_str(), deadline);
  if (!fd || !send_all(fd.get(), encode(kLookup, 1, 0, Blob()), deadline)) return false;
  for (Message m; recv_message(fd.get(), deadline, m) == Recv::kMessage;) {
    if (m.seq != 1) continue;
    if (m.type == kStatusMsg) return true;
    Attr attrs[kAttrCount];
    parse_message(m.data(), m.len(), attrs);
    if (m.type == kDataMsg && attrs[kAttrObjPath].at != nullptr)
      paths.emplace_back(reinterpret_cast<const char *>(attrs[kAttrObjPath].data()));
  }
  return false;
}

bool Server::publish(const std::string &socket_path, int stop_fd) {
  UniqueFd fd = connect_bus(socket_path.c_str(), monotonic_ms() + kSetupLimitMs);
  if (!fd || (wake_[0] < 0 && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)) return false;
  if (!register_objects(fd.get())) return false;
  published_ = true;
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) return false;
  std::vector<std::unique_ptr<Client>> bus;
  bus.push_back(std::make_unique<Client>(Client{1, std::move(fd), {}, {}}));
  run(stop_fd, bus);
  // Stopped on request while the bus was still there.
  return !bus.empty();
}

}  // namespace tq::bus
