// The device objects over a device record: CDevice, and by the record's type text CHADevice
// ("Du Plane"), CVTLDevice ("VTL") and CLSFSDevice ("LSFS Disk"). The server object makes one per
// cached device and gives it the record. So far each answers its name and device type; the
// other members come with the device objects' own work and answer E_NOTIMPL until then.
// Single-threaded apartment objects.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/device.h"
#include "platform/com/object.h"

namespace lumivanex {

// The IDevice members every device class shares, for its interface I (IDevice or one derived
// from it) and its coclass.
template <class I, const CLSID& kClsid>
class DeviceObject : public com::ObjectRoot,
                     public com::DispatchImpl<I>,
                     public com::SupportErrorInfoImpl<I>,
                     public ObjectError {
 public:
  using Interfaces = com::InterfaceList<I, ISupportErrorInfo>;

  DeviceObject() : ObjectError(kClsid) {}

  void SetDevice(const SharedPtr<Device>& record) { record_ = record; }

  // The record's texts; without a record code 12 (the device is missing); E_POINTER for a null
  // out-pointer.
  HRESULT get_Name(BSTR* pVal) override { return RecordText(&Device::GetName, pVal); }
  HRESULT get_DeviceType(BSTR* pVal) override { return RecordText(&Device::GetDeviceType, pVal); }

  HRESULT get_DeviceId(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_File(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_TargetName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_TargetId(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Size(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_CacheMode(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_CacheSize(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_CacheBlockExpiryPeriod(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetPropertyValue(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT Refresh() override { return E_NOTIMPL; }
  HRESULT get_DeviceLUN(BSTR*) override { return E_NOTIMPL; }
  HRESULT ExtendDevice(LONG) override { return E_NOTIMPL; }
  HRESULT get_IsSnapshotsSupported(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT TakeSnapshot(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT DeleteSnapshot(ULONG) override { return E_NOTIMPL; }
  HRESULT get_Snapshots(ISnapshots**) override { return E_NOTIMPL; }

 private:
  HRESULT RecordText(std::string (Device::*text)() const, BSTR* pVal);

  SharedPtr<Device> record_;
};

class CDevice : public DeviceObject<IDevice, CLSID_Device> {};

class CHADevice : public DeviceObject<IHADevice, CLSID_HADevice> {
 public:
  HRESULT get_Partners(IDevices**) override { return E_NOTIMPL; }
  HRESULT get_SynchronizationChannels(INetworkInterfaces**) override { return E_NOTIMPL; }
  HRESULT get_HeartbeatChannels(INetworkInterfaces**) override { return E_NOTIMPL; }
};

class CVTLDevice : public DeviceObject<IVTLDevice, CLSID_VTLDevice> {
 public:
  HRESULT CreateTape(LUMIVANE_TAPE_TYPE, ULONGLONG, ULONGLONG, IParameters*, IVirtualTape**) override {
    return E_NOTIMPL;
  }
  HRESULT get_Tapes(IVirtualTapes**) override { return E_NOTIMPL; }
  HRESULT get_AvailableSlots(LONG*) override { return E_NOTIMPL; }
  HRESULT get_TransportSlots(LONG*) override { return E_NOTIMPL; }
  HRESULT get_DriveSlots(LONG*) override { return E_NOTIMPL; }
  HRESULT get_ImportExportSlots(LONG*) override { return E_NOTIMPL; }
  HRESULT get_StorageSlots(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Slots(IVTLSlots**) override { return E_NOTIMPL; }
  HRESULT RemoveTape(BSTR) override { return E_NOTIMPL; }
  HRESULT InsertTape(BSTR, BSTR) override { return E_NOTIMPL; }
};

class CLSFSDevice : public DeviceObject<ILSFSDevice, CLSID_LSFSDevice> {
 public:
  HRESULT get_DeduplicationRatio(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_UserDataSize(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_MetaDataSize(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_AllocatedPhysicalSize(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_DeviceFragmentedPercent(BSTR*) override { return E_NOTIMPL; }
};

}  // namespace lumivanex
