/*
 * Wraps a vector of texts so that failed growth is reported through errno and a return code
 * instead of an exception. Growing may move the items: a heap text keeps its address then, but the
 * c_str() of an empty item points into the item and becomes invalid.
 */
#include "mirror_plugin/runtime/string_buf_array.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <new>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {

StringBufArray::StringBufArray(const char* text) {
  try {
    items_.emplace_back(text);
  } catch (const std::bad_alloc&) {
    items_.clear();
    errno = errno_value::kNoMemory;
  }
}

int StringBufArray::Reserve(size_t capacity) {
  try {
    items_.reserve(capacity);
  } catch (const std::bad_alloc&) {
    errno = errno_value::kNoMemory;
    return -1;
  } catch (const std::length_error&) {
    // A capacity above the vector's max_size raises length_error, not bad_alloc; callers see the
    // same ENOMEM for both.
    errno = errno_value::kNoMemory;
    return -1;
  }
  return 0;
}

void StringBufArray::SortUnique() {
  auto less = [](const StringBuf& a, const StringBuf& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  };
  auto same = [](const StringBuf& a, const StringBuf& b) {
    return std::strcmp(a.c_str(), b.c_str()) == 0;
  };
  // Sorting has to come first because std::unique drops equal neighbours only: "b", "a", "b"
  // becomes "a", "b", "b" and then "a", "b".
  std::sort(items_.begin(), items_.end(), less);
  items_.erase(std::unique(items_.begin(), items_.end(), same), items_.end());
}

int StringBufArray::Resize(size_t count) {
  try {
    items_.resize(count);
  } catch (const std::bad_alloc&) {
    errno = errno_value::kNoMemory;
    return -1;
  }
  return 0;
}

}  // namespace duplane
