#include "platform/os/large_block_return.h"

#include <malloc.h>

namespace os {

bool ReturnLargeBlocksToSystem() {
  // Setting the threshold explicitly is what turns glibc's raising of it off.
  return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes)) == 1;
}

}  // namespace os
