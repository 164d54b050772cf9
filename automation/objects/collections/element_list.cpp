#include "automation/objects/collections/element_list.h"

#include <new>

#include "platform/com/enum_variant.h"

namespace lumivanex {

HRESULT ElementList::Enumerate(VARTYPE type, IUnknown** enumerator) const {
  // The temporary variants borrow the elements' pointers: the enumerator's copies take the
  // references, and the temporary goes when this returns, whatever happens.
  std::vector<VARIANT> borrowed(elements_.size());
  for (std::size_t at = 0; at < elements_.size(); ++at) {
    VariantInit(&borrowed[at]);
    borrowed[at].vt = type;
    if (type == VT_UNKNOWN) {
      borrowed[at].punkVal = elements_[at].get();
    } else {
      borrowed[at].pdispVal = elements_[at].get();
    }
  }
  const HRESULT hr = com::CreateVariantEnumerator(borrowed.data(), static_cast<ULONG>(borrowed.size()),
                                                  IID_IUnknown, reinterpret_cast<void**>(enumerator));
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  return hr;
}

}  // namespace lumivanex
