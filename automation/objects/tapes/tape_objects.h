// CVirtualTape and CVTLSlot: one tape and one slot of a tape library, each over the record it
// was given, which it keeps alive whatever later updates of the library do to its lists. The
// library object makes one per record each time it rebuilds its collections (and one for the
// tape CreateTape made). The properties fail only with E_POINTER for a null out-pointer (no
// error information); an object made by its class identifier holds no record and answers 0 and
// empty texts. Single-threaded apartment objects.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/model/records/tape_library.h"
#include "platform/com/object.h"

namespace lumivanex {

class CVirtualTape : public com::ObjectRoot,
                     public com::DispatchImpl<IVirtualTape>,
                     public com::SupportErrorInfoImpl<IVirtualTape> {
 public:
  using Interfaces = com::InterfaceList<IVirtualTape, ISupportErrorInfo>;

  // Takes the record; an empty pointer changes nothing.
  void SetRecord(const SharedPtr<LVVirtualTape>& record) {
    if (record.Get()) record_ = record;
  }

  HRESULT get_Barcode(BSTR* pVal) override;
  // The kind of the slot that holds the tape: "Unknown" for a free tape.
  HRESULT get_SlotType(BSTR* pVal) override;
  HRESULT get_TapeType(BSTR* pVal) override;
  // Megabytes.
  HRESULT get_Size(ULONGLONG* pVal) override;
  HRESULT get_UsedSpace(ULONGLONG* pVal) override;

 private:
  SharedPtr<LVVirtualTape> record_;
};

class CVTLSlot : public com::ObjectRoot,
                 public com::DispatchImpl<IVTLSlot>,
                 public com::SupportErrorInfoImpl<IVTLSlot> {
 public:
  using Interfaces = com::InterfaceList<IVTLSlot, ISupportErrorInfo>;

  void SetRecord(const SharedPtr<LVVTLSlot>& record) {
    if (record.Get()) record_ = record;
  }

  // The tape in the slot; empty for an empty slot.
  HRESULT get_Barcode(BSTR* pVal) override;
  HRESULT get_SlotType(BSTR* pVal) override;
  // The name RemoveTape and InsertTape take.
  HRESULT get_slotName(BSTR* pVal) override;

 private:
  SharedPtr<LVVTLSlot> record_;
};

}  // namespace lumivanex
