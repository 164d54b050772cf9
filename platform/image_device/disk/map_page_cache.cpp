/*
 * Serves reads and writes of map files from whole pages in memory, under one mutex. Read and Write
 * both go through Fetch, which loads a missing page and makes it the most recent; Write then marks
 * it changed. Pages leave through Trim or Forget, which offer each to Store first. Each held page
 * has one entry in uses_, and dirty_ names held pages only, which WriteBack relies on.
 */
#include "platform/image_device/disk/map_page_cache.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace image_device {

MapPageCache& MapPageCache::Shared() {
  static MapPageCache cache;
  return cache;
}

void MapPageCache::SetBudget(size_t bytes) {
  std::lock_guard hold(lock_);
  // A budget of 0 becomes 65,536 bytes, 16 pages.
  budget_ = std::max(bytes, kLeastBudget);
  Trim();
}

size_t MapPageCache::budget() const {
  std::lock_guard hold(lock_);
  return budget_;
}

size_t MapPageCache::held_bytes() const {
  std::lock_guard hold(lock_);
  return pages_.size() * kPageBytes;
}

os::ErrorCode MapPageCache::Store(const Key& key, const Page& page) {
  auto dirty = dirty_.find(key);
  // An unchanged page succeeds without touching the file, so callers need not check first.
  if (dirty == dirty_.end()) return os::kErrorSuccess;
  const os::ErrorCode error =
      key.first->WriteAt(key.second * kPageBytes, page.bytes.data(), page.bytes.size());
  // The mark goes only after a successful write, so a failed page is tried again later.
  if (error == os::kErrorSuccess) dirty_.erase(dirty);
  return error;
}

void MapPageCache::Trim() {
  // From the least recently used on, never the most recent one (the page a call works on); a
  // page that cannot be written back is passed over.
  auto use = uses_.end();
  while (pages_.size() * kPageBytes > budget_ && use != uses_.begin() &&
         std::prev(use) != uses_.begin()) {
    --use;
    auto found = pages_.find(*use);
    if (Store(found->first, found->second) != os::kErrorSuccess) continue;
    pages_.erase(found);
    // erase returns the more recent neighbour, so the next step back lands on the next older page.
    use = uses_.erase(use);
  }
}

os::ErrorCode MapPageCache::Fetch(const os::File& file, uint64_t page, Page** found) {
  const Key key{&file, page};
  auto held = pages_.find(key);
  if (held != pages_.end()) {
    // Moving the node keeps the iterator stored in the page valid.
    uses_.splice(uses_.begin(), uses_, held->second.use);
    *found = &held->second;
    return os::kErrorSuccess;
  }
  Page fresh;
  fresh.bytes.assign(kPageBytes, 0);
  size_t done = 0;
  const os::ErrorCode error = file.ReadAt(page * kPageBytes, fresh.bytes.data(), kPageBytes, &done);
  // Reading past the end leaves the zeros filled in above; another error returns before anything
  // is inserted.
  if (error != os::kErrorSuccess && error != os::kErrorHandleEof) return error;
  uses_.push_front(key);
  fresh.use = uses_.begin();
  *found = &pages_.emplace(key, std::move(fresh)).first->second;
  Trim();  // never takes the new page, the most recent
  return os::kErrorSuccess;
}

os::ErrorCode MapPageCache::Read(const os::File& file, uint64_t page, size_t offset, void* out,
                                 size_t size) {
  std::lock_guard hold(lock_);
  Page* found = nullptr;
  if (const os::ErrorCode error = Fetch(file, page, &found); error != os::kErrorSuccess) {
    return error;
  }
  std::memcpy(out, found->bytes.data() + offset, size);
  return os::kErrorSuccess;
}

os::ErrorCode MapPageCache::Write(const os::File& file, uint64_t page, size_t offset,
                                  const void* data, size_t size) {
  std::lock_guard hold(lock_);
  Page* found = nullptr;
  if (const os::ErrorCode error = Fetch(file, page, &found); error != os::kErrorSuccess) {
    return error;
  }
  std::memcpy(found->bytes.data() + offset, data, size);
  dirty_.emplace(&file, page);
  return os::kErrorSuccess;
}

os::ErrorCode MapPageCache::WriteBack(const os::File& file) {
  std::lock_guard hold(lock_);
  // Keys sort by file, then page, so one file's changed pages form a single run.
  for (auto it = dirty_.lower_bound(Key{&file, 0}); it != dirty_.end() && it->first == &file;) {
    const Key key = *it++;  // a page written back leaves the set
    if (const os::ErrorCode error = Store(key, pages_.find(key)->second);
        error != os::kErrorSuccess) {
      return error;
    }
  }
  return os::kErrorSuccess;
}

os::ErrorCode MapPageCache::Forget(const os::File& file) {
  std::lock_guard hold(lock_);
  os::ErrorCode first = os::kErrorSuccess;
  auto it = pages_.lower_bound(Key{&file, 0});
  while (it != pages_.end() && it->first.first == &file) {
    const os::ErrorCode error = Store(it->first, it->second);
    if (first == os::kErrorSuccess) first = error;
    // Store keeps the mark when its write fails; left behind, it would name a page no longer held.
    dirty_.erase(it->first);
    uses_.erase(it->second.use);
    it = pages_.erase(it);
  }
  return first;
}

}  // namespace image_device
