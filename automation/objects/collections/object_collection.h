// The collections that the library hands to scripts (the server's targets and devices, a
// target's permissions, the access rules, the performance records...): each indexes, counts and
// enumerates the objects its owner filled it with. One class per coclass, all alike; only the
// performance records take the element given rather than asking it for IDispatch.
#pragma once

#include <new>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/objects/collections/collection_index.h"
#include "automation/objects/collections/element_list.h"
#include "platform/com/object.h"

namespace lumivanex {

enum class Adds {
  kDispatchOfObject,  // Add asks the object for IDispatch and skips it silently without one
  kElementItself,     // Add keeps the element it is given, with a reference of its own
};

template <class Interface, const CLSID& kClsid, Adds kAdds = Adds::kDispatchOfObject>
class ObjectCollection : public com::ObjectRoot,
                         public com::DispatchImpl<Interface>,
                         public com::SupportErrorInfoImpl<Interface>,
                         public ObjectError {
 public:
  using Interfaces = com::InterfaceList<Interface, ISupportErrorInfo>;

  ObjectCollection() : ObjectError(kClsid) {}

  // For the owner: appends after the elements already held. A null object adds nothing.
  void Add(IUnknown* object)
    requires(kAdds == Adds::kDispatchOfObject)
  {
    if (!object) return;
    com::Ptr<IDispatch> element;
    if (FAILED(object->QueryInterface(IID_IDispatch, element.OutVoid()))) return;
    elements_.Append(std::move(element));
  }
  void Add(IDispatch* element)
    requires(kAdds == Adds::kElementItself)
  {
    if (element) elements_.Append(com::Ptr<IDispatch>(element));
  }
  // For the owner: releases every element; enumerators made before keep theirs.
  void Clear() { elements_.Clear(); }

  // Positions from 0; E_INVALIDARG without error information for any index that is not a VT_I2
  // or VT_I4 value naming an element. The result is written over what it held, not cleared.
  HRESULT Item(VARIANT index, VARIANT* pItem) override {
    if (!pItem) return E_POINTER;
    const auto position = CollectionPosition(index, elements_.size());
    if (!position) return E_INVALIDARG;
    IDispatch* element = elements_.at(*position);
    element->AddRef();
    pItem->vt = VT_DISPATCH;
    pItem->pdispVal = element;
    return S_OK;
  }
  HRESULT get_Count(LONG* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<LONG>(elements_.size());
    return S_OK;
  }
  // A snapshot of the elements; running out of memory is reported with code 5 and leaves the
  // collection as it was.
  HRESULT get__NewEnum(IUnknown** pVal) override {
    ClearObjectError();
    if (!pVal) return E_POINTER;
    try {
      return elements_.Enumerate(VT_DISPATCH, pVal);
    } catch (const std::bad_alloc& e) {
      return ReportException(e.what());
    }
  }

 private:
  ElementList elements_;
};

using CTargets = ObjectCollection<ITargets, CLSID_Targets>;
using CDevices = ObjectCollection<IDevices, CLSID_Devices>;
using CImageDirs = ObjectCollection<IImageDirs, CLSID_ImageDirs>;
using CFilesList = ObjectCollection<IFilesList, CLSID_FilesList>;
using CDiskList = ObjectCollection<IDiskList, CLSID_DiskList>;
using CSnapshots = ObjectCollection<ISnapshots, CLSID_Snapshots>;
using CPermissions = ObjectCollection<IPermissions, CLSID_Permissions>;
using CInitiators = ObjectCollection<IInitiators, CLSID_Initiators>;
using CNetworkInterfaces = ObjectCollection<INetworkInterfaces, CLSID_NetworkInterfaces>;
using CACLRules = ObjectCollection<IACLRules, CLSID_ACLRules>;
using CPerformanceRecords = ObjectCollection<IPerformanceRecords, CLSID_PerformanceRecords, Adds::kElementItself>;
using CVirtualTapes = ObjectCollection<IVirtualTapes, CLSID_VirtualTapes>;
using CVTLSlots = ObjectCollection<IVTLSlots, CLSID_VTLSlots>;

}  // namespace lumivanex
