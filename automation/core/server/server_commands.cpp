// The server object's own command work: the command sender every bag passes through, the
// device object factory of a creation, the generators of device names and serial numbers, a
// target's clustered flag, and a device's removal with its target mapping and its storage.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>

#include "automation/core/errors/reply_detail.h"
#include "automation/core/log/library_log.h"
#include "automation/core/log/log_enter_leave.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/objects/object_making.h"
#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/reply_body.h"
#include "automation/objects/devices/device_object.h"
#include "automation/objects/devices/ha_device_object.h"
#include "automation/objects/devices/tape_library_object.h"
#include "automation/objects/parameters/parameters_object.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/line_guard.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/node_list.h"
#include "platform/os/naming_authority.h"
#include "platform/os/registry.h"

namespace lumivanex {
namespace {

// Both tests must hold before a reply's contents are used: ExecuteCommand and GenerateDeviceID
// turn a reply that fails either one into an error carrying its ReplyDetail text.
bool Good(const CLVResponse& reply) { return reply.IsOK() && reply.IsSucceeded(); }

// The number after `prefix` in `name` when the name starts with the prefix ignoring case: leading
// blanks and a sign allowed, digits up to the first other character, 0 without digits; nothing
// for another prefix or a number outside 32 bits.
std::optional<long> NumberAfterPrefix(const std::string& name, const std::string& prefix) {
  // The length is compared first, so a name shorter than the prefix never matches. An empty prefix
  // matches every name.
  if (name.size() < prefix.size() || strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) != 0) {
    return std::nullopt;
  }
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would otherwise reject a good number.
  errno = 0;
  const long long value = std::strtoll(name.c_str() + prefix.size(), nullptr, 10);
  // With the prefix "Disk", "disk12abc" gives 12, "Disk" gives 0 and "Disk2147483648" gives
  // nothing. The explicit int bounds keep the range the same where long long or long is wider than
  // 32 bits.
  const bool overflow = errno == ERANGE || value > INT_MAX || value < INT_MIN;
  errno = 0;
  if (overflow) return std::nullopt;
  return static_cast<long>(value);
}

// The device objects of the special kinds, each over the cached record of `name`.
template <class T, class I>
HRESULT CachedDeviceObject(const SharedPtr<Device>& record, const char* className, const char* interfaceName,
                           IDevice** out) {
  LogManager& log = LogManager::Instance();
  com::Ptr<com::Instance<T>> object;
  if (const HRESULT hr = MakeObject(&object); FAILED(hr)) {
    log.LogError(0, "%s", className);
    return hr;
  }
  // The record is attached before any interface is handed out, so the caller never holds a device
  // object without one.
  object->SetDevice(record);
  // QueryInterface writes a pointer of the asked interface's own type, so it lands in a typed
  // local first; the later assignment converts it to IDevice. On failure *out keeps the null that
  // CreateDeviceObject stored. On success the reference taken here belongs to the caller.
  I* asked = nullptr;
  if (const HRESULT hr = object->QueryInterface(I::kIid, reinterpret_cast<void**>(&asked)); FAILED(hr)) {
    log.LogError(0, "%s", interfaceName);
    return hr;
  }
  *out = asked;
  log.LogInfo("%s", "Return device object");
  return S_OK;
}

}  // namespace

// A non-empty registry value overrides the built-in authority; a missing key, a missing value or
// an empty string all fall back to the constant.
std::string CLumivaneServer::IqnNamingAuthority() {
  os::RegistryKey key;
  std::string authority;
  if (os::RegistryKey::Open(os::RegistryRoot::kLocalMachine, "Software\\Lumivane\\LumivaneX", &key) == os::kErrorSuccess &&
      key.QueryString("IqnNamingAuthority", &authority) == os::kErrorSuccess && !authority.empty()) {
    return authority;
  }
  return os::kIqnNamingAuthority;
}

// Returns 0 when the key or value is absent or is not a DWORD. Connect passes the result to
// SetCommandTimeout just before it logs in.
int CLumivaneServer::ReplyTimeoutSetting() {
  os::RegistryKey key;
  os::RegistryValue value;
  if (os::RegistryKey::Open(os::RegistryRoot::kLocalMachine, "Software\\Lumivane\\LumivaneX", &key) != os::kErrorSuccess ||
      key.QueryValue("ReplyTimeout", &value) != os::kErrorSuccess || value.type != os::RegistryValueType::kDword) {
    return 0;
  }
  // The cap is applied before the narrowing, so the cast to int cannot turn negative: a stored
  // 4294967295 comes back as 1048576.
  return static_cast<int>(std::min<std::uint64_t>(value.number, 1u << 20));
}

// S_OK means the bag had no objection to being sent; otherwise its own refusal text becomes the
// object's error.
HRESULT CLumivaneServer::RefuseUnsendable(const CParameters& bag) {
  if (const auto refusal = bag.SendRefusal()) return ReportServerError(LUMIVANE_ERR_BAD_PARAMETERS, *refusal);
  return S_OK;
}

// Failures come from three places: the bag is refused before anything is sent, the send itself
// fails, or the server answers with a failure. After S_OK the caller may read the answer from
// reply; after a refused bag, reply has not been touched.
HRESULT CLumivaneServer::ExecuteCommand(CParameters& bag, CLVResponse& reply) {
  LogEnterLeave trace("CLumivaneServer::ExecuteCommand");
  if (const HRESULT hr = RefuseUnsendable(bag); FAILED(hr)) return hr;
  std::string text;
  // Building the text can still refuse the command by throwing. The exception is turned into an
  // HRESULT here, so callers have only return codes to check.
  try {
    text = bag.GetCommandText();
  } catch (const CommandRefused& refused) {
    return ReportServerError(LUMIVANE_ERR_BAD_PARAMETERS, refused.what());
  }
  const int sent = LumivaneFacade::SendCommand(hostId_.ToHostID(), &reply, text);
  // A command that got no proper answer is reported through NotSent, apart from one the server
  // answered with a failure, which is handled below.
  if (sent != LumivaneFacade::kResponseOk) return NotSent(sent, reply);
  if (Good(reply)) return S_OK;
  const std::string detail = ReplyDetail(reply);
  LogManager::Instance().LogError(0, "%s", detail.c_str());
  return ReportServerError(LUMIVANE_ERR_ERROR, detail);
}

// S_OK does not promise an object: when the reply names no device, or the device cannot be found,
// *out stays null and the call still succeeds. Callers must test the pointer. The object is built
// either over a cached record or, for an ordinary device, straight from the reply's Device
// element.
HRESULT CLumivaneServer::CreateDeviceObject(LUMIVANE_DEVICE_TYPE type, CLVResponse& reply, IDevice** out) {
  LogEnterLeave trace("CLumivaneServer::CreateDeviceObject");
  LogManager& log = LogManager::Instance();
  *out = nullptr;
  const xml::XmlElement response = ReplyResponseElement(reply.GetXmlText());
  const xml::XmlElement element = response.IsValid() ? response.GetChild("Device") : xml::XmlElement();
  // These kinds have object classes of their own and take the cached route even when the reply
  // holds a Device element.
  const bool special = type == LUMIVANE_HA_DEVICE || type == LUMIVANE_VT_DEVICE || type == LUMIVANE_DD_LSFS_DEVICE;
  if (special || !element.IsValid()) {
    // The new device's name, as the creation's reply carries it: in a device record, or as the
    // reply's own field where the reply groups no records. Its record is the server's list's.
    std::string name = reply.GetCreatedDeviceName();
    // The name is sought in three places, each tried only while it is still empty: the reply's
    // created-device name, its device record, then the DeviceName child of the response element.
    if (name.empty()) name = GetDeviceNameFromReply(reply.GetXmlText());
    if (name.empty() && response.IsValid()) name = response.GetChildText("DeviceName", "");
    if (name.empty() && !special) return S_OK;
    // The cache may predate the creation, so it is reloaded before the lookup. The result is not
    // checked: if the reload fails, a device that is not yet cached simply ends as not found.
    Refresh();
    const auto cached = deviceCache_.find(name);
    if (cached == deviceCache_.end() || !cached->second.Get()) {
      log.LogError(0, "%s", type == LUMIVANE_DD_LSFS_DEVICE ? "Device not found" : "Device not found!");
      return S_OK;
    }
    if (type == LUMIVANE_HA_DEVICE) {
      return CachedDeviceObject<CHADevice, IHADevice>(cached->second, "Error creation Object CHADevice",
                                                      "Error creation Object IDevice", out);
    }
    if (type == LUMIVANE_VT_DEVICE) {
      return CachedDeviceObject<CVTLDevice, IVTLDevice>(cached->second, "Error creation Object CVTLDevice",
                                                        "Error creation Object IVTLDevice", out);
    }
    if (type == LUMIVANE_DD_LSFS_DEVICE) {
      return CachedDeviceObject<CLSFSDevice, ILSFSDevice>(cached->second, "Error creation object ILSFSDevice",
                                                          "Error quering interface ILSFSDevice", out);
    }
    // An ordinary device arrives here when its reply had a name but no Device element.
    return CachedDeviceObject<CDevice, IDevice>(cached->second, "Error creation Object CDevice",
                                                "Error creation Object IDevice", out);
  }
  // The ordinary route needs no refresh, since the record is parsed from the reply itself. An
  // element that yields no record ends as S_OK with a null *out.
  SharedPtr<Device> record = CreateDeviceFromXml(element, hostId_);
  if (!record.Get()) return S_OK;
  com::Ptr<com::Instance<CDevice>> object;
  if (const HRESULT hr = MakeObject(&object); FAILED(hr)) {
    log.LogError(0, "%s", "Error creation Object CDevice");
    return hr;
  }
  object->SetDevice(record);
  if (const HRESULT hr = object->QueryInterface(IDevice::kIid, reinterpret_cast<void**>(out)); FAILED(hr)) {
    log.LogError(0, "%s", "Error creation Object IDevice");
    return hr;
  }
  // The cache and the device collection are both updated by hand, so the new device is visible
  // before the next refresh. A cached record of the same name is replaced.
  deviceCache_[record->GetName()] = record;
  devices_->Add(*out);
  return S_OK;
}

// The result is one past the largest number in use and gaps are not filled: Disk1, Disk3 and Disk7
// give Disk8, and no match gives Disk1. The list is asked of the server directly, not read from
// the cache.
HRESULT CLumivaneServer::GenerateDeviceID(const std::string& prefix, std::string* name) {
  LogEnterLeave trace("CLumivaneServer::GenerateDeviceID");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  CLVResponse reply(Profile::kAutomation);
  // The device list's line (list -what:"devices"), named so that the reply's devices are read
  // as records.
  if (LumivaneFacade::GetListDevice(hostId_.ToHostID(), &reply, 0) != LumivaneFacade::kResponseOk) {
    return ReportServerError(LUMIVANE_ERR_ERROR, "Connection lost");
  }
  if (!Good(reply)) return ReportServerError(LUMIVANE_ERR_ERROR, ReplyDetail(reply));
  xml::XmlDocument document;
  document.Create();
  // A successful reply must still parse as XML; otherwise no name is produced, as numbering from
  // an unread list could repeat a name in use.
  if (!document.LoadXml(reply.GetXmlText())) return ReportServerError(LUMIVANE_ERR_ERROR, "Bad response");
  long largest = 0;
  // Tells "no match yet" apart from a largest number of 0 or below. The first match is taken as it
  // stands, so a lone Disk-5 leads to Disk-4 rather than Disk1.
  bool collected = false;
  const xml::XmlElement response = document.GetChild("response");
  if (response.IsValid()) {
    const xml::XmlNodeList devices = response.GetChildren("Device");
    for (int i = 0; i < devices.GetCount(); ++i) {
      const xml::XmlElement device = devices.GetItem(i);
      if (!device.IsValid()) continue;
      const std::optional<long> number = NumberAfterPrefix(device.GetChildText("DeviceName", ""), prefix);
      if (!number) continue;
      largest = collected ? std::max(largest, *number) : *number;
      collected = true;
    }
  }
  *name = prefix + std::to_string(collected ? static_cast<long long>(largest) + 1 : 1);
  return S_OK;
}

std::string CLumivaneServer::GenerateDeviceSerialID() { return NewDeviceSerialId(); }

// The flag is changed by redefining the target, so the command also carries the target's present
// alias and device list.
HRESULT CLumivaneServer::SetTargetClustered(CParameters& bag) {
  LogEnterLeave trace("CLumivaneServer::SetTargetClustered");
  const std::string targetName = bag.GetParamValue("TargetName");
  const std::string clustered = bag.GetParamValue("clustered");
  Refresh();
  // Refresh can leave an error of its own on the object; clearing after it means that what the
  // caller finds belongs to this call.
  ClearObjectError();
  if (targetName.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Target name is empty.");
  if (clustered.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Clustered parameter not set.");
  // Looked up after the refresh, because the alias and devices sent below are taken from this
  // record.
  const SharedPtr<Target> target = GetTarget(targetName);
  if (!target.Get()) return ReportServerError(LUMIVANE_ERR_ERROR, "Target does not exist");
  com::Ptr<com::Instance<CParameters>> command;
  if (const HRESULT hr = CParameters::Make(&command); FAILED(hr)) return hr;
  command->SetCommandName("redefineTarget");
  command->AppendParam("TargetName", targetName);
  command->AppendParam("TargetAlias", target->GetAlias());
  std::string devices;
  const auto attached = target->GetDevices();
  // A target without a device list is walked as an empty one, which sends an empty Devices value.
  for (const SharedPtr<Device>& device : attached.Get() ? *attached : Target::Devices()) {
    if (!device.Get()) continue;
    // The comma depends on the text gathered so far, not on the position, so a skipped null entry
    // leaves no stray separator: Disk1, null, Disk2 becomes "Disk1,Disk2".
    if (!devices.empty()) devices += ",";
    devices += device->GetName();
  }
  command->AppendParam("Devices", devices);
  command->AppendParam("clustered", ParseBool(clustered, false) ? "yes" : "no");
  CLVResponse reply(Profile::kAutomation);
  return ExecuteCommand(*command.get(), reply);
}

// The cache is keyed by name, so an ID needs a walk through the records. The result is an empty
// pointer when nothing matches.
SharedPtr<Device> CLumivaneServer::LookupDeviceByID(const std::string& deviceId) const {
  for (const auto& [name, device] : deviceCache_) {
    if (device.Get() && device->GetDeviceId() == deviceId) return device;
  }
  return {};
}

// The order is fixed: detach from the target, remove the device, then remove its storage. A
// failure in either of the first two steps stops the rest.
HRESULT CLumivaneServer::Remove(CParameters& bag) {
  LogEnterLeave trace("CLumivaneServer::Remove");
  LogManager& log = LogManager::Instance();
  ClearObjectError();
  Refresh();
  const std::string deviceId = bag.GetParamValue("deviceID");
  const SharedPtr<Device> device = LookupDeviceByID(deviceId);
  if (!device.Get()) return ReportServerError(LUMIVANE_ERR_ERROR, "Device does not exist");
  // The storage record is picked up before anything is removed, and the shared pointer keeps it
  // usable until the last step. It stays empty when the device names no storage or the cache does
  // not hold it; the storage step is then skipped.
  SharedPtr<Device> storage;
  if (const std::string storageName = device->GetParam("storage"); !storageName.empty()) {
    const auto found = deviceCache_.find(storageName);
    if (found != deviceCache_.end()) storage = found->second;
  }
  const std::string ownId = device->GetParam("DeviceId");
  CLVResponse reply(Profile::kAutomation);
  // Only a device mapped to a target needs this step. If the detach fails, the removal is never
  // sent.
  if (!device->GetTargetName().empty()) {
    com::Ptr<com::Instance<CParameters>> detach;
    if (const HRESULT hr = CParameters::Make(&detach); FAILED(hr)) return hr;
    detach->SetCommandName("removeDeviceFromTarget");
    detach->AppendParam("TargetID", device->GetParam("TargetId"));
    detach->AppendParam("Device", device->GetName());
    if (const HRESULT hr = ExecuteCommand(*detach.get(), reply); FAILED(hr)) {
      log.LogInfo("Failed to detach device(%s)", ownId.c_str());
      return hr;
    }
    log.LogInfo("Device (%s) detached", ownId.c_str());
  }
  // The same reply object serves up to three commands, so the previous answer is dropped before
  // each reuse.
  reply.Reset();
  // The caller's own bag is sent unchanged, so any options it holds besides deviceID reach the
  // server.
  HRESULT result = ExecuteCommand(bag, reply);
  if (FAILED(result)) {
    log.LogInfo("Failed to removed %s", deviceId.c_str());
    return result;
  }
  log.LogInfo("Device %s removed successfully", deviceId.c_str());
  // The entry is dropped by hand because no refresh follows; the local pointer keeps the record
  // alive past the erase.
  deviceCache_.erase(device->GetName());
  if (storage.Get()) {
    const std::string storageId = storage->GetParam("DeviceId");
    com::Ptr<com::Instance<CParameters>> removal;
    if (const HRESULT hr = CParameters::Make(&removal); FAILED(hr)) return hr;
    removal->SetCommandName("remove");
    removal->AppendParam("deviceID", storageId);
    // These options are fixed for the storage and do not depend on what the caller's bag asked for
    // the device.
    removal->AppendParam("force", "yes");
    removal->AppendParam("deleteStoredData", "yes");
    removal->AppendParam("deleteServiceData", "yes");
    reply.Reset();
    result = ExecuteCommand(*removal.get(), reply);
    if (SUCCEEDED(result)) {
      log.LogInfo("Storage (%s) removed successfully", storageId.c_str());
    } else {
      log.LogInfo("Failed to removed storage (%s)", storageId.c_str());
    }
  }
  // When there was storage to remove, this is the result of that last command: a failure here
  // means that the device is already gone while the removal of its storage failed.
  return result;
}

}  // namespace lumivanex
