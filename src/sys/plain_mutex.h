// A mutex that cannot throw: std::mutex reports a failed lock with std::system_error, which links
// the runtime's error-category machinery (about 4 KB) into a library that never catches it.
#pragma once

#include <pthread.h>

namespace tq {

class PlainMutex {
 public:
  constexpr PlainMutex() noexcept = default;
  PlainMutex(const PlainMutex &) = delete;
  PlainMutex &operator=(const PlainMutex &) = delete;

  // A default mutex fails only for a caller that already holds it, which no caller here does.
  void lock() noexcept { pthread_mutex_lock(&m_); }
  void unlock() noexcept { pthread_mutex_unlock(&m_); }

 private:
  pthread_mutex_t m_ = PTHREAD_MUTEX_INITIALIZER;
};

}  // namespace tq
