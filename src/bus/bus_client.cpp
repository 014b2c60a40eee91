// Bus calls through the firmware's bus library, one connection per call.
#include "bus/bus_client.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>  // std::lock_guard

#include "bus/reply_depth.h"
#include "bus/ubus_calls.h"
#include "sys/clock.h"
#include "sys/plain_mutex.h"
#include "sys/sys_path.h"

namespace tq::bus {

namespace {

// libubus builds every message in one buffer for the whole process (freed by any ubus_free), parses
// every answer into one table and sets its event loop up on first use: libubus code runs only under
// this lock. Waiting for an answer does not hold it, so one thread's slow call holds no other's.
tq::PlainMutex library;

// The loaded bus library; only reached once invoke has found it.
const UbusCalls &ubus() noexcept { return *ubus_calls(); }

struct ContextCloser {
  void operator()(ubus_context *ctx) const noexcept {
    const std::lock_guard<tq::PlainMutex> hold(library);
    ubus().free(ctx);
  }
};
using UniqueContext = std::unique_ptr<ubus_context, ContextCloser>;

// Frees the buffer's storage; harmless on a zeroed buffer that was never initialised.
class MessageBuffer {
 public:
  MessageBuffer() noexcept { std::memset(&buf_, 0, sizeof buf_); }
  ~MessageBuffer() { ubus().buf_free(&buf_); }
  MessageBuffer(const MessageBuffer &) = delete;
  MessageBuffer &operator=(const MessageBuffer &) = delete;
  blob_buf *get() noexcept { return &buf_; }

 private:
  blob_buf buf_;
};

// libubus sends without MSG_NOSIGNAL, so a bus that went away would end the host with SIGPIPE: the
// signal is held back in this thread for the call, and one the call raised is dropped.
class SigpipeHeld {
 public:
  SigpipeHeld() noexcept {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    was_pending_ = pending();
  }
  ~SigpipeHeld() {
    if (!was_pending_ && pending()) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld &) = delete;
  SigpipeHeld &operator=(const SigpipeHeld &) = delete;

 private:
  static bool pending() noexcept {
    sigset_t set;
    return sigpending(&set) == 0 && sigismember(&set, SIGPIPE) == 1;
  }
  sigset_t pipe_{}, old_{};
  bool was_pending_ = false;
};

// libubus sets its event loop up on every connect, and that takes over the process's SIGINT, SIGTERM
// and SIGCHLD (handlers that only wake the loop, so the host would no longer stop on SIGTERM) and
// ignores SIGPIPE, wherever they were left at their defaults: the host's own are put back.
class SignalsKept {
 public:
  SignalsKept() noexcept {
    for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  ~SignalsKept() {
    for (size_t i = 0; i < kCount; ++i) {
      struct sigaction now {};
      if (sigaction(kSignals[i], nullptr, &now) == 0 && now.sa_handler != saved_[i].sa_handler)
        sigaction(kSignals[i], &saved_[i], nullptr);
    }
  }
  SignalsKept(const SignalsKept &) = delete;
  SignalsKept &operator=(const SignalsKept &) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGCHLD, SIGPIPE};
  static constexpr size_t kCount = sizeof kSignals / sizeof kSignals[0];
  struct sigaction saved_[kCount] {};
};

// One invoke: the caller's reply pointer, the text made so far (a method that sends data twice
// leaves the last) and the status once it came.
struct Call {
  ubus_request req;
  char **out = nullptr;
  char *text = nullptr;
  bool refused = false;
  bool done = false;
  int status = UBUS_STATUS_TIMEOUT;
};

void ubus_reply_to_json(ubus_request *req, int /*type*/, blob_attr *msg) {
  auto *call = static_cast<Call *>(req->priv);
  if (msg == nullptr || call->out == nullptr) return;
  if (!reply_depth_ok(msg)) {
    call->refused = true;
    return;
  }
  char *text = ubus().format_json_with_cb(msg, true, nullptr, nullptr, 0);
  if (text == nullptr) return;
  std::free(call->text);
  call->text = text;
}

void on_status(ubus_request *req, int status) {
  auto *call = static_cast<Call *>(req->priv);
  call->done = true;
  // libubus ends what is still waiting with a time-out when the bus hangs up.
  call->status = req->ctx->sock.eof ? UBUS_STATUS_CONNECTION_FAILED : status;
}

// Waits as ubus_complete_request does (a limit of 0 waits for ever, a negative one not at all),
// with the lock taken only while libubus handles what arrived.
int await_status(ubus_context *ctx, Call &call, int timeout_ms) {
  const int64_t deadline = monotonic_ms() + timeout_ms;
  while (!call.done) {
    const int wait = timeout_ms == 0 ? -1 : ms_until(deadline);
    if (wait == 0) break;
    pollfd p{ctx->sock.fd, POLLIN, 0};
    if (poll(&p, 1, wait) <= 0) continue;
    const std::lock_guard<tq::PlainMutex> hold(library);
    ubus_handle_event(ctx);
    if (ctx->sock.eof && !call.done) return UBUS_STATUS_CONNECTION_FAILED;
  }
  if (!call.done) {
    const std::lock_guard<tq::PlainMutex> hold(library);
    ubus().abort_request(ctx, &call.req);  // a late answer finds nothing to write to
    return UBUS_STATUS_TIMEOUT;
  }
  return call.status;
}

// The caller's socket, else the compiled-in default in production and the simulated board's socket
// under a root.
ubus_context *connect_bus(const char *socket) {
  const SysPath path = socket_path();
  if (socket == nullptr && !firmware_paths()) {
    if (!path.ok()) return nullptr;
    socket = path;
  }
  const std::lock_guard<tq::PlainMutex> hold(library);
  const SignalsKept signals;
  return ubus().connect(socket);
}

}  // namespace

int invoke(const char *object, const char *method, const char *args_json, int timeout_ms, char **reply,
           const char *socket) noexcept {
  if (object == nullptr || method == nullptr) return -1;
  if (ubus_calls() == nullptr) return -1;
  // Arguments are read before anything is sent: text that is not a JSON object calls nothing, as
  // with `ubus call`, rather than running the method without them.
  MessageBuffer message;
  ubus().buf_init(message.get(), 0);
  if (args_json != nullptr && !ubus().add_json_from_string(message.get(), args_json)) return UBUS_STATUS_PARSE_ERROR;
  const SigpipeHeld sigpipe;
  const UniqueContext ctx(connect_bus(socket));
  if (!ctx) return -1;
  Call call;
  call.out = reply;
  {
    const std::lock_guard<tq::PlainMutex> hold(library);
    uint32_t id = 0;
    if (ubus().lookup_id(ctx.get(), object, &id) != 0) return -1;
    const int sent = ubus().invoke_async_fd(ctx.get(), id, method, message.get()->head, &call.req, -1);
    if (sent != 0) return sent;
    call.req.data_cb = ubus_reply_to_json;
    call.req.complete_cb = on_status;
    call.req.priv = &call;
    ubus().complete_request_async(ctx.get(), &call.req);
  }
  int status = await_status(ctx.get(), call, timeout_ms);
  if (status == UBUS_STATUS_OK && call.refused) status = UBUS_STATUS_PARSE_ERROR;
  // A failed call leaves the caller's pointer alone, even when the method sent data first.
  if (status == UBUS_STATUS_OK && call.text != nullptr)
    *reply = call.text;
  else
    std::free(call.text);
  return status;
}

}  // namespace tq::bus
