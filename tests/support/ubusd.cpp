#include "support/ubusd.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "sys/handles.h"

extern char **environ;

namespace tqtest {

bool bus_answers(const std::string &socket_path) {
  sockaddr_un addr{};
  if (socket_path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const tq::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || connect(fd.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) return false;
  // ubusd greets every client at once; a socket nobody serves does not.
  timeval limit{2, 0};
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char hello[12];
  return recv(fd.get(), hello, sizeof hello, MSG_WAITALL) == static_cast<ssize_t>(sizeof hello);
}

Ubusd::Ubusd(const std::string &socket_path) : socket_(socket_path) {
#ifdef TQ_UBUSD
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(socket_).parent_path(), error);
  std::vector<std::string> args{TQ_UBUSD, "-s", socket_};
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    return;
  }
  for (int i = 0; i < 500 && !ok_; ++i) {
    ok_ = access(socket_.c_str(), F_OK) == 0 && bus_answers(socket_);
    if (!ok_) usleep(10000);
  }
#endif
}

bool Ubusd::ok() const { return ok_; }

const std::string &Ubusd::socket() const { return socket_; }

Ubusd::~Ubusd() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace tqtest
