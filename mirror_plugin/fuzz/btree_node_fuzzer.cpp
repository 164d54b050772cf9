// Feeds arbitrary bytes as the nodes of a mapping tree in a real allocator file: the input's
// thirds become the root and two further node blocks, and the tree is opened at the root and
// walked by a query, as a reader of a shipped mapping file would.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "mirror_plugin/tracker/btree.h"
#include "mirror_plugin/tracker/file_allocator.h"

namespace {

constexpr uint32_t kBlockSize = 1048576;
duplane::FileAllocator* g_allocator = nullptr;
int64_t g_offsets[3] = {};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string path = "/tmp/duplane-fuzz-btree-" + std::to_string(getpid()) + ".lvcbm";
  g_allocator = new duplane::FileAllocator;
  if (g_allocator->Open(path, kBlockSize, nullptr, 0, true) != 0) return 1;
  unlink(path.c_str());  // gone at exit; the allocator keeps it open
  for (int i = 0; i < 3; ++i) {
    void* block = g_allocator->Allocate(0);
    if (block == nullptr || g_allocator->OffsetOf(block, &g_offsets[i]) != 0) return 1;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Only the start of each block changes: what the last input wrote is cleared, this one's
  // written.
  static size_t written = 0;
  const size_t third = std::min<size_t>(size / 3, kBlockSize);
  const size_t span = std::max(third, written);
  for (int i = 0; i < 3; ++i) {
    void* block = nullptr;
    if (g_allocator->Load(g_offsets[i], &block) != 0) return 0;
    std::memset(block, 0, span);
    std::memcpy(block, data + i * third, third);
    g_allocator->Write(block, span);
  }
  written = third;
  duplane::Btree tree;
  if (tree.Open(g_allocator, g_offsets[0]) == 0) {
    duplane::GrowableArray<duplane::LeafEntry> found;
    tree.Query({0, ~uint64_t{0}}, found);
    tree.Query({1000, 10}, found);
  }
  tree.Close();  // unloads the blocks unchanged
  return 0;
}
