// StringBufArray: an array of StringBuf items with a count, grown with empty items and shrunk by
// freeing the dropped ones. One owner; not safe for concurrent use.
#pragma once

#include <cstddef>
#include <vector>

#include "mirror_plugin/runtime/string_buf.h"

namespace duplane {

class StringBufArray {
 public:
  StringBufArray() = default;
  // Holds `text` alone; empty (errno ENOMEM) when there is no memory for it.
  explicit StringBufArray(const char* text);
  StringBufArray(const StringBufArray&) = delete;
  StringBufArray& operator=(const StringBufArray&) = delete;

  // Room for `capacity` texts without a further allocation: 0, or -1 with errno ENOMEM (the
  // array unchanged).
  int Reserve(size_t capacity);
  // 0, or -1 with errno ENOMEM when the array cannot grow (it is then unchanged).
  int Resize(size_t count);
  // Orders the texts by their bytes (as strcmp orders them) and drops repeated neighbours.
  void SortUnique();

  size_t count() const { return items_.size(); }
  size_t capacity() const { return items_.capacity(); }
  StringBuf& operator[](size_t index) { return items_[index]; }
  const StringBuf& operator[](size_t index) const { return items_[index]; }

 private:
  std::vector<StringBuf> items_;
};

}  // namespace duplane
