// CCollection, the plain collection behind ICollection (the server's storage pools): elements
// are handed out as IUnknown, and a failure while making an enumerator comes back as COM error
// information for ICollection rather than through an error state of its own.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/objects/collections/element_list.h"
#include "platform/com/object.h"

namespace lumivanex {

class CCollection : public com::ObjectRoot,
                    public com::DispatchImpl<ICollection>,
                    public com::SupportErrorInfoImpl<ICollection> {
 public:
  using Interfaces = com::InterfaceList<ICollection, ISupportErrorInfo>;

  // For the owner: appends `element` with a reference of the collection's own; null adds nothing.
  void Add(IDispatch* element);
  // For the owner: releases every element; enumerators made before keep theirs.
  void Clear() { elements_.Clear(); }

  // E_INVALIDARG for a null result as for an index that is no VT_I2 or VT_I4 element position.
  HRESULT Item(VARIANT index, VARIANT* pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  // A standard exception while enumerating: DISP_E_EXCEPTION with its text; any other
  // exception: 0x80040000 with "Unknown Error".
  HRESULT get__NewEnum(IUnknown** pVal) override;

 private:
  ElementList elements_;
};

}  // namespace lumivanex
