#include "automation/objects/collections/collection.h"

#include <exception>

#include "automation/objects/collections/collection_index.h"
#include "platform/com/error_info.h"

namespace lumivanex {

void CCollection::Add(IDispatch* element) {
  if (element) elements_.Append(com::Ptr<IDispatch>(element));
}

HRESULT CCollection::Item(VARIANT index, VARIANT* pVal) {
  if (!pVal) return E_INVALIDARG;
  const auto position = CollectionPosition(index, elements_.size());
  if (!position) return E_INVALIDARG;
  IUnknown* element = elements_.at(*position);
  element->AddRef();
  pVal->vt = VT_UNKNOWN;
  pVal->punkVal = element;
  return S_OK;
}

HRESULT CCollection::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(elements_.size());
  return S_OK;
}

HRESULT CCollection::get__NewEnum(IUnknown** pVal) {
  if (!pVal) return E_POINTER;
  try {
    return elements_.Enumerate(VT_UNKNOWN, pVal);
  } catch (const std::exception& e) {
    return com::ReportError(DISP_E_EXCEPTION, e.what(), IID_ICollection);
  } catch (...) {
    return com::ReportError(static_cast<HRESULT>(0x80040000u), "Unknown Error", IID_ICollection);
  }
}

}  // namespace lumivanex
