// A standard allocator over the module's heap (ProviderAlloc), for the provider's containers.
// A failed allocation throws std::bad_alloc, which the provider's methods turn into
// E_OUTOFMEMORY.
#pragma once

#include <cstddef>
#include <new>

#include "shadow_provider/log/provider_log.h"

namespace snapwright {

template <class T>
struct ProviderAllocator {
  using value_type = T;

  ProviderAllocator() = default;
  template <class U>
  ProviderAllocator(const ProviderAllocator<U>&) {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = ProviderAlloc(count * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) { ProviderFree(block); }

  template <class U>
  bool operator==(const ProviderAllocator<U>&) const {
    return true;
  }
};

}  // namespace snapwright
