// The elements that a collection owns, one reference each, in the order they were added; and the
// snapshot enumerator that a script's for-each walks.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"

namespace lumivanex {

class ElementList {
 public:
  void Append(com::Ptr<IDispatch> element) { elements_.push_back(std::move(element)); }
  // Releases every element once.
  void Clear() { elements_.clear(); }

  std::size_t size() const { return elements_.size(); }
  IDispatch* at(std::size_t position) const { return elements_[position].get(); }

  // An IEnumVARIANT over copies of the elements as variants of type `type` (VT_DISPATCH or
  // VT_UNKNOWN), each copy holding its own reference; the enumerator keeps no reference to the
  // list, so a later Clear or Append does not reach it. Its IUnknown goes to `*enumerator`.
  // Throws std::bad_alloc when memory runs out; any other failure is the result.
  HRESULT Enumerate(VARTYPE type, IUnknown** enumerator) const;

 private:
  std::vector<com::Ptr<IDispatch>> elements_;
};

}  // namespace lumivanex
