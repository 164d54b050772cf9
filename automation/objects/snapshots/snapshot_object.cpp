/*
 * Reads one snapshot record for scripts and fills snapshot collections. Number and Text hold the
 * checks that the getters share: the out-pointer first, then the record, so a null pointer gives
 * E_POINTER even on an object without a record. RefillSnapshots makes the objects and attaches
 * their records.
 */
#include "automation/objects/snapshots/snapshot_object.h"

#include "automation/core/utilities/text_utilities.h"
#include "automation/objects/text_out.h"
#include "foundation/text/number_text.h"

namespace lumivanex {

template <class Read>
HRESULT CSnapshot::Number(Read read, ULONG* pVal) {
  if (!pVal) return E_POINTER;
  if (!record_.Get()) return ReportObjectError(LUMIVANE_ERR_SNAPSHOT_NOT_FOUND);
  *pVal = static_cast<ULONG>(read(*record_));
  return S_OK;
}

HRESULT CSnapshot::Text(const std::string& (CLVSnapShot::*text)() const, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!record_.Get()) return ReportObjectError(LUMIVANE_ERR_SNAPSHOT_NOT_FOUND);
  return TextOut(((*record_).*text)(), pVal);
}

HRESULT CSnapshot::get_Id(ULONG* pVal) {
  return Number([](const CLVSnapShot& r) { return r.GetId(); }, pVal);
}
HRESULT CSnapshot::get_parentId(ULONG* pVal) {
  return Number([](const CLVSnapShot& r) { return r.GetParentId(); }, pVal);
}
HRESULT CSnapshot::get_status(ULONG* pVal) {
  return Number([](const CLVSnapShot& r) { return r.GetDeviceBusy(); }, pVal);
}
HRESULT CSnapshot::get_Name(BSTR* pVal) { return Text(&CLVSnapShot::GetName, pVal); }
HRESULT CSnapshot::get_description(BSTR* pVal) { return Text(&CLVSnapShot::GetDescription, pVal); }
HRESULT CSnapshot::get_FileName(BSTR* pVal) { return Text(&CLVSnapShot::GetFileName, pVal); }
HRESULT CSnapshot::get_Type(BSTR* pVal) { return Text(&CLVSnapShot::GetTypeText, pVal); }
HRESULT CSnapshot::get_SerialId(BSTR* pVal) { return Text(&CLVSnapShot::GetSerialId, pVal); }
HRESULT CSnapshot::get_Offset(BSTR* pVal) { return Text(&CLVSnapShot::GetOffset, pVal); }
HRESULT CSnapshot::get_TimeStamp(BSTR* pVal) { return Text(&CLVSnapShot::GetTimestamp, pVal); }

// Repeats the checks of Text instead of using it, because Text takes an accessor that returns a
// stored string and this text is computed.
HRESULT CSnapshot::get_Date(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!record_.Get()) return ReportObjectError(LUMIVANE_ERR_SNAPSHOT_NOT_FOUND);
  return TextOut(FormatTimestamp(StrToInt64(record_->GetDate(), 0)), pVal);
}

void RefillSnapshots(CSnapshots& collection, const SnapshotList& records) {
  collection.Clear();
  for (const SharedPtr<CLVSnapShot>& record : records) {
    com::Instance<CSnapshot>* made = nullptr;
    // A record whose object cannot be made is skipped without an error, so the collection can be
    // shorter than the list and positions need not match.
    if (FAILED(com::Instance<CSnapshot>::Create(&made))) continue;
    // Takes over the reference from the creation and drops it at the end of the pass.
    com::Ptr<com::Instance<CSnapshot>> snapshot(made);
    // Attached before the object joins the collection, since without a record its properties
    // report an error.
    snapshot->SetRecord(record);
    collection.Add(static_cast<ISnapshot*>(snapshot.get()));
  }
}

}  // namespace lumivanex
