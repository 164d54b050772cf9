// The plug-in's intrusive containers: a circular doubly linked list whose items carry their own
// links and are deleted through their virtual destructor, and a fixed hash table of 512 such
// lists. Neither locks: the owner of a list or table serialises every use.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "mirror_plugin/runtime/counted_holder.h"
#include "mirror_plugin/runtime/errno_values.h"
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

// A table from 64-bit keys to CountedHolders over the 512 buckets of a HashTable: an item is
// linked at the end of its key's bucket, and a key is found by walking its bucket from the
// front. Keys that differ only above their low 32 bits share a bucket. No lock: the owner
// serialises. Results: 0 (or 1, or an item), -1 (or null) with errno ENOMEM or ENOENT.
template <typename Object>
class ChainedHashTable {
 public:
  class Item final : public IntrusiveListItem {
   public:
    Item(uint64_t key, CountedHolder<Object> value) : key_(key), value_(std::move(value)) {}
    uint64_t key() const { return key_; }
    CountedHolder<Object>& value() { return value_; }

   private:
    uint64_t key_;
    CountedHolder<Object> value_;
  };

  // Allocates the buckets, each an empty list (the first insertion does it otherwise).
  int Initialise() { return table_.buckets != nullptr ? 0 : table_.Create(); }

  // 1 with the present item of `key` in `*item`; else links a new item holding a copy of
  // `value`: 0 (-1 with ENOMEM).
  int FindOrInsert(uint64_t key, const CountedHolder<Object>& value, Item** item) {
    if (Item* found = Find(key)) {
      *item = found;
      return 1;
    }
    if (table_.buckets == nullptr && table_.Create() != 0) return -1;
    Item* created = new (std::nothrow) Item(key, value);
    if (created == nullptr) return FailWith(errno_value::kNoMemory);
    HashBucket& bucket = table_.BucketFor(key);
    bucket.push_back(created);
    ++table_.item_count;
    *item = created;
    return 0;
  }

  // The item of `key`, or null with ENOENT.
  Item* Find(uint64_t key) {
    if (table_.buckets == nullptr) {
      errno = errno_value::kNoEntry;
      return nullptr;
    }
    HashBucket& bucket = table_.BucketFor(key);
    for (IntrusiveListItem* at = bucket.begin(); at != bucket.end(); at = at->next()) {
      auto* item = static_cast<Item*>(at);
      if (item->key() == key) return item;
    }
    errno = errno_value::kNoEntry;
    return nullptr;
  }

  // Moves the holder of `key` into `*value` (dropped when `value` is null) and destroys the
  // item: 0, or -1 with ENOENT when the key is missing.
  int Erase(uint64_t key, CountedHolder<Object>* value) {
    Item* item = Find(key);
    if (item == nullptr) return -1;
    if (value != nullptr) *value = std::move(item->value());
    item->unlink();
    delete item;
    --table_.item_count;
    return 0;
  }

  // Every item once, bucket by bucket: start with `cursor` -1 and `item` null, pass the returned
  // item back; null after the last.
  Item* Next(int32_t& cursor, Item* item) const {
    return static_cast<Item*>(HashTable::Next(cursor, table_, item));
  }

  void Clear() { table_.Clear(); }
  uint32_t size() const { return table_.item_count; }

 private:
  HashTable table_;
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
