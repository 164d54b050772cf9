// The plug-in's intrusive containers: a circular doubly linked list whose items carry their own
// links and are deleted through their virtual destructor, and a fixed hash table of 512 such
// lists. Neither locks: the owner of a list or table serialises every use.
#pragma once

#include <cstdint>

#include "mirror_plugin/runtime/string_buf.h"

namespace duplane {

// An item of an intrusive list. Unlinked, it links to itself both ways ("empty"). An item is in
// at most one list: the insert operations refuse an item that is still linked. Destroying a
// linked item reports the fault and unlinks it first.
class IntrusiveListItem {
 public:
  IntrusiveListItem() noexcept : m_prev(this), m_next(this) {}
  virtual ~IntrusiveListItem();
  IntrusiveListItem(const IntrusiveListItem&) = delete;
  IntrusiveListItem& operator=(const IntrusiveListItem&) = delete;

  // True when the item is in no list (its previous link is itself).
  bool isEmpty() const;
  // Takes the item out of its list; nothing for an unlinked item.
  void unlink() noexcept;

  IntrusiveListItem* prev() const { return m_prev; }
  IntrusiveListItem* next() const { return m_next; }

 private:
  friend class IntrusiveList;
  IntrusiveListItem* m_prev;
  IntrusiveListItem* m_next;
};

// A list that owns its items; the list object is the head of the circle (begin() is its first
// item, end() the head itself). The head is never an item of another list: a list kept in a
// list is a NestedIntrusiveList.
class IntrusiveList : public IntrusiveListItem {
 public:
  IntrusiveList() = default;
  // Deletes every item, then the head goes as an item.
  ~IntrusiveList() override;

  // Links `item` before `position` (with the head as position: at the tail). A null item or one
  // that is still linked is reported and left alone.
  void insert(IntrusiveListItem* position, IntrusiveListItem* item);
  // Links `item` after `position` (with the head as position: first). Same refusals.
  void insert_after(IntrusiveListItem* position, IntrusiveListItem* item);
  void push_back(IntrusiveListItem* item) { insert(this, item); }

  // Unlinks and returns the first item; null when the list is empty.
  IntrusiveListItem* pop_front();
  // Unlinks and deletes every item.
  void clear();

  IntrusiveListItem* begin() const { return next(); }
  const IntrusiveListItem* end() const { return this; }
  bool empty() const { return next() == this; }

 private:
  static bool Insertable(IntrusiveListItem* item);
};

// An item of a list that holds a list of its own; destroying it deletes that list's items.
class NestedIntrusiveList final : public IntrusiveListItem {
 public:
  IntrusiveList list;
};

// One bucket of a HashTable.
class HashBucket final : public IntrusiveList {};

// A table of 512 buckets that never grows. Owners pick the bucket (key modulo the bucket count),
// link items with the list operations and keep item_count themselves; their convention for a
// missing key is errno 2 and for no memory errno 12.
struct HashTable {
  static constexpr uint32_t kBucketCount = 512;

  HashTable() = default;
  ~HashTable() { Destroy(); }
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  // Allocates the buckets: 0, or -1 with errno 12 when there is no memory.
  int Create();
  // Deletes every item of every bucket and zeroes the item count; returns 0.
  int Clear();
  // Clears and frees the buckets.
  void Destroy();

  HashBucket& BucketFor(uint64_t key) { return buckets[key % bucket_count]; }

  // Iteration over all items: start with cursor -1 and `current` at the bucket array; pass the
  // returned item back as `current`. Null after the last item, or when there are no buckets.
  static IntrusiveListItem* Next(int32_t& cursor, const HashTable& table,
                                 IntrusiveListItem* current);

  HashBucket* buckets = nullptr;
  uint32_t bucket_count = 0;
  uint32_t item_count = 0;
};

// A list item that carries one text, freed with the item.
class NamedListItem final : public IntrusiveListItem {
 public:
  explicit NamedListItem(const char* name) : name_(name) {}
  const StringBuf& name() const { return name_; }

 private:
  StringBuf name_;
};

}  // namespace duplane
