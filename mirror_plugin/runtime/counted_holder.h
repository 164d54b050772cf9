// CountedHolder: shared ownership of one object through a separately allocated count block (the
// object pointer and the number of owners beyond the first). Copies share the block; the last
// release destroys the object and the block. A holder without a block is null; an "empty"
// holder owns a block without an object. Counting is atomic, so holders of one object may be
// copied and released on several threads; the object itself is not guarded.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {

template <typename Object>
class CountedHolder {
 public:
  CountedHolder() noexcept = default;
  virtual ~CountedHolder() { Release(); }

  CountedHolder(const CountedHolder& other) noexcept : block_(other.block_) {
    if (block_ != nullptr) block_->extra_owners.fetch_add(1, std::memory_order_relaxed);
  }
  CountedHolder(CountedHolder&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  CountedHolder& operator=(CountedHolder other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }

  // A holder of `object` with a new count block. With no memory for the block the object is
  // destroyed and the holder is null (errno ENOMEM).
  static CountedHolder Make(Object* object) {
    CountedHolder holder;
    holder.block_ = new (std::nothrow) Block{object, {0}};
    if (holder.block_ == nullptr) {
      delete object;
      errno = errno_value::kNoMemory;
    }
    return holder;
  }
  // A holder with a count block and no object; null with ENOMEM when there is no memory.
  static CountedHolder MakeEmpty() { return Make(nullptr); }

  // Holds `object` from now on under a new block, releasing the old one once the new block
  // exists: 0, or -1 with ENOMEM, the holder keeping what it held (and `object` not taken).
  int Reset(Object* object) {
    Block* block = new (std::nothrow) Block{object, {0}};
    if (block == nullptr) return FailWith(errno_value::kNoMemory);
    Release();
    block_ = block;
    return 0;
  }

  // Gives up this owner's share: the last owner destroys the object and the block.
  void Release() noexcept {
    Block* block = std::exchange(block_, nullptr);
    if (block == nullptr) return;
    if (block->extra_owners.fetch_sub(1, std::memory_order_acq_rel) == 0) {
      delete block->object;
      delete block;
    }
  }

  Object* get() const { return block_ != nullptr ? block_->object : nullptr; }
  Object* operator->() const { return get(); }
  Object& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool is_null() const { return block_ == nullptr; }
  // The owners beyond this one's block's first (0 with one owner); for tests and assertions.
  uint32_t extra_owners() const {
    return block_ != nullptr ? block_->extra_owners.load(std::memory_order_relaxed) : 0;
  }
  friend bool operator==(const CountedHolder& a, const CountedHolder& b) {
    return a.get() == b.get();
  }

 private:
  struct Block {
    Object* object;
    std::atomic<uint32_t> extra_owners;
  };
  Block* block_ = nullptr;
};

}  // namespace duplane
