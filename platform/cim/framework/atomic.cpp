#include "platform/cim/framework/atomic.h"

namespace cimple {

void Atomic_create(Atomic* atomic, int32_t value) { atomic->n.store(value); }
int32_t Atomic_get(const Atomic* atomic) { return atomic->n.load(); }
void Atomic_set(Atomic* atomic, int32_t value) { atomic->n.store(value); }
void Atomic_inc(Atomic* atomic) { atomic->n.fetch_add(1); }
void Atomic_dec(Atomic* atomic) { atomic->n.fetch_sub(1); }
bool Atomic_dec_and_test(Atomic* atomic) { return atomic->n.fetch_sub(1) == 1; }
bool Atomic_compare_and_swap(Atomic* atomic, int32_t expected, int32_t desired) {
  return atomic->n.compare_exchange_strong(expected, desired);
}

}  // namespace cimple
