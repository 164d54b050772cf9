// CSnapshot, the Snapshot coclass: one snapshot of a device as the server's snapshot list
// described it. Device objects fill their Snapshots collection (CSnapshots) with one per record.
// An object made directly by its class identifier holds no record: its properties then report
// code 19 (snapshot not found). Single-threaded apartment object.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/snapshot.h"
#include "automation/objects/collections/object_collection.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

namespace lumivanex {

class CSnapshot : public com::ObjectRoot,
                  public com::DispatchImpl<ISnapshot>,
                  public com::SupportErrorInfoImpl<ISnapshot>,
                  public ObjectError {
 public:
  using Interfaces = com::InterfaceList<ISnapshot, ISupportErrorInfo>;

  CSnapshot() : ObjectError(CLSID_Snapshot) {}

  // An empty pointer changes nothing.
  void SetRecord(const SharedPtr<CLVSnapShot>& record) {
    if (record.Get()) record_ = record;
  }

  HRESULT get_Id(ULONG* pVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT get_parentId(ULONG* pVal) override;
  // The date text as seconds since 1970 (0 when it is no number) in local time.
  HRESULT get_Date(BSTR* pVal) override;
  HRESULT get_description(BSTR* pVal) override;
  HRESULT get_FileName(BSTR* pVal) override;
  // The list reply's "is_device_busy", the same for every snapshot of one reply.
  HRESULT get_status(ULONG* pVal) override;
  HRESULT get_Type(BSTR* pVal) override;
  HRESULT get_SerialId(BSTR* pVal) override;
  HRESULT get_Offset(BSTR* pVal) override;
  HRESULT get_TimeStamp(BSTR* pVal) override;

 private:
  template <class Read>
  HRESULT Number(Read read, ULONG* pVal);
  HRESULT Text(const std::string& (CLVSnapShot::*text)() const, BSTR* pVal);

  SharedPtr<CLVSnapShot> record_;
};

// Empties `collection`, then appends one snapshot object per record, the collection holding the
// only reference of each.
void RefillSnapshots(CSnapshots& collection, const SnapshotList& records);

}  // namespace lumivanex
