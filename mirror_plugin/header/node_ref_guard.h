// The guarded forms behind HeaderNodeRef's operations: a read that fails with EFAULT without an
// element (ENOSYS when the element is of another kind) and otherwise runs under the document's
// lock, and a write that also saves unless deferred and puts the old value back when that save
// fails. Internal to the references.
#pragma once

#include <cerrno>
#include <cstdint>
#include <vector>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {

// The element as `Kind`, or null with EFAULT (no element) or ENOSYS (another kind).
template <typename Kind>
Kind* ElementAs(const HeaderNodeRef& ref) {
  if (ref.empty()) {
    errno = errno_value::kFault;
    return nullptr;
  }
  Kind* kind = ref.As<Kind>();
  if (kind == nullptr) errno = errno_value::kNotImplemented;
  return kind;
}

class RefLock {
 public:
  explicit RefLock(const HeaderNodeRef& ref) : document_(ref.document()) {
    if (document_ != nullptr) document_->lock().Enter();
  }
  ~RefLock() {
    if (document_ != nullptr) document_->lock().Leave();
  }
  RefLock(const RefLock&) = delete;
  RefLock& operator=(const RefLock&) = delete;

 private:
  HeaderDocument* document_;
};

template <typename Kind, typename Result, typename Get>
Result GuardedRead(const HeaderNodeRef& ref, Result fallback, Get get) {
  Kind* kind = ElementAs<Kind>(ref);
  if (kind == nullptr) return fallback;
  RefLock hold(ref);
  return get(*kind);
}

template <typename Kind, typename Value, typename Get, typename Set>
int GuardedWrite(HeaderNodeRef& ref, const Value& value, Get get, Set set) {
  Kind* kind = ElementAs<Kind>(ref);
  if (kind == nullptr) return -1;
  RefLock hold(ref);
  const Value old = get(*kind);
  if (set(*kind, value) != 0) return -1;
  if (ref.SaveUnlessDeferred() != 0) {
    const int error = errno;
    set(*kind, old);
    return FailWith(error);
  }
  return 0;
}

// The new child as a reference of `parent`'s document and mode; empty when `object` is null.
inline HeaderNodeRef ChildOf(const HeaderNodeRef& parent, std::unique_ptr<HeaderObject> object) {
  if (!object) return HeaderNodeRef();
  return parent.Derive(std::move(object));
}

// The smallest identifier that `ids` does not hold: 0 / -1 (ERANGE when all are taken).
int LowestFreeId(std::vector<uint32_t> ids, uint32_t* id);

// Takes an element added earlier out of its document again, unless committed before the scope
// ends; errno is kept.
class RemoveUnlessCommitted {
 public:
  explicit RemoveUnlessCommitted(HeaderNodeRef& element) : element_(element) {}
  ~RemoveUnlessCommitted() {
    if (!committed_ && !element_.empty()) {
      const int error = errno;
      element_.Remove();
      errno = error;
    }
  }
  RemoveUnlessCommitted(const RemoveUnlessCommitted&) = delete;
  RemoveUnlessCommitted& operator=(const RemoveUnlessCommitted&) = delete;
  void Commit() { committed_ = true; }

 private:
  HeaderNodeRef& element_;
  bool committed_ = false;
};

}  // namespace duplane
