#include "service/off_loop.h"

#include <malloc.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "service/reply_buf.h"
#include "sys/clock.h"

namespace tq::service {

namespace {

// The callers' limit is checked this often: a caller is answered within a second of it.
constexpr int kExpiryCheckMs = 1000;

// Above the 128 KiB a router's C library gives a thread, with a guard page below it.
constexpr size_t kStackBytes = size_t{1} << 20;
constexpr size_t kGuardBytes = 4096;

void *map_stack() noexcept {
  void *stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (stack == MAP_FAILED) return nullptr;
  if (mprotect(stack, kGuardBytes, PROT_NONE) != 0) {
    munmap(stack, kStackBytes);
    return nullptr;
  }
  return stack;
}

class Locked {
 public:
  explicit Locked(pthread_mutex_t &m) noexcept : m_(m) { pthread_mutex_lock(&m_); }
  ~Locked() { pthread_mutex_unlock(&m_); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;

 private:
  pthread_mutex_t &m_;
};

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

OffLoop::OffLoop() {
  wake_.fd.fd = -1;
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&finished_, &attr);
  pthread_condattr_destroy(&attr);
}

OffLoop::~OffLoop() {
  stop();
  pthread_cond_destroy(&finished_);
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
  return uloop_fd_add(&wake_.fd, ULOOP_READ) == 0;
}

bool OffLoop::stop() {
  pthread_mutex_lock(&mutex_);
  stopping_ = true;
  if (worker_running_) {
    // A tool that hangs must not keep the process from ending: it is killed, and what else the
    // worker waits on gets a bounded time.
    tq_abandon_tools();
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += kStopWaitMs / 1000;
    until.tv_nsec += (kStopWaitMs % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
    while (worker_running_ && pthread_cond_timedwait(&finished_, &mutex_, &until) == 0) {
    }
  }
  const bool done = !worker_running_;
  const bool join = worker_unjoined_;
  worker_unjoined_ = false;
  pthread_mutex_unlock(&mutex_);
  if (join) {
    if (done) {
      pthread_join(worker_, nullptr);
      munmap(stack_, kStackBytes);
    } else {
      pthread_detach(worker_);  // its stack stays with it
    }
    stack_ = nullptr;
  }
  return done;
}

void OffLoop::reap_worker() {
  if (worker_running_ || !worker_unjoined_) return;
  // It has ended, or is returning.
  pthread_join(worker_, nullptr);
  worker_unjoined_ = false;
  munmap(stack_, kStackBytes);
  stack_ = nullptr;
#ifdef __GLIBC__
  // What the board queries allocated is freed by now; the pages go back too.
  malloc_trim(0);
#endif
}

bool OffLoop::ensure_worker() {
  if (worker_running_) return true;
  // The last worker has ended, or is returning: its thread is collected first.
  reap_worker();
  stack_ = map_stack();
  if (stack_ == nullptr) return false;
  pthread_attr_t attr;
  bool made = pthread_attr_init(&attr) == 0;
  if (made) {
    made = pthread_attr_setstack(&attr, static_cast<char *>(stack_) + kGuardBytes, kStackBytes - kGuardBytes) == 0 &&
           pthread_create(&worker_, &attr, run_worker, this) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!made) {
    munmap(stack_, kStackBytes);
    stack_ = nullptr;
  }
  worker_unjoined_ = worker_running_ = made;
  return made;
}

void *OffLoop::run_worker(void *self) {
  static_cast<OffLoop *>(self)->work();
  return nullptr;
}

int OffLoop::take(ubus_request_data *req, const BusMethod &method, blob_attr *msg, uint64_t stamp) {
  const std::string args = kept_args(method, msg);
  const Locked lock(mutex_);
  if (held_ >= kMaxHeld || !ensure_worker()) return UBUS_STATUS_NO_MEMORY;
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
  return UBUS_STATUS_OK;
}

void OffLoop::forget() {
  const Locked lock(mutex_);
  waiting_.clear();
  done_.clear();
  if (running_ != nullptr) running_->callers.clear();
  held_ = 0;
}

void OffLoop::work() {
  pthread_mutex_lock(&mutex_);
  while (!stopping_ && !waiting_.empty()) {
    std::unique_ptr<Job> job = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    running_ = job.get();
    pthread_mutex_unlock(&mutex_);
    job->status = answer_call(*job->method, reinterpret_cast<blob_attr *>(job->args.data()), job->reply.get());
    pthread_mutex_lock(&mutex_);
    running_ = nullptr;
    done_.push_back(std::move(job));
    const uint64_t one = 1;
    (void)!write(wake_.fd.fd, &one, sizeof one);
  }
  worker_running_ = false;
  pthread_cond_broadcast(&finished_);
  // The loop collects the thread and its stack.
  const uint64_t one = 1;
  (void)!write(wake_.fd.fd, &one, sizeof one);
  pthread_mutex_unlock(&mutex_);
}

void OffLoop::on_done(uloop_fd *fd, unsigned int) {
  uint64_t count;
  (void)!read(fd->fd, &count, sizeof count);
  reinterpret_cast<Wake *>(fd)->owner->deliver();
}

void OffLoop::deliver() {
  std::vector<std::unique_ptr<Job>> finished;
  {
    const Locked lock(mutex_);
    finished.swap(done_);
    for (const auto &job : finished) held_ -= job->callers.size();
    reap_worker();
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
    const Locked lock(mutex_);
    const int64_t now = tq::monotonic_ms();
    // A job's callers came in turn, so those past their limit are its first ones.
    const auto take_late = [&](Job &job) {
      auto gone = job.callers.begin();
      while (gone != job.callers.end() && now - gone->since >= kCallerLimitMs) ++gone;
      late.insert(late.end(), job.callers.begin(), gone);
      job.callers.erase(job.callers.begin(), gone);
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
