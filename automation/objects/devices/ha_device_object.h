// CHADevice: a mirrored device ("Du Plane"), one virtual disk kept on two or three servers. It
// answers every IDevice member through a plain device object it holds (which reports the
// members' failures with the Device coclass as source), and shows the partner nodes that the
// device's parameters name as partner objects, each itself a CHADevice with the partner's target
// name and the synchronisation and heartbeat channels of the link to it. The device object's own
// channel collections stay empty. It supports error information for IHADevice and for IDevice,
// through which most clients reach it. Single-threaded apartment object; Refresh blocks on the
// server's reply.
#pragma once

#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/device.h"
#include "automation/objects/collections/object_collection.h"
#include "automation/objects/devices/device_object.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

namespace lumivanex {

class CHADevice : public com::ObjectRoot,
                  public com::DispatchImpl<IHADevice>,
                  public com::SupportErrorInfoImpl<IHADevice, IDevice>,
                  public ObjectError {
 public:
  using Interfaces = com::InterfaceList<IHADevice, ISupportErrorInfo>;

  CHADevice() : ObjectError(CLSID_HADevice) {}
  // Makes the inner device, the two channel collections and the partner collection, in that
  // order; "Error creation Object <class>" and the failure otherwise.
  HRESULT FinalConstruct();
  void FinalRelease();

  // Gives the inner device `record` and rebuilds the partners; an empty pointer changes nothing.
  void SetDevice(const SharedPtr<Device>& record);
  // For a partner object: its target name and channel lists ("address$port;..."), taken only
  // when all three are given.
  void SetPartnerInfo(const std::string& targetName, const std::string& syncChannels,
                      const std::string& heartbeatChannels);

  // The IDevice members, forwarded to the inner device ("% Null pointer passed" and E_POINTER
  // for a null out-pointer first). A partner object's TargetName is the partner's.
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT get_DeviceType(BSTR* pVal) override;
  HRESULT get_DeviceId(BSTR* pVal) override;
  HRESULT get_File(BSTR* pVal) override;
  HRESULT get_TargetName(BSTR* pVal) override;
  HRESULT get_TargetId(BSTR* pVal) override;
  HRESULT get_Size(BSTR* pVal) override;
  HRESULT get_CacheMode(BSTR* pVal) override;
  HRESULT get_CacheSize(BSTR* pVal) override;
  HRESULT get_CacheBlockExpiryPeriod(BSTR* pVal) override;
  HRESULT get_Exists(VARIANT_BOOL* pVal) override;
  HRESULT GetPropertyValue(BSTR propertyName, BSTR* pVal) override;
  // Forwarded, then the partners rebuilt from the parameters whatever the refresh gave.
  HRESULT Refresh() override;
  HRESULT get_DeviceLUN(BSTR* pVal) override;
  HRESULT ExtendDevice(LONG sizeToExtendInMB) override;
  HRESULT get_IsSnapshotsSupported(VARIANT_BOOL* pVal) override;
  HRESULT TakeSnapshot(BSTR Name, BSTR description) override;
  HRESULT DeleteSnapshot(ULONG snapshotID) override;
  HRESULT get_Snapshots(ISnapshots** pVal) override;

  // The partner objects in node order; the channels of a partner object (empty on the device
  // object itself).
  HRESULT get_Partners(IDevices** pVal) override;
  HRESULT get_SynchronizationChannels(INetworkInterfaces** pVal) override;
  HRESULT get_HeartbeatChannels(INetworkInterfaces** pVal) override;

 private:
  // The frame of the forwarded getters: the error state cleared, a null out-pointer refused.
  template <class Out, class Member, class... Args>
  HRESULT Forward(Out* pVal, Member member, Args... args);
  // The collection's interface I in `*pVal` ("Error query Interface <name>" when it has none).
  template <class I, class T>
  HRESULT HandOutCollection(const com::Ptr<T>& collection, const char* interfaceName, I** pVal);
  void BuildPartners();
  void BuildChannels(const std::string& syncChannels, const std::string& heartbeatChannels);

  std::string partnerTargetName_;
  com::Ptr<com::Instance<CDevice>> innerDevice_;
  com::Ptr<com::Instance<CNetworkInterfaces>> syncChannels_;
  com::Ptr<com::Instance<CNetworkInterfaces>> heartbeatChannels_;
  com::Ptr<com::Instance<CDevices>> partners_;
};

}  // namespace lumivanex
