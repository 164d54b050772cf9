// Handles that a C interface hands out for objects it shares, kept so that a handle used after
// its object was released is refused instead of followed. A handle is a number never handed out
// twice, not the object's address: a caller that still holds a released handle must not reach
// a later object that happens to live where the released one did. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace initiator {

template <typename Handle, typename Object>
class HandleRegistry {
 public:
  Handle* Register(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(lock_);
    // Aligned like a pointer, so that a handle never looks like a misaligned address.
    auto* handle = reinterpret_cast<Handle*>(++issued_ * alignof(std::max_align_t));
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  // The object of a live handle, or null.
  std::shared_ptr<Object> Find(Handle* handle) const {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : found->second;
  }

  // Forgets the handle; the object ends when its last user lets go. False for a stale handle.
  bool Unregister(Handle* handle) {
    std::shared_ptr<Object> released;
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = objects_.find(handle);
    if (found == objects_.end()) return false;
    released = std::move(found->second);
    objects_.erase(found);
    return true;
  }

 private:
  mutable std::mutex lock_;
  uintptr_t issued_ = 0;  // handles handed out so far
  std::unordered_map<Handle*, std::shared_ptr<Object>> objects_;
};

}  // namespace initiator
