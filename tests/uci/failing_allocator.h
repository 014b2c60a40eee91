// Makes the n-th allocation on this thread fail from now on (operator new throws, the nothrow
// form returns NULL), to walk every point where a reader can run out of memory.
#pragma once

#include <cstddef>

namespace tqtest {

class FailingAllocation {
 public:
  explicit FailingAllocation(std::size_t nth);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation &) = delete;
  FailingAllocation &operator=(const FailingAllocation &) = delete;

  // Whether the allocation chosen was reached (and refused).
  bool reached() const;
};

}  // namespace tqtest
