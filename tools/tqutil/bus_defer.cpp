/*
 * Runs bus methods on a single worker thread, so that a slow one does not hold up the uloop
 * thread. take() defers the request and queues a job, work() computes the answer, and an eventfd
 * brings the loop back to deliver(), which sends it. The queues, held_ and running_ are shared
 * under mutex_, while replies are sent from the loop's side. start() has to succeed before take()
 * is of use.
 */
#include "bus_defer.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bus_reply.h"
#include "sys/clock.h"

namespace tqutil {

struct OffLoop::Job {
  const BusMethod *method;
  std::string args;  // the call's message, whole
  std::vector<Caller> callers;
  int status = UBUS_STATUS_OK;
  ReplyBuf reply;

  bool same_call(const BusMethod &m, const blob_attr *msg) const {
    // Compares the raw message bytes, so the same arguments in another order count as a different
    // call.
    return method == &m && args.size() == blob_raw_len(msg) && std::memcmp(args.data(), msg, args.size()) == 0;
  }
};

OffLoop::OffLoop() { wake_.fd.fd = -1; }

OffLoop::~OffLoop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  // Joined before the eventfd is closed, as the worker still writes to it after its last method.
  if (worker_.joinable()) worker_.join();
  if (wake_.fd.fd >= 0) {
    if (wake_.fd.registered) uloop_fd_delete(&wake_.fd);
    close(wake_.fd.fd);
  }
}

bool OffLoop::start(ubus_context *ctx) {
  ctx_ = ctx;
  wake_.fd.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_.fd.fd < 0) return false;
  wake_.fd.cb = on_done;
  if (uloop_fd_add(&wake_.fd, ULOOP_READ) != 0) return false;
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error &) {
    return false;
  }
  return true;
}

int OffLoop::take(ubus_request_data *req, const BusMethod &method, blob_attr *msg) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (held_ >= kMaxHeld) return UBUS_STATUS_NO_MEMORY;
  // Only waiting jobs are joined: a call identical to the one already running gets a job of its
  // own.
  auto same = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto &j) { return j->same_call(method, msg); });
  Job *job = same != waiting_.end() ? same->get() : nullptr;
  if (job == nullptr) {
    auto made = std::make_unique<Job>();
    made->method = &method;
    made->args.assign(reinterpret_cast<const char *>(msg), blob_raw_len(msg));
    job = made.get();
    waiting_.push_back(std::move(made));
  }
  Caller &caller = job->callers.emplace_back(Caller{{}, tq::monotonic_ms()});
  ubus_defer_request(ctx_, req, &caller.req);
  ++held_;
  ready_.notify_one();
  return UBUS_STATUS_OK;
}

void OffLoop::forget() {
  const std::lock_guard<std::mutex> lock(mutex_);
  waiting_.clear();
  done_.clear();
  // The running method cannot be stopped; without callers its result is later dropped, and held_
  // stays right at 0.
  if (running_ != nullptr) running_->callers.clear();
  held_ = 0;
}

void OffLoop::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    std::unique_ptr<Job> job = std::move(waiting_.front());
    waiting_.pop_front();
    const int64_t now = tq::monotonic_ms();
    const auto gone = std::remove_if(job->callers.begin(), job->callers.end(),
                                     [now](const Caller &c) { return now - c.since >= kCallerLimitMs; });
    // Counted before the erase: with three callers, one of them expired, held_ drops by 1.
    held_ -= static_cast<size_t>(job->callers.end() - gone);
    job->callers.erase(gone, job->callers.end());
    if (job->callers.empty()) continue;
    running_ = job.get();
    // Unlocked during the method, so take() need not wait for it; running_ lets forget() reach the
    // job meanwhile.
    lock.unlock();
    job->status = answer_call(*job->method, reinterpret_cast<blob_attr *>(job->args.data()), job->reply.get());
    lock.lock();
    running_ = nullptr;
    done_.push_back(std::move(job));
    const uint64_t one = 1;
    (void)!write(wake_.fd.fd, &one, sizeof one);
  }
}

void OffLoop::on_done(uloop_fd *fd, unsigned int) {
  // One read resets the counter, however many jobs finished; deliver() empties done_ as a whole.
  uint64_t count;
  (void)!read(fd->fd, &count, sizeof count);
  reinterpret_cast<Wake *>(fd)->owner->deliver();
}

void OffLoop::deliver() {
  std::deque<std::unique_ptr<Job>> finished;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished.swap(done_);
    for (const auto &job : finished) held_ -= job->callers.size();
  }
  for (const auto &job : finished) {
    for (Caller &c : job->callers) {
      if (job->status == UBUS_STATUS_OK && blob_len(job->reply.get().head) > 0)
        ubus_send_reply(ctx_, &c.req, job->reply.get().head);
      ubus_complete_deferred_request(ctx_, &c.req, job->status);
    }
  }
}

}  // namespace tqutil
