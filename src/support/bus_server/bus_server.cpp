/*
 * Serves registered objects to many clients from one thread. A poll loop accepts connections,
 * collects each one's bytes in its own buffer, cuts complete frames out of it and sends one answer
 * per frame. A client first looks up a path to get an id, then invokes a method by that id, which
 * is the object's position in the registration list plus one. Objects are added and the socket
 * opened before the loop starts, since handlers run inside it and the list is used without
 * locking.
 */
#include "support/bus_server/bus_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "support/bus_wire.h"
#include "support/handles.h"

namespace tq::bus {

namespace {

bool make_parent_dirs(const std::string &path) {
  // The search starts at 1 to skip a leading slash, and the last component is never created:
  // /a/b/s makes /a, then /a/b. A folder that already exists is no error.
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    const std::string dir = path.substr(0, pos);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

JsonPtr status_answer(int status) { return JsonPtr(json_pack("{s:s, s:i}", "type", "status", "status", status)); }

}  // namespace

// One client. The buffer holds received bytes not yet taken as frames, and an empty fd marks the
// connection for removal at the end of the round.
struct Server::Connection {
  UniqueFd fd;
  std::string buffer;
};

Server::~Server() {
  // The descriptor is set only after listen() has fully succeeded, so a server that failed to
  // start does not remove the socket path here.
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
}

// New objects go to the end of the list, so ids derived from earlier positions stay the same.
void Server::add(const std::string &object, const std::string &method, Method handler) {
  Object *target = nullptr;
  for (auto &o : objects_)
    if (o.path == object) target = &o;
  if (target == nullptr) target = &objects_.emplace_back(Object{object, {}});
  for (auto &m : target->methods) {
    if (m.first == method) {
      m.second = std::move(handler);
      return;
    }
  }
  target->methods.emplace_back(method, std::move(handler));
}

bool Server::listen(const std::string &socket_path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path of exactly sizeof sun_path is refused too, as the copy below needs one more byte for
  // the terminating NUL.
  if (socket_path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  if (!make_parent_dirs(socket_path)) return false;
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  ::unlink(socket_path.c_str());
  if (bind(fd.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd.get(), 64) != 0)
    return false;
  chmod(socket_path.c_str(), 0666);
  // Both members are set last, so a failure above leaves them as they were and the local UniqueFd
  // still owns the socket.
  socket_path_ = socket_path;
  listen_fd_ = fd.release();
  return true;
}

JsonPtr Server::invoke(const json_t *request) {
  const json_t *id = json_object_get(request, "id");
  const char *method = json_string_value(json_object_get(request, "method"));
  const json_t *data = json_object_get(request, "data");
  if (!json_is_integer(id) || method == nullptr || (data != nullptr && !json_is_object(data)))
    return status_answer(kInvalidArgument);
  // Undoes the plus one applied by lookup: id 1 is index 0, while id 0 becomes -1 and is answered
  // with kNotFound.
  const json_int_t index = json_integer_value(id) - 1;
  if (index < 0 || static_cast<size_t>(index) >= objects_.size()) return status_answer(kNotFound);
  const Object &object = objects_[static_cast<size_t>(index)];
  const Method *handler = nullptr;
  for (const auto &m : object.methods)
    if (m.first == method) handler = &m.second;
  if (handler == nullptr) return status_answer(kMethodNotFound);

  JsonPtr empty(json_object());
  JsonPtr reply;
  int status;
  // An exception from a handler must not unwind through serve() and drop every client. It becomes
  // kUnknownError, and a half-built reply is discarded.
  try {
    status = (*handler)(data != nullptr ? data : empty.get(), reply);
  } catch (...) {
    status = kUnknownError;
    reply.reset();
  }
  JsonPtr answer = status_answer(status);
  // json_object_set takes its own reference, so reply can release its one on return. Data set
  // alongside a failing status is not sent.
  if (answer && status == kOk && json_is_object(reply.get())) json_object_set(answer.get(), "data", reply.get());
  return answer;
}

JsonPtr Server::answer(const json_t *request) {
  const char *type = json_string_value(json_object_get(request, "type"));
  if (type != nullptr && std::strcmp(type, "lookup") == 0) {
    const char *path = json_string_value(json_object_get(request, "path"));
    for (size_t i = 0; path != nullptr && i < objects_.size(); ++i) {
      if (objects_[i].path == path)
        return JsonPtr(json_pack("{s:s, s:i, s:I}", "type", "status", "status", kOk, "id", json_int_t(i + 1)));
    }
    return status_answer(path != nullptr && path[0] != '\0' ? kNotFound : kInvalidArgument);
  }
  if (type != nullptr && std::strcmp(type, "invoke") == 0) return invoke(request);
  return status_answer(kInvalidCommand);
}

void Server::serve(int stop_fd) {
  std::vector<std::unique_ptr<Connection>> conns;
  std::vector<pollfd> fds;
  for (;;) {
    // Slot 0 is the stop descriptor, slot 1 the listener, and slot i from 2 on belongs to conns[i
    // - 2]. The list is rebuilt each round because connections come and go.
    fds.assign({{stop_fd, POLLIN, 0}, {listen_fd_, POLLIN, 0}});
    for (const auto &c : conns) fds.push_back({c->fd.get(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked first, so a stop request wins over clients that became ready in the same round.
    if (fds[0].revents != 0) return;
    if (fds[1].revents & POLLIN) {
      UniqueFd client(accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
      if (client) conns.push_back(std::make_unique<Connection>(Connection{std::move(client), {}}));
    }
    // Bounded by fds, not conns: a client accepted just above has no slot yet and waits for the
    // next round. Nothing is erased inside the loop, which keeps the i - 2 mapping valid.
    for (size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Connection &c = *conns[i - 2];
      char chunk[4096];
      const ssize_t n = recv(c.fd.get(), chunk, sizeof chunk, 0);
      bool keep = n > 0 || (n < 0 && errno == EINTR);
      if (n > 0) c.buffer.append(chunk, static_cast<size_t>(n));
      std::string payload;
      bool complete = true;
      // One recv may bring several frames or only part of one, so frames are taken until the
      // buffer holds no complete one.
      while (keep && complete) {
        keep = take_frame(c.buffer, payload, complete);
        if (!keep || !complete) break;
        JsonPtr request(json_loadb(payload.data(), payload.size(), 0, nullptr));
        // A payload that is not a JSON object gets kParseError and the connection stays open,
        // because the length prefix still tells where the next frame starts.
        JsonPtr reply = json_is_object(request.get()) ? answer(request.get()) : status_answer(kParseError);
        keep = reply && send_frame(c.fd.get(), reply.get());
      }
      if (!keep) c.fd.reset();
    }
    std::erase_if(conns, [](const std::unique_ptr<Connection> &c) { return !c->fd; });
  }
}

}  // namespace tq::bus
