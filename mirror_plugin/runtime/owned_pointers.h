// Small helpers for objects held through plain owning pointers, and a comparison of 16-byte
// identifiers. Not locked: the owner of the pointer serialises its use.
#pragma once

#include <cstdint>
#include <cstring>

namespace duplane {

// Destroys the object (through its virtual destructor when it has one) and clears the pointer.
template <typename Object>
void DestroyOwned(Object*& pointer) {
  delete pointer;
  pointer = nullptr;
}

// Frees a plain array object and clears the pointer.
template <typename Object>
void FreeOwnedArray(Object*& pointer) {
  delete[] pointer;
  pointer = nullptr;
}

// Holds `replacement` in `pointer`, destroying the old object unless it is the same one.
template <typename Object>
void ReplaceOwned(Object*& pointer, Object* replacement) {
  if (pointer != replacement) delete pointer;
  pointer = replacement;
}

// Destroys every object of a range of owning pointers and clears them.
template <typename Iterator>
void DestroyEach(Iterator first, Iterator last) {
  for (; first != last; ++first) DestroyOwned(*first);
}

// Whether two 16-byte identifiers differ, compared as their two 64-bit halves.
inline bool IdentifiersDiffer(const uint8_t* a, const uint8_t* b) {
  uint64_t a_half[2], b_half[2];
  std::memcpy(a_half, a, 16);
  std::memcpy(b_half, b, 16);
  return a_half[0] != b_half[0] || a_half[1] != b_half[1];
}

}  // namespace duplane
