#include "service/off_loop.h"

#include <sys/eventfd.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "service/reply_buf.h"
#include "sys/clock.h"

namespace tq::service {

namespace {

// The callers' limit is checked this often: a caller is answered within a second of it.
constexpr int kExpiryCheckMs = 1000;

}  // namespace

struct OffLoop::Job {
  const BusMethod *method;
  std::string args;  // the arguments the method takes, as a message of their own
  uint64_t stamp;
  std::vector<Caller> callers;
  int status = UBUS_STATUS_OK;
  ReplyBuf reply;

  bool same_call(const BusMethod &m, const std::string &kept, uint64_t s) const {
    return method == &m && args == kept && stamp == s;
  }
};

OffLoop::OffLoop() { wake_.fd.fd = -1; }

OffLoop::~OffLoop() {
  stop();
  uloop_timeout_cancel(&expiry_.timeout);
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
  expiry_.timeout.cb = on_expiry;
  if (uloop_fd_add(&wake_.fd, ULOOP_READ) != 0) return false;
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error &) {
    return false;
  }
  return true;
}

bool OffLoop::stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  ready_.notify_all();
  if (!worker_.joinable()) return true;
  // A tool that hangs must not keep the process from ending: it is killed, and what else the
  // worker waits on gets a bounded time.
  tq_abandon_tools();
  const bool done = finished_.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [this] { return worker_done_; });
  lock.unlock();
  if (done)
    worker_.join();
  else
    worker_.detach();
  return done;
}

int OffLoop::take(ubus_request_data *req, const BusMethod &method, blob_attr *msg, uint64_t stamp) {
  const std::string args = kept_args(method, msg);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (held_ >= kMaxHeld) return UBUS_STATUS_NO_MEMORY;
  auto same =
      std::find_if(waiting_.begin(), waiting_.end(), [&](const auto &j) { return j->same_call(method, args, stamp); });
  Job *job = same != waiting_.end() ? same->get() : nullptr;
  if (job == nullptr) {
    auto made = std::make_unique<Job>();
    made->method = &method;
    made->args = args;
    made->stamp = stamp;
    job = made.get();
    waiting_.push_back(std::move(made));
  }
  Caller &caller = job->callers.emplace_back(Caller{{}, tq::monotonic_ms()});
  ubus_defer_request(ctx_, req, &caller.req);
  ++held_;
  if (!expiry_.timeout.pending) uloop_timeout_set(&expiry_.timeout, kExpiryCheckMs);
  ready_.notify_one();
  return UBUS_STATUS_OK;
}

void OffLoop::forget() {
  const std::lock_guard<std::mutex> lock(mutex_);
  waiting_.clear();
  done_.clear();
  if (running_ != nullptr) running_->callers.clear();
  held_ = 0;
}

void OffLoop::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) break;
    std::unique_ptr<Job> job = std::move(waiting_.front());
    waiting_.pop_front();
    running_ = job.get();
    lock.unlock();
    job->status = answer_call(*job->method, reinterpret_cast<blob_attr *>(job->args.data()), job->reply.get());
    lock.lock();
    running_ = nullptr;
    done_.push_back(std::move(job));
    const uint64_t one = 1;
    (void)!write(wake_.fd.fd, &one, sizeof one);
  }
  worker_done_ = true;
  finished_.notify_all();
}

void OffLoop::on_done(uloop_fd *fd, unsigned int) {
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
    if (answered_) answered_(*job->method, job->args, job->stamp, job->status, job->reply.get().head);
    for (Caller &c : job->callers) {
      if (job->status == UBUS_STATUS_OK && blob_len(job->reply.get().head) > 0)
        ubus_send_reply(ctx_, &c.req, job->reply.get().head);
      ubus_complete_deferred_request(ctx_, &c.req, job->status);
    }
  }
}

void OffLoop::on_expiry(uloop_timeout *timeout) { reinterpret_cast<Expiry *>(timeout)->owner->expire(); }

// Callers past their limit are answered here, on the loop, whatever the worker is doing; a job
// left without callers before it started never runs.
void OffLoop::expire() {
  std::vector<Caller> late;
  bool still_held;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now = tq::monotonic_ms();
    const auto take_late = [&](Job &job) {
      const auto gone = std::stable_partition(job.callers.begin(), job.callers.end(),
                                              [now](const Caller &c) { return now - c.since < kCallerLimitMs; });
      late.insert(late.end(), gone, job.callers.end());
      job.callers.erase(gone, job.callers.end());
    };
    for (const auto &job : waiting_) take_late(*job);
    if (running_ != nullptr) take_late(*running_);
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [](const auto &j) { return j->callers.empty(); }),
                   waiting_.end());
    held_ -= late.size();
    still_held = held_ > 0;
  }
  for (Caller &c : late) ubus_complete_deferred_request(ctx_, &c.req, UBUS_STATUS_TIMEOUT);
  if (still_held) uloop_timeout_set(&expiry_.timeout, kExpiryCheckMs);
}

}  // namespace tq::service
