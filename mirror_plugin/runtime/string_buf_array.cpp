#include "mirror_plugin/runtime/string_buf_array.h"

#include <cerrno>
#include <new>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {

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
