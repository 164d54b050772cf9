#include "mirror_plugin/runtime/fn_common.h"

#include <cerrno>
#include <new>

#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {

IntrusiveListItem::~IntrusiveListItem() {
  LV_ASSERT(isEmpty());
  unlink();
}

bool IntrusiveListItem::isEmpty() const {
  if (m_prev != this) return false;
  LV_ASSERT(m_prev == m_next);
  return true;
}

void IntrusiveListItem::unlink() noexcept {
  m_prev->m_next = m_next;
  m_next->m_prev = m_prev;
  m_prev = this;
  m_next = this;
}

IntrusiveList::~IntrusiveList() { clear(); }

bool IntrusiveList::Insertable(IntrusiveListItem* item) {
  LV_ASSERT(item);
  if (item == nullptr) return false;
  // Linking an item that another list still holds would cut that list apart.
  const bool unlinked = item->m_prev == item && item->m_next == item;
  LV_ASSERT(item->isEmpty());
  return unlinked;
}

void IntrusiveList::insert(IntrusiveListItem* position, IntrusiveListItem* item) {
  if (!Insertable(item)) return;
  item->m_next = position;
  item->m_prev = position->m_prev;
  position->m_prev->m_next = item;
  position->m_prev = item;
}

void IntrusiveList::insert_after(IntrusiveListItem* position, IntrusiveListItem* item) {
  if (!Insertable(item)) return;
  item->m_prev = position;
  item->m_next = position->m_next;
  position->m_next->m_prev = item;
  position->m_next = item;
}

IntrusiveListItem* IntrusiveList::pop_front() {
  if (empty()) return nullptr;
  IntrusiveListItem* item = next();
  item->unlink();
  return item;
}

void IntrusiveList::clear() {
  while (IntrusiveListItem* item = pop_front()) delete item;
  LV_ASSERT(m_prev == m_next);
}

int HashTable::Create() {
  buckets = new (std::nothrow) HashBucket[kBucketCount];
  if (buckets == nullptr) {
    errno = errno_value::kNoMemory;
    return -1;
  }
  bucket_count = kBucketCount;
  return 0;
}

int HashTable::Clear() {
  for (uint32_t i = 0; i < bucket_count; ++i) buckets[i].clear();
  item_count = 0;
  return 0;
}

void HashTable::Destroy() {
  if (buckets == nullptr) return;
  Clear();
  bucket_count = 0;
  delete[] buckets;
  buckets = nullptr;
}

IntrusiveListItem* HashTable::Next(int32_t& cursor, const HashTable& table,
                                   IntrusiveListItem* current) {
  if (table.buckets == nullptr || table.bucket_count == 0) return nullptr;
  if (cursor < 0) {
    cursor = 0;
    current = &table.buckets[0];
  }
  if (static_cast<uint32_t>(cursor) >= table.bucket_count) return nullptr;
  IntrusiveListItem* item = current->next();
  while (item == &table.buckets[cursor]) {
    if (static_cast<uint32_t>(++cursor) >= table.bucket_count) return nullptr;
    item = table.buckets[cursor].next();
  }
  return item;
}

}  // namespace duplane
