#include "automation/objects/devices/ha_device_object.h"

#include <vector>

#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/network_interface.h"
#include "automation/objects/network/network_interface_object.h"
#include "automation/objects/object_making.h"
#include "automation/objects/text_out.h"

namespace lumivanex {
namespace {

// What every channel of a partner link shows as its mask.
constexpr char kChannelMask[] = "255.255.255.0";

// One channel object per "address$port" piece of `list` (further "$" parts ignored, pieces
// without one skipped), into `channels`.
void FillChannels(const std::string& list, CNetworkInterfaces& channels) {
  std::vector<std::string> pieces;
  SplitString(list, pieces, ";");
  for (const std::string& piece : pieces) {
    std::vector<std::string> parts;
    SplitString(piece, parts, "$");
    if (parts.size() < 2 || piece.find('$') == std::string::npos) continue;
    com::Ptr<com::Instance<CNetworkInterface>> channel;
    if (FAILED(MakeObject(&channel))) continue;
    channel->SetInterface(SharedPtr<LumivaneNetworkInterface>(
        new LumivaneNetworkInterface(parts[0], parts[1], kChannelMask, "")));
    channels.Add(static_cast<INetworkInterface*>(channel.get()));
  }
}

}  // namespace

HRESULT CHADevice::FinalConstruct() {
  HRESULT hr = S_OK;
  if (FAILED(hr = MakeObject(&innerDevice_))) return CreationFailed(hr, "CDevice");
  if (FAILED(hr = MakeObject(&syncChannels_))) return CreationFailed(hr, "CNetworkInterfaces");
  if (FAILED(hr = MakeObject(&heartbeatChannels_))) return CreationFailed(hr, "CNetworkInterfaces");
  if (FAILED(hr = MakeObject(&partners_))) return CreationFailed(hr, "CDevices");
  return S_OK;
}

void CHADevice::FinalRelease() {
  innerDevice_.Reset();
  syncChannels_.Reset();
  heartbeatChannels_.Reset();
  partners_.Reset();
}

void CHADevice::SetDevice(const SharedPtr<Device>& record) {
  ClearObjectError();
  if (!record.Get()) return;
  innerDevice_->SetDevice(record);
  BuildPartners();
}

void CHADevice::BuildPartners() {
  partners_->Clear();
  for (const char* node : {"1", "2"}) {
    const std::string prefix = std::string("ha_partner_node").append(node);
    const std::string targetName = innerDevice_->GetParameter(prefix + "_target_name");
    const std::string sync = innerDevice_->GetParameter(prefix + "_sync_channels");
    const std::string heartbeat = innerDevice_->GetParameter(prefix + "_heartbeat_channels");
    if (targetName.empty() || sync.empty() || heartbeat.empty()) continue;
    com::Ptr<com::Instance<CHADevice>> partner;
    if (FAILED(MakeObject(&partner))) continue;
    partner->SetDevice(SharedPtr<Device>(new Device));
    partner->SetPartnerInfo(targetName, sync, heartbeat);
    partners_->Add(static_cast<IHADevice*>(partner.get()));
  }
}

void CHADevice::SetPartnerInfo(const std::string& targetName, const std::string& syncChannels,
                               const std::string& heartbeatChannels) {
  if (targetName.empty() || syncChannels.empty() || heartbeatChannels.empty()) return;
  partnerTargetName_ = targetName;
  BuildChannels(syncChannels, heartbeatChannels);
}

void CHADevice::BuildChannels(const std::string& syncChannels, const std::string& heartbeatChannels) {
  syncChannels_->Clear();
  heartbeatChannels_->Clear();
  FillChannels(syncChannels, *syncChannels_.get());
  FillChannels(heartbeatChannels, *heartbeatChannels_.get());
}

template <class Out, class Member, class... Args>
HRESULT CHADevice::Forward(Out* pVal, Member member, Args... args) {
  ClearObjectError();
  if (!pVal) return NullPointerPassed();
  return (innerDevice_.get()->*member)(args..., pVal);
}

HRESULT CHADevice::get_Name(BSTR* pVal) { return Forward(pVal, &CDevice::get_Name); }
HRESULT CHADevice::get_DeviceType(BSTR* pVal) { return Forward(pVal, &CDevice::get_DeviceType); }
HRESULT CHADevice::get_DeviceId(BSTR* pVal) { return Forward(pVal, &CDevice::get_DeviceId); }
HRESULT CHADevice::get_File(BSTR* pVal) { return Forward(pVal, &CDevice::get_File); }
HRESULT CHADevice::get_TargetId(BSTR* pVal) { return Forward(pVal, &CDevice::get_TargetId); }
HRESULT CHADevice::get_Size(BSTR* pVal) { return Forward(pVal, &CDevice::get_Size); }
HRESULT CHADevice::get_CacheMode(BSTR* pVal) { return Forward(pVal, &CDevice::get_CacheMode); }
HRESULT CHADevice::get_CacheSize(BSTR* pVal) { return Forward(pVal, &CDevice::get_CacheSize); }
HRESULT CHADevice::get_CacheBlockExpiryPeriod(BSTR* pVal) {
  return Forward(pVal, &CDevice::get_CacheBlockExpiryPeriod);
}
HRESULT CHADevice::get_Exists(VARIANT_BOOL* pVal) { return Forward(pVal, &CDevice::get_Exists); }
HRESULT CHADevice::get_DeviceLUN(BSTR* pVal) { return Forward(pVal, &CDevice::get_DeviceLUN); }
HRESULT CHADevice::get_Snapshots(ISnapshots** pVal) { return Forward(pVal, &CDevice::get_Snapshots); }
HRESULT CHADevice::GetPropertyValue(BSTR propertyName, BSTR* pVal) {
  return Forward(pVal, &CDevice::GetPropertyValue, propertyName);
}

HRESULT CHADevice::get_TargetName(BSTR* pVal) {
  ClearObjectError();
  if (!pVal) return NullPointerPassed();
  if (!partnerTargetName_.empty()) return TextOut(partnerTargetName_, pVal);
  return innerDevice_->get_TargetName(pVal);
}

HRESULT CHADevice::get_IsSnapshotsSupported(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  ClearObjectError();
  return innerDevice_->get_IsSnapshotsSupported(pVal);
}

HRESULT CHADevice::ExtendDevice(LONG sizeToExtendInMB) {
  ClearObjectError();
  return innerDevice_->ExtendDevice(sizeToExtendInMB);
}

HRESULT CHADevice::TakeSnapshot(BSTR Name, BSTR description) {
  ClearObjectError();
  return innerDevice_->TakeSnapshot(Name, description);
}

HRESULT CHADevice::DeleteSnapshot(ULONG snapshotID) {
  ClearObjectError();
  return innerDevice_->DeleteSnapshot(snapshotID);
}

HRESULT CHADevice::Refresh() {
  ClearObjectError();
  const HRESULT hr = innerDevice_->Refresh();
  BuildPartners();
  return hr;
}

template <class I, class T>
HRESULT CHADevice::HandOutCollection(const com::Ptr<T>& collection, const char* interfaceName, I** pVal) {
  ClearObjectError();
  if (!pVal) return NullPointerPassed();
  *pVal = nullptr;
  const HRESULT hr = collection->QueryInterface(I::kIid, reinterpret_cast<void**>(pVal));
  return FAILED(hr) ? QueryFailed(hr, interfaceName) : hr;
}

HRESULT CHADevice::get_Partners(IDevices** pVal) { return HandOutCollection(partners_, "IDevices", pVal); }

HRESULT CHADevice::get_SynchronizationChannels(INetworkInterfaces** pVal) {
  return HandOutCollection(syncChannels_, "INetworkInterfaces", pVal);
}

HRESULT CHADevice::get_HeartbeatChannels(INetworkInterfaces** pVal) {
  return HandOutCollection(heartbeatChannels_, "INetworkInterfaces", pVal);
}

}  // namespace lumivanex
