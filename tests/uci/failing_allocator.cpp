/*
 * Replaces the program's global operator new and delete with malloc and free, so that a per-thread
 * countdown set by FailingAllocation can refuse one chosen request.
 */
#include "failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t countdown = 0;  // 0: disarmed
thread_local bool refused = false;

void *allocate(std::size_t size) noexcept {
  // A refusal leaves the countdown at 0, so later requests succeed: nth 2 starts it at 3, two
  // requests pass, the third gets NULL.
  if (countdown != 0 && --countdown == 0) {
    refused = true;
    return nullptr;
  }
  // malloc(0) may return NULL, which would pass for a failure.
  return std::malloc(size == 0 ? 1 : size);
}

void *allocate_or_throw(std::size_t size) {
  void *p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace tqtest {

FailingAllocation::FailingAllocation(std::size_t nth) {
  refused = false;
  countdown = nth + 1;
}
// Without this, a countdown not yet run out would refuse a request after the scope.
FailingAllocation::~FailingAllocation() { countdown = 0; }
bool FailingAllocation::reached() const { return refused; }

}  // namespace tqtest

void *operator new(std::size_t size) { return allocate_or_throw(size); }
void *operator new[](std::size_t size) { return allocate_or_throw(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
// Both allocation paths above end in malloc, so free matches each form.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
