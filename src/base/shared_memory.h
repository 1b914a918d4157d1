// Memory that worker processes forked later share with the run's process:
// what one of them writes there, the others read.
#pragma once

#include <sys/mman.h>

#include <cstddef>

#include "base/file_io.h"

template <typename T>
struct SharedAllocator {
  using value_type = T;
  SharedAllocator() = default;
  template <typename U>
  SharedAllocator(const SharedAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) failOutOfMemory("the records of the lines");
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { ::munmap(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const SharedAllocator<U>&) const {
    return true;
  }
};
