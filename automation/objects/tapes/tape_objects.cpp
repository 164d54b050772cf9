/*
 * Answers scripts from the tape or slot record held, with a fallback value in each getter for an
 * object without one. For the slot kind the fallback is SlotKindNone, so SlotKindText words the
 * answer in either case.
 */
#include "automation/objects/tapes/tape_objects.h"

#include "automation/objects/text_out.h"

namespace lumivanex {

HRESULT CVirtualTape::get_Barcode(BSTR* pVal) { return TextOut(record_.Get() ? record_->GetBarcode() : "", pVal); }

HRESULT CVirtualTape::get_SlotType(BSTR* pVal) {
  return TextOut(SlotKindText(record_.Get() ? record_->GetSlotKind() : SlotKindNone), pVal);
}

HRESULT CVirtualTape::get_TapeType(BSTR* pVal) { return TextOut(record_.Get() ? record_->GetTapeType() : "", pVal); }

HRESULT CVirtualTape::get_Size(ULONGLONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = record_.Get() ? record_->GetSize() : 0;
  return S_OK;
}

HRESULT CVirtualTape::get_UsedSpace(ULONGLONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = record_.Get() ? record_->GetUsedSpace() : 0;
  return S_OK;
}

HRESULT CVTLSlot::get_Barcode(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  // The barcode is read only from a filled slot. An empty slot and a missing record look alike to
  // the script: success with an empty text.
  return TextOut(record_.Get() && !record_->IsEmpty() ? record_->GetBarcode() : "", pVal);
}

HRESULT CVTLSlot::get_SlotType(BSTR* pVal) {
  return TextOut(SlotKindText(record_.Get() ? record_->GetSlotKind() : SlotKindNone), pVal);
}

HRESULT CVTLSlot::get_slotName(BSTR* pVal) { return TextOut(record_.Get() ? record_->GetSlotName() : "", pVal); }

}  // namespace lumivanex
