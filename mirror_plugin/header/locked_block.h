// LockedBlock: the shared part of the block locks of the COMPARE AND WRITE filter, a reference
// count changed atomically and the links by which the filter keeps its locked blocks in a list.
// References are taken and dropped on any thread; the thread that drops the last one holds the
// filter's lock over the list.
#pragma once

#include <atomic>
#include <cstdint>

#include "mirror_plugin/runtime/fn_common.h"

namespace duplane {

class LockedBlock : public IntrusiveListItem {
 public:
  LockedBlock() = default;

  // Takes a reference; reports a block that nobody referenced before. Returns the new count.
  int32_t reference();
  // Drops a reference; reports a count below 0. The drop from 1 to 0 unlinks the block from the
  // filter's list and deletes it. Returns the new count.
  int32_t dereference();

  int32_t count() const { return count_.load(); }

 private:
  std::atomic<int32_t> count_{0};
};

}  // namespace duplane
