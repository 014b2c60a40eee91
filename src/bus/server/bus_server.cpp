#include "bus/server/bus_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bus/server/bus_server_client.h"

namespace tq::bus {

namespace {

bool make_parent_dirs(const std::string &path) {
  // Starting at 1 skips the root slash, and the last component is left out: /var/run/bus.sock
  // makes /var and /var/run.
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    const std::string dir = path.substr(0, pos);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool address_of(const std::string &path, sockaddr_un &addr) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  // An equal length is refused too, because the copy below includes the terminating NUL.
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A socket some server still answers on is not ours to replace; anything but a socket is not either.
bool may_replace(const std::string &path, const sockaddr_un &addr) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISSOCK(st.st_mode)) {
    errno = EEXIST;
    return false;
  }
  const UniqueFd probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (probe && connect(probe.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0) {
    errno = EADDRINUSE;
    return false;
  }
  return true;
}

}  // namespace

Server::~Server() {
  // listen_fd_ is set only once listen() has fully succeeded, so this removes no socket file that
  // another server bound.
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (wake_[0] >= 0) {
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
}

bool Server::listen(const std::string &socket_path) {
  sockaddr_un addr;
  if (!address_of(socket_path, addr) || !make_parent_dirs(socket_path) || !may_replace(socket_path, addr)) return false;
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // Both ends are non-blocking: run() reads until the pipe is empty, and a worker writes while
  // holding mutex_.
  if (!fd || (wake_[0] < 0 && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)) return false;
  ::unlink(socket_path.c_str());
  if (bind(fd.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd.get(), 64) != 0)
    return false;
  chmod(socket_path.c_str(), 0666);
  socket_path_ = socket_path;
  listen_fd_ = fd.release();
  return true;
}

void Server::serve(int stop_fd) {
  std::vector<std::unique_ptr<Client>> clients;
  run(stop_fd, clients);
}

void Server::run(int stop_fd, std::vector<std::unique_ptr<Client>> &clients) {
  stopping_ = false;
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) workers.emplace_back([this] { worker(); });

  std::vector<pollfd> fds;
  // Ids are not reused within a run, so a late answer can't reach a newer connection that got the
  // same descriptor number.
  uint64_t next_id = 0x100;
  while (listen_fd_ >= 0 || !clients.empty()) {
    // Client i sits at fds[i + 3]; poll() ignores a listen_fd_ of -1.
    fds.assign({{stop_fd, POLLIN, 0}, {listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}});
    for (const auto &c : clients)
      fds.push_back({c->fd.get(), static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    if (fds[2].revents != 0) {
      char drain[64];
      // Emptied before deliver() takes done_: a job finished in between leaves its byte for the
      // next poll(), while the reverse order could swallow that byte and strand the answer.
      while (read(wake_[0], drain, sizeof drain) > 0) {
      }
      deliver(clients);
    }
    for (size_t i = 3; i < fds.size(); ++i) {
      Client &c = *clients[i - 3];
      if (!c.fd || fds[i].revents == 0) continue;
      if (fds[i].revents & POLLIN) {
        char chunk[16384];
        const ssize_t n = recv(c.fd.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
          c.fd.reset();
          continue;
        }
        if (n > 0) c.in.append(chunk, static_cast<size_t>(n));
        Message m;
        // One read can complete several messages, and handle() may itself drop a client whose
        // unsent answers grew too large.
        for (bool complete = true; c.fd && complete;) {
          if (!take_message(c.in, m, complete))
            c.fd.reset();
          else if (complete)
            handle(c, m.type, m.seq, m.peer, m.data(), m.len());
        }
      } else if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        c.fd.reset();
      }
      if (c.fd && !c.out.empty()) {
        const ssize_t n = send(c.fd.get(), c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
          c.out.erase(0, static_cast<size_t>(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
          c.fd.reset();
      }
    }
    // Erasing or accepting any earlier would break the index pairing between clients and fds.
    std::erase_if(clients, [](const std::unique_ptr<Client> &c) { return !c->fd; });
    if (listen_fd_ >= 0 && (fds[1].revents & POLLIN)) {
      UniqueFd fd(accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (fd) {
        auto c = std::make_unique<Client>(Client{next_id++, std::move(fd), {}, {}});
        c->queue(kHello, 0, static_cast<uint32_t>(c->id), Blob());
        clients.push_back(std::move(c));
      }
    }
  }
  {
    // Set under the mutex so that a worker about to wait can't miss the wake-up. Methods already
    // running finish before join() returns, and their answers are discarded.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    todo_.clear();
  }
  ready_.notify_all();
  for (std::thread &t : workers) t.join();
  done_.clear();
}

}  // namespace tq::bus
