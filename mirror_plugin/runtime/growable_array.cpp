#include "mirror_plugin/runtime/growable_array.h"

namespace duplane {
namespace {

constexpr size_t kFirstCapacity = 64;
constexpr size_t kLinearStep = 65536;

size_t NextStep(size_t capacity) {
  return capacity < kLinearStep ? capacity * 2 : capacity + kLinearStep;
}

}  // namespace

size_t NextArrayCapacity(size_t needed) {
  if (needed >= kLinearStep) return (needed / kLinearStep + 1) * kLinearStep;
  size_t capacity = kFirstCapacity;
  while (capacity <= needed) capacity *= 2;
  return capacity;
}

size_t FirstArrayCapacity(size_t needed) {
  size_t capacity = kFirstCapacity;
  while (capacity < needed) capacity = NextStep(capacity);
  return capacity;
}

}  // namespace duplane
