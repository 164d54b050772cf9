#pragma once

// A 32-bit counter changed only by atomic operations, safe from any thread.

#include <atomic>
#include <cstdint>

namespace cimple {

struct Atomic {
  std::atomic<int32_t> n{0};
};

void Atomic_create(Atomic* atomic, int32_t value);
int32_t Atomic_get(const Atomic* atomic);
void Atomic_set(Atomic* atomic, int32_t value);
void Atomic_inc(Atomic* atomic);
void Atomic_dec(Atomic* atomic);
// Decrements; true when the new value is 0.
bool Atomic_dec_and_test(Atomic* atomic);
// Sets the counter to `desired` if it holds `expected`, as one atomic step; true when it did.
bool Atomic_compare_and_swap(Atomic* atomic, int32_t expected, int32_t desired);

}  // namespace cimple
