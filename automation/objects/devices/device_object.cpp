#include "automation/objects/devices/device_object.h"

#include <cerrno>
#include <cstdlib>

#include "automation/core/errors/reply_detail.h"
#include "automation/core/log/library_log.h"
#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/reply_body.h"
#include "automation/objects/snapshots/snapshot_object.h"
#include "automation/objects/text_out.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/node_list.h"
#include "platform/os/clock.h"

namespace lumivanex {
namespace {

constexpr char kEmpty[] = "empty";
constexpr char kNoSnapshots[] = "This device doesn't support snapshots";
// The longest command id a reply may carry: the digits of an unsigned 64-bit number.
constexpr std::size_t kLongestCommandId = 20;

bool IsDuplane(const std::string& name) { return name.find("Duplane") != std::string::npos; }
bool IsLsfs(const std::string& name) { return name.find("lsfs") != std::string::npos; }

bool Good(const CLVResponse& reply) { return reply.IsOK() && reply.IsSucceeded(); }

// The command id after the first "cmdId" of `value` ("Pending: cmdId=17" gives 17): one to 20
// decimal digits; nothing otherwise.
std::optional<std::string> CommandIdIn(const std::string& value) {
  const std::size_t at = value.find("cmdId");
  if (at == std::string::npos || at + 6 > value.size()) return std::nullopt;
  std::string id = value.substr(at + 6);
  std::size_t digits = 0;
  while (digits < id.size() && id[digits] >= '0' && id[digits] <= '9') ++digits;
  if (digits == 0 || digits > kLongestCommandId) return std::nullopt;
  return id.substr(0, digits);
}

// The size in bytes of "ImageSizeLow" and "ImageSizeHigh", each cut to 32 bits; nothing when
// either lies outside the signed 64-bit range.
std::optional<uint64_t> PairedSize(const std::string& low, const std::string& high) {
  errno = 0;
  const long long lowValue = std::strtoll(low.c_str(), nullptr, 10);
  const bool lowRange = errno != ERANGE;
  errno = 0;
  const long long highValue = std::strtoll(high.c_str(), nullptr, 10);
  const bool highRange = errno != ERANGE;
  errno = 0;
  if (!lowRange || !highRange) return std::nullopt;
  return (static_cast<uint64_t>(static_cast<uint32_t>(highValue)) << 32) |
         static_cast<uint64_t>(static_cast<uint32_t>(lowValue));
}

}  // namespace

template <class I>
HRESULT DeviceObject<I>::FinalConstruct() {
  com::Instance<CSnapshots>* made = nullptr;
  const HRESULT hr = com::Instance<CSnapshots>::Create(&made);
  if (FAILED(hr)) return CreationFailed(hr, "CSnapshots");
  snapshotCollection_ = com::Ptr<com::Instance<CSnapshots>>(made);
  return S_OK;
}

template <class I>
void DeviceObject<I>::FinalRelease() {
  snapshotCollection_.Reset();
}

template <class I>
std::string DeviceObject<I>::GetParameter(const std::string& name) const {
  return record_.Get() ? record_->GetParam(name) : std::string();
}

template <class I>
bool DeviceObject<I>::SupportsSnapshots() const {
  if (!record_.Get()) return false;
  const std::string name = record_->GetName();
  if (IsDuplane(name)) return ParseBool(GetParameter("ha_is_storage_snapshot_supported"), false);
  if (!IsLsfs(name)) return false;
  const std::string mode = GetParameter("mode");
  return GetParameter("parent").empty() && record_->GetState() != 2 && mode != "2" && mode != "7" &&
         !ParseBool(GetParameter("IsDeviceASnapshot"), false) && !ParseBool(GetParameter("SnapshotsDisabled"), false);
}

template <class I>
SharedPtr<CLVSnapShot> DeviceObject<I>::FindSnapshot(uint32_t id) const {
  for (const SharedPtr<CLVSnapShot>& snapshot : snapshots_) {
    if (snapshot.Get() && snapshot->GetId() == id) return snapshot;
  }
  return {};
}

template <class I>
HRESULT DeviceObject<I>::NotFound() {
  SetErrorText("");
  return ReportObjectError(LUMIVANE_ERR_DEVICE_NOT_FOUND);
}

template <class I>
HRESULT DeviceObject<I>::get_Name(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!Found()) return NotFound();
  return TextOut(record_->GetName(), pVal);
}

template <class I>
HRESULT DeviceObject<I>::GetProperty(const std::string& name, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!Found()) return NotFound();
  if (name == "LunId") return TextOut(record_->GetLunId(), pVal);
  const SharedPtr<Device::Parameters> parameters = record_->GetParameters();
  const auto found = parameters.Get() ? parameters->find(name) : Device::Parameters::const_iterator();
  if (!parameters.Get() || found == parameters->end()) {
    TextOut("", pVal);
    return S_FALSE;
  }
  return TextOut(found->second, pVal);
}

template <class I>
HRESULT DeviceObject<I>::GetPropertyValue(BSTR propertyName, BSTR* pVal) {
  return GetProperty(com::ToUtf8(propertyName), pVal);
}

template <class I>
HRESULT DeviceObject<I>::PropertyOrEmpty(const std::string& name, BSTR* pVal) {
  const HRESULT hr = GetProperty(name, pVal);
  if (hr != S_FALSE) return hr;
  SysFreeString(*pVal);
  return TextOut(kEmpty, pVal);
}

template <class I>
HRESULT DeviceObject<I>::get_Size(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!Found()) return NotFound();
  const SharedPtr<Device::Parameters> parameters = record_->GetParameters();
  auto has = [&](const char* name) { return parameters.Get() && parameters->count(name) != 0; };
  if (has("size")) {
    const int64_t megabytes = std::strtol(GetParameter("size").c_str(), nullptr, 10);
    return TextOut(std::to_string(megabytes * 1048576), pVal);
  }
  if (has("ImageSizeLow") && has("ImageSizeHigh")) {
    const auto bytes = PairedSize(GetParameter("ImageSizeLow"), GetParameter("ImageSizeHigh"));
    return TextOut(bytes ? std::to_string(*bytes) : kEmpty, pVal);
  }
  return TextOut(kEmpty, pVal);
}

template <class I>
HRESULT DeviceObject<I>::get_Exists(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Found() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

template <class I>
HRESULT DeviceObject<I>::get_DeviceLUN(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!Found()) return NotFound();
  return TextOut(record_->GetLun(), pVal);
}

template <class I>
HRESULT DeviceObject<I>::get_IsSnapshotsSupported(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  ClearObjectError();
  *pVal = SupportsSnapshots() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

template <class I>
HRESULT DeviceObject<I>::Send(const LVCommandBuilder& command, CLVResponse& reply) {
  return SendCommandTo(record_->GetHostID().ToHostID(), command, reply);
}

template <class I>
HRESULT DeviceObject<I>::Refresh() {
  LogManager::Instance().LogInfo("%s", "Refresh enter");
  if (!Found()) return NotFound();
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::GetListDevice(record_->GetHostID().ToHostID(), &reply, 0);
  ClearObjectError();
  if (sent != LumivaneFacade::kResponseOk) return ConnectionLost();
  if (!Good(reply)) return ServerRefused(reply);
  const xml::XmlElement response = ReplyResponseElement(reply.GetXmlText());
  if (response.IsValid()) {
    const xml::XmlNodeList elements = response.GetChildren("Device");
    for (int i = 0; i < elements.GetCount(); ++i) {
      SharedPtr<Device> listed = CreateDeviceFromXml(elements.GetItem(i), LVHostID());
      if (listed.Get() && listed->GetName() == record_->GetName()) {
        record_->Update(listed);
        return S_OK;
      }
    }
  }
  exists_ = false;
  return NotFound();
}

template <class I>
HRESULT DeviceObject<I>::ExtendDevice(LONG sizeToExtendInMB) {
  if (!Found()) return NotFound();
  if (sizeToExtendInMB <= 0) {
    SetErrorText("Incorrect size of extend.");
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  // Image files, by the type text of either spelling: the description's and the plug-in's name.
  const std::string type = record_->GetDeviceType();
  if (type != "Image file" && type != "Vorlanset") {
    SetErrorText("This device doesn't support extend.");
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  LVCommandBuilder command("extendImageSize");
  command.AddParam("deviceID", record_->GetDeviceId());
  command.AddParam("imageExtendSize", std::to_string(sizeToExtendInMB));
  CLVResponse reply(Profile::kAutomation);
  reply.SetResultKey("Extend");
  if (const HRESULT hr = Send(command, reply); FAILED(hr)) return hr;
  if (!Good(reply)) return ServerRefused(reply);
  return Refresh();
}

template <class I>
HRESULT DeviceObject<I>::FollowSnapshotCommand(CLVResponse& reply, const char* key, const char* statusCommand,
                                               bool timeoutText) {
  const std::string value = reply.GetParam(key);
  const std::optional<std::string> id = CommandIdIn(value);
  if (!id) {
    SetErrorText(std::string("Invalid response command id. \"").append(value).append("\""));
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  LVCommandBuilder status(statusCommand);
  status.AddParam("deviceID", record_->GetDeviceId());
  status.AddParam("cmdId", *id);
  CLVResponse polled(Profile::kAutomation);
  polled.SetResultKey(statusCommand);
  for (int poll = 1; poll <= kSnapshotPolls; ++poll) {
    polled.Reset();
    if (const HRESULT hr = Send(status, polled); FAILED(hr)) return hr;
    if (!polled.IsOK()) return ServerRefused(polled);
    if (polled.GetResultValue() == "Completed") return S_OK;
    if (poll < kSnapshotPolls) os::Sleep(kSnapshotPollWaitMs);
  }
  std::string detail = ReplyDetail(polled);
  if (timeoutText && polled.GetDescription().find("Pending") != std::string::npos) {
    detail = "Timeout while creating snapshot.";
  }
  LogManager::Instance().LogError(0, "%s", detail.c_str());
  SetErrorText(detail);
  return ReportObjectError(LUMIVANE_ERR_ERROR);
}

template <class I>
HRESULT DeviceObject<I>::TakeSnapshot(BSTR Name, BSTR description) {
  ClearObjectError();
  if (!Found()) return NotFound();
  const std::string name = record_->GetName();
  if (!SupportsSnapshots() || (!IsDuplane(name) && !IsLsfs(name))) {
    SetErrorText(kNoSnapshots);
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  const bool duplane = IsDuplane(name);
  LVCommandBuilder command("createSnapshot");
  command.SetModuleId(duplane ? "Duplane" : "lsfs");
  command.AddParam("snapshotName", com::ToUtf8(Name));
  command.AddParam("snapshotDescription", com::ToUtf8(description));
  command.AddParam("deviceID", record_->GetDeviceId());
  if (duplane) command.AddParam("LUN", "0");
  command.AddParam("async", "no");
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = Send(command, reply); FAILED(hr)) return hr;
  if (!Good(reply)) return ServerRefused(reply);
  if (!duplane) return S_OK;
  return FollowSnapshotCommand(reply, "CreateSnapshot", "GetCreateSnapshotCmdStatus", true);
}

template <class I>
HRESULT DeviceObject<I>::DeleteSnapshot(ULONG snapshotID) {
  ClearObjectError();
  if (!Found()) return NotFound();
  if (!SupportsSnapshots()) {
    SetErrorText(kNoSnapshots);
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  com::Ptr<ISnapshots> fresh;
  if (const HRESULT hr = get_Snapshots(fresh.Out()); FAILED(hr)) return hr;
  fresh.Reset();
  const SharedPtr<CLVSnapShot> snapshot = FindSnapshot(snapshotID);
  if (!snapshot.Get()) return ReportObjectError(LUMIVANE_ERR_SNAPSHOT_NOT_FOUND);
  const std::string name = record_->GetName();
  const bool duplane = IsDuplane(name);
  if (!duplane && !IsLsfs(name)) {
    SetErrorText(kNoSnapshots);
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  LVCommandBuilder command(duplane ? "deleteHASnapshot" : "deleteSnapshot");
  command.AddParam("deviceID", record_->GetDeviceId());
  if (duplane) {
    command.AddParam("snapshotID", std::to_string(snapshot->GetId()));
  } else {
    command.SetModuleId("lsfs");
    command.AddParam("SnapshotID", snapshot->GetOffset());
    command.AddParam("async", "no");
  }
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = Send(command, reply); FAILED(hr)) return hr;
  if (!Good(reply)) return ServerRefused(reply);
  if (!duplane) return S_OK;
  return FollowSnapshotCommand(reply, "DeleteSnapshot", "GetDeleteSnapshotCmdStatus", false);
}

template <class I>
HRESULT DeviceObject<I>::get_Snapshots(ISnapshots** pVal) {
  ClearObjectError();
  if (!pVal) return NullPointerPassed();
  snapshots_.clear();
  snapshotCollection_->Clear();
  if (!Found()) return NotFound();
  if (!SupportsSnapshots()) {
    SetErrorText(kNoSnapshots);
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::GetSnapshotsInfo(record_->GetHostID().ToHostID(), &reply,
                                                    GetPluginTypeName(record_->GetName()), record_->GetDeviceId(),
                                                    false, false, 0);
  if (sent != LumivaneFacade::kResponseOk) return ConnectionLost();
  if (!Good(reply)) {
    SetErrorText(ListRefusalDetail(reply));
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  ParseSnapshotList(SnapshotListPart(reply.GetXmlText()), snapshots_);
  *pVal = nullptr;
  RefillSnapshots(*snapshotCollection_.get(), snapshots_);
  const HRESULT asked = snapshotCollection_->QueryInterface(ISnapshots::kIid, reinterpret_cast<void**>(pVal));
  if (FAILED(asked)) return QueryFailed(asked, "ISnapshots");
  return S_OK;
}

template class DeviceObject<IDevice>;
template class DeviceObject<IVTLDevice>;
template class DeviceObject<ILSFSDevice>;

}  // namespace lumivanex
