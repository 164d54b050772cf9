// The device objects over a device record: CDevice, and by the record's type text CVTLDevice
// ("VTL", tape_library_object.h) and CLSFSDevice ("LSFS Disk"); a mirrored device's CHADevice
// ("Du Plane") holds a CDevice (ha_device_object.h). The server and target objects make one per
// cached device and give it the record; all answer the IDevice members alike.
// Most members read the record; Refresh, ExtendDevice and the snapshot members send control
// commands to the record's server on its main connection and wait for the reply.
//
// A device that a Refresh no longer finds stays "not found" for good: its record members report
// code 12 without asking the server again. An object made directly by its class identifier has
// no record and reports code 12 the same way. Failures are reported with the Device coclass as
// their source, whichever class the object is. Single-threaded apartment objects; a Duplane
// snapshot's creation or deletion blocks the caller while it polls (30 times, 1000 ms apart on
// the current clock).
#pragma once

#include <cstdint>
#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/device.h"
#include "automation/model/records/snapshot.h"
#include "automation/objects/collections/object_collection.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

class CLVResponse;
class LVCommandBuilder;

namespace lumivanex {

// The IDevice members every device class shares, for its interface I (IDevice or one derived
// from it).
template <class I>
class DeviceObject : public com::ObjectRoot,
                     public com::DispatchImpl<I>,
                     public com::SupportErrorInfoImpl<I>,
                     public ObjectError {
 public:
  using Interfaces = com::InterfaceList<I, ISupportErrorInfo>;

  // Polls of a Duplane snapshot command, and the wait after each unfinished one.
  static constexpr int kSnapshotPolls = 30;
  static constexpr uint32_t kSnapshotPollWaitMs = 1000;

  DeviceObject() : ObjectError(CLSID_Device) {}
  // Makes the snapshot collection; "Error creation Object CSnapshots" and the failure otherwise.
  HRESULT FinalConstruct();
  void FinalRelease();

  // Takes the record; an empty pointer changes nothing.
  void SetDevice(const SharedPtr<Device>& record) {
    if (record.Get()) record_ = record;
  }
  SharedPtr<Device> GetDevice() const { return record_; }
  // The record's parameter of exactly that name; empty when absent or without a record.
  std::string GetParameter(const std::string& name) const;
  bool SupportsSnapshots() const;
  SharedPtr<CLVSnapShot> FindSnapshot(uint32_t id) const;

  HRESULT get_Name(BSTR* pVal) override;
  // S_FALSE and an empty text when the record has no such parameter.
  HRESULT get_DeviceType(BSTR* pVal) override { return GetProperty("DeviceType", pVal); }
  HRESULT get_DeviceId(BSTR* pVal) override { return GetProperty("DeviceId", pVal); }
  HRESULT get_File(BSTR* pVal) override { return GetProperty("file", pVal); }
  // "empty" when the record has no such parameter.
  HRESULT get_TargetName(BSTR* pVal) override { return PropertyOrEmpty("TargetName", pVal); }
  HRESULT get_TargetId(BSTR* pVal) override { return PropertyOrEmpty("TargetId", pVal); }
  // In bytes, from "size" (MiB) or from "ImageSizeLow" and "ImageSizeHigh"; else "empty".
  HRESULT get_Size(BSTR* pVal) override;
  HRESULT get_CacheMode(BSTR* pVal) override { return PropertyOrEmpty("CacheMode", pVal); }
  HRESULT get_CacheSize(BSTR* pVal) override { return PropertyOrEmpty("CacheSizeMB", pVal); }
  HRESULT get_CacheBlockExpiryPeriod(BSTR* pVal) override {
    return PropertyOrEmpty("CacheBlockExpiryPeriodMS", pVal);
  }
  HRESULT get_Exists(VARIANT_BOOL* pVal) override;
  // "LunId" is the record's LUN id; any other name a parameter of the record (S_FALSE without).
  HRESULT GetPropertyValue(BSTR propertyName, BSTR* pVal) override;
  HRESULT Refresh() override;
  HRESULT get_DeviceLUN(BSTR* pVal) override;
  HRESULT ExtendDevice(LONG sizeToExtendInMB) override;
  HRESULT get_IsSnapshotsSupported(VARIANT_BOOL* pVal) override;
  HRESULT TakeSnapshot(BSTR Name, BSTR description) override;
  HRESULT DeleteSnapshot(ULONG snapshotID) override;
  HRESULT get_Snapshots(ISnapshots** pVal) override;

 protected:
  HRESULT GetProperty(const std::string& name, BSTR* pVal);

 private:
  bool Found() const { return record_.Get() != nullptr && exists_; }
  // Code 12 with nothing after the code's text: a member called again and again on a missing
  // device says the same each time.
  HRESULT NotFound();
  HRESULT PropertyOrEmpty(const std::string& name, BSTR* pVal);
  // Sends `command` to the record's server into `reply`; S_OK when it went out and a reply
  // came, else the reported failure (a value that cannot stand in the line: code 6).
  HRESULT Send(const LVCommandBuilder& command, CLVResponse& reply);
  // Follows a Duplane snapshot command whose reply carries "<key>: ... cmdId=N" until the
  // status command says "Completed".
  HRESULT FollowSnapshotCommand(CLVResponse& reply, const char* key, const char* statusCommand,
                                bool timeoutText);

  SharedPtr<Device> record_;
  bool exists_ = true;
  SnapshotList snapshots_;
  com::Ptr<com::Instance<CSnapshots>> snapshotCollection_;
};

class CDevice : public DeviceObject<IDevice> {};

// The five figures of a log-structured device, each a parameter of its record (S_FALSE and an
// empty text without it).
class CLSFSDevice : public DeviceObject<ILSFSDevice> {
 public:
  HRESULT get_DeduplicationRatio(BSTR* pVal) override { return GetProperty("DedupRatio", pVal); }
  HRESULT get_UserDataSize(BSTR* pVal) override { return GetProperty("DeviceUserDataSize", pVal); }
  HRESULT get_MetaDataSize(BSTR* pVal) override { return GetProperty("DeviceMetadataSize", pVal); }
  HRESULT get_AllocatedPhysicalSize(BSTR* pVal) override { return GetProperty("DevicePhysicalSize", pVal); }
  HRESULT get_DeviceFragmentedPercent(BSTR* pVal) override {
    return GetProperty("DeviceFragmentationRatio", pVal);
  }
};

}  // namespace lumivanex
