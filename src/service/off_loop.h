// Calls answered off the bus loop: the loop defers them and one worker thread answers them in
// turn (the board queries stay serialised, as they always were), so a call that runs programs or
// waits holds no quick caller. What is held for callers is bounded. The worker is started for the
// first call and ends when nothing waits, so an idle service keeps no thread and no thread stack.
#pragma once

extern "C" {
#include <libubox/uloop.h>
#include <libubus.h>
}

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/board_object.h"

namespace tq::service {

class OffLoop {
 public:
  // Callers held at once (waiting or being answered); past it a call is refused with the bus's
  // own out-of-resources status, and the caller may try again.
  static constexpr size_t kMaxHeld = 64;
  // A caller that waited this long has given up (the longest limit ubus and tqutil bus call use):
  // the loop answers it with a time-out and frees its slot, and work nobody waits for is dropped.
  static constexpr int64_t kCallerLimitMs = 30000;
  // How long stopping waits for the worker to finish what it runs before leaving it behind.
  static constexpr int kStopWaitMs = 1000;

  OffLoop();
  ~OffLoop();
  OffLoop(const OffLoop &) = delete;
  OffLoop &operator=(const OffLoop &) = delete;

  // Sets up the loop's wake-up; false when it cannot be made.
  bool start(ubus_context *ctx);
  // From a method handler on the loop: UBUS_STATUS_OK when the call is deferred (an identical
  // call still waiting shares its answer), UBUS_STATUS_NO_MEMORY when the bound is reached or no
  // worker can be started. Only
  // the arguments the method's policy takes are kept.
  // `stamp` goes with the answer to the answered hook.
  int take(ubus_request_data *req, const BusMethod &method, blob_attr *msg, uint64_t stamp = 0);
  // Called on the loop with each answer the worker made, before its callers get it.
  using Answered = std::function<void(const BusMethod &, const std::string &args, uint64_t stamp, int status,
                                      const blob_attr *reply)>;
  void on_answered(Answered hook) { answered_ = std::move(hook); }
  // The connection went away: its callers can no longer be answered, their work is dropped.
  void forget();
  // Ends the worker: the tools it runs are abandoned. False when it is still busy after
  // kStopWaitMs; it is then left running, and this object must outlive the process.
  bool stop();

 private:
  struct Caller {
    ubus_request_data req;
    int64_t since;
  };
  struct Job;

  static void *run_worker(void *self);
  void work();
  // With the lock held: a worker runs for what waits; false when none can be started.
  bool ensure_worker();
  // With the lock held: joins a worker that has ended and unmaps its stack.
  void reap_worker();
  static void on_done(uloop_fd *fd, unsigned int events);
  void deliver();
  static void on_expiry(uloop_timeout *timeout);
  void expire();

  // The loop's side of the worker's answers and of the callers' limit; standard layout, so the
  // callbacks find their owner.
  struct Wake {
    uloop_fd fd;
    OffLoop *owner;
  };
  struct Expiry {
    uloop_timeout timeout;
    OffLoop *owner;
  };

  ubus_context *ctx_ = nullptr;
  Answered answered_;
  Wake wake_ = {{}, this};
  Expiry expiry_ = {{}, this};
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t finished_;                           // on the monotonic clock
  std::vector<std::unique_ptr<Job>> waiting_, done_;  // at most kMaxHeld each
  Job *running_ = nullptr;
  size_t held_ = 0;
  bool stopping_ = false;
  bool worker_running_ = false;  // it has work or is ending
  bool worker_unjoined_ = false;
  pthread_t worker_{};
  // The worker's own stack, unmapped once it has ended: a stack the C library caches for the next
  // thread would keep its touched pages while the service idles.
  void *stack_ = nullptr;
};

}  // namespace tq::service
