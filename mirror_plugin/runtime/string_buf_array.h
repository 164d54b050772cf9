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
  StringBufArray(const StringBufArray&) = delete;
  StringBufArray& operator=(const StringBufArray&) = delete;

  // 0, or -1 with errno ENOMEM when the array cannot grow (it is then unchanged).
  int Resize(size_t count);

  size_t count() const { return items_.size(); }
  StringBuf& operator[](size_t index) { return items_[index]; }
  const StringBuf& operator[](size_t index) const { return items_[index]; }

 private:
  std::vector<StringBuf> items_;
};

}  // namespace duplane
