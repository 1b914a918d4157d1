// Memory that worker processes forked later share with the run's process:
// what one of them writes there, the others read.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <type_traits>

#include "base/file_io.h"

// Maps its memory shared, or private when no worker will read it (a page
// of shared memory costs more to fault in). Either is unmapped alike, so any
// two allocators are interchangeable; a container moved from another takes
// its kind along.
template <typename T>
struct SharedAllocator {
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  bool shared = true;
  SharedAllocator() = default;
  explicit SharedAllocator(bool sharedWithWorkers) : shared(sharedWithWorkers) {}
  template <typename U>
  SharedAllocator(const SharedAllocator<U>& other) : shared(other.shared) {}
  T* allocate(size_t n) {
    void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE,
                     (shared ? MAP_SHARED : MAP_PRIVATE) | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) failOutOfMemory("the records of the lines");
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { ::munmap(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const SharedAllocator<U>&) const {
    return true;
  }
};
