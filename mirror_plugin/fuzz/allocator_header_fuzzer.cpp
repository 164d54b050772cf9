// Feeds arbitrary bytes to the check of an allocator file's header sector, as a reader of a
// mapping file meets it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mirror_plugin/runtime/allocator_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> header(data, data + size);
  header.resize(duplane::kAllocatorHeaderSize);  // the reader always reads a whole sector
  duplane::CheckAllocatorHeader(header.data(), 512);
  return 0;
}
