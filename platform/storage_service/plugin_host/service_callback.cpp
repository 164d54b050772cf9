// The service callback: every request code a device plug-in may send, answered from the host's
// devices or, for targets, sessions and access lists, through the ServiceHooks.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/storage_interface.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/handed_interface.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/plugin_module.h"
#include "platform/storage_service/plugin_host/service_hooks.h"
#include "platform/storage_service/plugin_host/service_log.h"
#include "platform/storage_service/plugin_host/session_records.h"

namespace storage_service {
namespace {

// A record of type T read from the input, which must hold at least `need` bytes.
template <typename T>
bool ReadInput(const void* input, uint32_t input_length, T* out, uint32_t need = sizeof(T)) {
  if (input == nullptr || input_length < need) return false;
  std::memset(static_cast<void*>(out), 0, sizeof(T));
  std::memcpy(static_cast<void*>(out), input, std::min<uint32_t>(input_length, sizeof(T)));
  return true;
}

template <typename T>
uint32_t WriteOutput(const T& value, void* output, uint32_t output_length,
                     uint32_t* returned_length) {
  if (returned_length != nullptr) *returned_length = sizeof(T);
  if (output == nullptr || output_length < sizeof(T)) return ssc::kCallbackOutputTooSmall;
  std::memcpy(output, &value, sizeof(T));
  return 0;
}

uint32_t WriteBytes(const std::string& bytes, void* output, uint32_t output_length,
                    uint32_t* returned_length) {
  if (returned_length != nullptr) *returned_length = uint32_t(bytes.size());
  if (output == nullptr || output_length < bytes.size()) return ssc::kCallbackOutputTooSmall;
  std::memcpy(output, bytes.data(), bytes.size());
  return 0;
}

void CopyText(char* field, size_t size, const std::string& text) {
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Names joined by "|" in the access-record requests.
std::vector<std::string> SplitNames(const char* joined) {
  std::vector<std::string> names;
  if (joined == nullptr) return names;
  std::string_view rest(joined);
  while (!rest.empty()) {
    const size_t bar = rest.find('|');
    const std::string_view name = rest.substr(0, bar);
    if (!name.empty()) names.emplace_back(name);
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return names;
}

std::vector<std::string> NamesOfList(const ssc::NameListLinks* head) {
  std::vector<std::string> names;
  if (head == nullptr) return names;
  for (const ssc::NameListLinks* link = head->Next; link != nullptr && link != head;
       link = link->Next) {
    const auto* item = reinterpret_cast<const ssc::NameListItem*>(link);
    if (item->Text != nullptr && item->Length > 0) names.emplace_back(item->Text, size_t(item->Length));
  }
  return names;
}

std::string InterfaceList(ServiceHooks& hooks) {
  std::string bytes = hooks.HostName();
  bytes.push_back('\0');
  for (const NetworkInterface& nic : hooks.Interfaces()) {
    ssc::InterfaceRecordV3 record{};
    std::memcpy(record.Address, nic.address, 4);
    record.Flag = nic.from_dhcp ? 1 : 0;
    record.Mtu = nic.mtu;
    std::memcpy(record.Dns, nic.dns, 4);
    std::memcpy(record.Dhcp, nic.dhcp, 4);
    std::memcpy(record.Gateway, nic.gateway, 4);
    std::memcpy(record.NetMask, nic.net_mask, 4);
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", nic.address[0], nic.address[1],
                  nic.address[2], nic.address[3]);
    record.Port = hooks.IscsiPortFor(dotted).value_or(0);
    record.Speed = nic.speed;
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return bytes;
}

std::string ControlInterfaceList(ServiceHooks& hooks) {
  std::string bytes = hooks.HostName();
  bytes.push_back('\0');
  const uint32_t port = hooks.ControlPort();
  bytes.append(reinterpret_cast<const char*>(&port), sizeof port);
  for (const NetworkInterface& nic : hooks.Interfaces()) {
    bytes.append(reinterpret_cast<const char*>(nic.address), 4);
  }
  return bytes;
}

}  // namespace

uint32_t DeviceHost::Callback(void* context, uint32_t code, const void* input,
                              uint32_t input_length, void* output, uint32_t output_length,
                              uint32_t* returned_length) {
  if (context == nullptr) return ssc::kCallbackInvalidParameter;
  return static_cast<DeviceHost*>(context)->Answer(code, input, input_length, output,
                                                   output_length, returned_length);
}

bool DeviceHost::IsScheduled(const void* handle) const {
  std::lock_guard hold(scheduled_lock_);
  return scheduled_.count(handle) != 0;
}

uint32_t DeviceHost::Schedule(const void* input, uint32_t input_length) {
  ssc::SchedulerRequest request{};
  if (!ReadInput(input, input_length, &request) || request.Device == nullptr) {
    return ssc::kCallbackInvalidParameter;
  }
  // The record is packed as the plug-ins lay it out: its handle is read out, never bound to
  // (a reference to a misaligned member is undefined).
  const void* const device = request.Device;
  std::lock_guard hold(scheduled_lock_);
  switch (request.Action) {
    case ssc::kSchedulerRegister:
    case ssc::kSchedulerRefresh:
      scheduled_.insert(device);
      return 0;
    case ssc::kSchedulerUnregister:
      return scheduled_.erase(device) == 1 ? 0 : ssc::kCallbackNotFound;
    default:
      return ssc::kCallbackInvalidParameter;
  }
}

uint32_t DeviceHost::Answer(uint32_t code, const void* input, uint32_t input_length,
                            void* output, uint32_t output_length, uint32_t* returned_length) {
  switch (code) {
    case ssc::LV_CALLBACK_CLOSE_EXTERNAL_SESSIONS: {
      ssc::CloseExternalSessionsRequest request;
      if (!ReadInput(input, input_length, &request)) return ssc::kCallbackInvalidParameter;
      request.TargetName[sizeof request.TargetName - 1] = '\0';
      return hooks_.CloseTargetSessions(request.TargetName, NamesOfList(request.PartnerNames));
    }
    case ssc::LV_CALLBACK_REPORT_EVENT: {
      ssc::EventReport report;
      if (!ReadInput(input, input_length, &report)) return ssc::kCallbackInvalidParameter;
      std::string texts;
      for (uint32_t i = 0; report.Parameters != nullptr && i < report.ParameterCount; ++i) {
        texts += i == 0 ? " '" : ", '";
        texts += report.Parameters[i] != nullptr ? report.Parameters[i] : "";
        texts += "'";
      }
      log_.Write(ssc::kLogAlways, "event %u (type %u)%s", report.EventCode, report.EventType,
                 texts.c_str());
      return 0;
    }
    case ssc::LV_CALLBACK_SYNCHRONIZE:
      return RunSynchronized(input, input_length);
    case ssc::LV_CALLBACK_GET_STORAGE_INTERFACE:
      return HandOutInterface(input, input_length, output, output_length, returned_length);
    case ssc::LV_CALLBACK_RELEASE_STORAGE_INTERFACE:
      return TakeBackInterface(input, input_length);
    case ssc::LV_SESSIONS_TASK_ABORT_WITH_EXCEPTION: {
      ssc::SessionsTaskAbortRequest request;
      if (!ReadInput(input, input_length, &request)) return ssc::kCallbackInvalidParameter;
      std::vector<std::string> excepted;
      for (const char* const* name = request.ExceptedInitiators; name != nullptr && *name; ++name) {
        excepted.emplace_back(*name);
      }
      return hooks_.AbortTasks(request.TargetName != nullptr ? request.TargetName : "",
                               request.LunAddress, excepted, request.LunNumber);
    }
    case ssc::LV_CALLBACK_GET_IP_INTERFACES:
      return WriteBytes(InterfaceList(hooks_), output, output_length, returned_length);
    case ssc::LV_CALLBACK_GET_CONTROL_INTERFACES:
      return WriteBytes(ControlInterfaceList(hooks_), output, output_length, returned_length);
    case ssc::LV_GET_CHAP_AUTH_FOR_TARGET: {
      ssc::ChapAuthForTargetRequest request;
      if (!ReadInput(input, input_length, &request)) return ssc::kCallbackInvalidParameter;
      request.TargetName[sizeof request.TargetName - 1] = '\0';
      const auto chap = hooks_.ChapForTarget(request.TargetName);
      if (!chap) return ssc::kCallbackNotFound;
      ssc::ChapAuthForTargetReply reply{};
      reply.Size = sizeof reply;
      CopyText(reply.ChapName, sizeof reply.ChapName, chap->name);
      CopyText(reply.ChapSecret, sizeof reply.ChapSecret, chap->secret);
      CopyText(reply.MutualChapName, sizeof reply.MutualChapName, chap->mutual_name);
      CopyText(reply.MutualChapSecret, sizeof reply.MutualChapSecret, chap->mutual_secret);
      const uint32_t result = WriteOutput(reply, output, output_length, returned_length);
      std::memset(&reply, 0, sizeof reply);  // secrets do not linger on the stack
      return result;
    }
    case ssc::LV_GET_PORT_FOR_INTERFACE: {
      ssc::PortForInterfaceRequest request;
      if (!ReadInput(input, input_length, &request)) return ssc::kCallbackInvalidParameter;
      request.Address[sizeof request.Address - 1] = '\0';
      const auto port = hooks_.IscsiPortFor(request.Address);
      if (!port) return ssc::kCallbackNotFound;
      return WriteOutput(ssc::PortForInterfaceReply{sizeof(ssc::PortForInterfaceReply), *port, 0},
                         output, output_length, returned_length);
    }
    case ssc::LV_GET_ONE_TIME_LOGIN_PASSWORD: {
      std::string login, password;
      const uint32_t result = hooks_.CreateOneTimeLogin(&login, &password);
      if (result != 0) return result;
      ssc::OneTimeLoginReply reply{};
      reply.Size = sizeof reply;
      CopyText(reply.Login, sizeof reply.Login, login);
      CopyText(reply.Password, sizeof reply.Password, password);
      // Neither the copies nor the reply keep the credentials once handed out.
      std::fill(password.begin(), password.end(), '\0');
      std::fill(login.begin(), login.end(), '\0');
      const uint32_t written = WriteOutput(reply, output, output_length, returned_length);
      std::memset(&reply, 0, sizeof reply);
      return written;
    }
    case ssc::LV_REMOVE_TARGET_WITH_DEVICES: {
      ssc::RemoveTargetRequest request;
      if (!ReadInput(input, input_length, &request) || request.TargetName == nullptr) {
        return ssc::kCallbackInvalidParameter;
      }
      return hooks_.RemoveTarget(request.TargetName, request.DeleteTarget, request.DeleteDevices,
                                 request.DeleteStoredData, request.DeleteServiceData);
    }
    case ssc::LV_GET_DEVICE_FILES: {
      std::string files;
      for (const auto& device : Devices()) {
        for (const auto& [key, value] : device->creation_pairs()) {
          if (!value.empty() && (ssc::EqualsNoCase(key, "file") || ssc::EqualsNoCase(key, "header") ||
                                 ssc::EqualsNoCase(key, "StoragePath"))) {
            files.append(value).push_back('\0');
          }
        }
      }
      return WriteBytes(files, output, output_length, returned_length);
    }
    case ssc::LV_EXPOSE_SNAPSHOT: {
      ssc::ExposeSnapshotRequest request;
      if (!ReadInput(input, input_length, &request)) return ssc::kCallbackInvalidParameter;
      request.DeviceType[sizeof request.DeviceType - 1] = '\0';
      request.DeviceName[sizeof request.DeviceName - 1] = '\0';
      request.StoragePath[sizeof request.StoragePath - 1] = '\0';
      request.TargetName[sizeof request.TargetName - 1] = '\0';
      if (request.DeviceType[0] == '\0' || request.DeviceName[0] == '\0' ||
          request.StoragePath[0] == '\0' || request.TargetName[0] == '\0') {
        return ssc::kCallbackInvalidParameter;
      }
      return hooks_.ExposeSnapshot(request.DeviceType, request.DeviceName, request.StoragePath,
                                   request.SnapshotId, request.TargetName);
    }
    case ssc::LV_HIDE_SNAPSHOT: {
      ssc::HideSnapshotRequest request;
      if (!ReadInput(input, input_length, &request)) return ssc::kCallbackInvalidParameter;
      request.DeviceName[sizeof request.DeviceName - 1] = '\0';
      request.StoragePath[sizeof request.StoragePath - 1] = '\0';
      if (request.DeviceName[0] == '\0' || request.StoragePath[0] == '\0') {
        return ssc::kCallbackInvalidParameter;
      }
      return hooks_.HideSnapshot(request.DeviceName, request.StoragePath, request.SnapshotId);
    }
    case ssc::LV_SET_PARTNER_LINK_LOGINS:
      return SetPartnerLinkLogins(input, input_length);
    case ssc::LV_GET_SERVER_STATE: {
      // The caller sets the second word (the size); only the state is written.
      if (output == nullptr || output_length < sizeof(uint32_t)) return ssc::kCallbackOutputTooSmall;
      const uint32_t state = state_.load();
      std::memcpy(output, &state, sizeof state);
      if (returned_length != nullptr) *returned_length = sizeof(ssc::ServerStateReply);
      return 0;
    }
    case ssc::LV_GET_SERVER_SETUP_OPTIONS:
      return WriteOutput(ssc::ServerSetupOptionsReply{sizeof(ssc::ServerSetupOptionsReply), 0, 0,
                                                      scsi_command_send_timeout_s_.load()},
                         output, output_length, returned_length);
    case ssc::LV_GET_DEVICE_LUN_OBJ_BY_VPD_ID:
      return OpenLunObject(input, input_length, output, output_length, returned_length);
    case ssc::LV_DEVICE_LUN_EXEC_SCSI_CMD:
      return ExecOnLunObject(input, input_length, output, output_length, returned_length);
    case ssc::LV_DEVICE_LUN_CLOSE_CMD:
      return CloseLunObject(input, input_length);
    case ssc::LV_GET_COPY_MANAGER: {
      if (copy_manager_ == nullptr) return os::kErrorNotEnoughMemory;
      return WriteOutput(copy_manager_, output, output_length, returned_length);
    }
    case ssc::LV_CALLBACK_SCHEDULER:
      return Schedule(input, input_length);
    case ssc::LV_WU_SERV_CONTROL:
      return ssc::kCallbackNotSupported;  // this system has no update service to switch
    case ssc::LV_CALLBACK_GET_CORE_DEVICE_INFO: {
      void* handle = nullptr;
      if (!ReadInput(input, input_length, &handle)) return ssc::kCallbackInvalidParameter;
      const auto device = FindDeviceByHandle(handle);
      if (!device) return ssc::kCallbackNotFound;
      ssc::CoreDeviceInfoReply reply{};
      const std::string target = hooks_.TargetOfDevice(device->name());
      reply.bIsActive = device->open() ? 1 : 0;
      reply.bIsAttached = target.empty() ? 0 : 1;
      CopyText(reply.szTargetName, sizeof reply.szTargetName, target);
      return WriteOutput(reply, output, output_length, returned_length);
    }
    case ssc::LV_ADD_UPDATE_IQN_ACL_RECORD: {
      ssc::AddIqnAclRequest request;
      if (!ReadInput(input, input_length, &request) || request.RecordName == nullptr ||
          request.TargetName == nullptr) {
        return ssc::kCallbackInvalidParameter;
      }
      std::vector<std::string> names = SplitNames(request.FirstPartnerNames);
      for (std::string& name : SplitNames(request.SecondPartnerNames)) names.push_back(std::move(name));
      return hooks_.AllowInitiators(request.RecordName, request.TargetName, names);
    }
    case ssc::LV_REMOVE_IQN_FROM_ACL_RECORD: {
      ssc::RemoveIqnAclRequest request;
      if (!ReadInput(input, input_length, &request) || request.RecordName == nullptr ||
          request.TargetName == nullptr) {
        return ssc::kCallbackInvalidParameter;
      }
      return hooks_.DisallowInitiators(request.RecordName, request.TargetName,
                                       SplitNames(request.PartnerNames));
    }
    default:
      log_.Write(ssc::kLogAlways, "a plug-in asked for callback code %u, which the service lacks",
                 code);
      return ssc::kCallbackUnknownCode;
  }
}

uint32_t DeviceHost::SetPartnerLinkLogins(const void* input, uint32_t input_length) {
  ssc::PartnerLinkLoginsRequest request;
  if (!ReadInput(input, input_length, &request)) return ssc::kCallbackInvalidParameter;
  // Neither the request's copy nor the texts made of it keep the secrets once handed on.
  struct Wipe {
    ssc::PartnerLinkLoginsRequest* request;
    PartnerLinkLogins* logins;
    ~Wipe() {
      explicit_bzero(request, sizeof *request);
      for (auto& partner : logins->partners) {
        explicit_bzero(partner.chap_secret.data(), partner.chap_secret.size());
        explicit_bzero(partner.target_chap_secret.data(), partner.target_chap_secret.size());
      }
    }
  };
  PartnerLinkLogins logins;
  const Wipe wipe{&request, &logins};
  const auto text = [](const char (&field)[260]) -> std::optional<std::string> {
    const size_t length = strnlen(field, sizeof field);
    if (length == sizeof field) return std::nullopt;  // not terminated
    return std::string(field, length);
  };
  const auto target = text(request.TargetName);
  const auto device = text(request.DeviceKey);
  if (!target || target->empty() || !device || device->empty() ||
      request.Count > ssc::kMaxPartnerLinkLogins || (request.Count != 0 && request.Logins == nullptr)) {
    return ssc::kCallbackInvalidParameter;
  }
  logins.target_name = *target;
  logins.device = *device;
  if (request.Count != 0) {
    const auto name = text(request.TargetChapName);
    if (!name || name->empty()) return ssc::kCallbackInvalidParameter;
    logins.target_chap_name = *name;
  }
  for (uint32_t i = 0; i < request.Count; ++i) {
    const auto name = text(request.Logins[i].ChapName);
    const auto secret = text(request.Logins[i].ChapSecret);
    const auto target_secret = text(request.Logins[i].TargetChapSecret);
    if (!name || !secret || !target_secret || name->empty() || secret->empty() || target_secret->empty()) {
      return ssc::kCallbackInvalidParameter;
    }
    logins.partners.push_back({*name, *secret, *target_secret});
  }
  return hooks_.SetPartnerLinkLogins(logins);
}

uint32_t DeviceHost::RunSynchronized(const void* input, uint32_t input_length) {
  ssc::SynchronizeRequest request;
  if (!ReadInput(input, input_length, &request) || request.Routine == nullptr) {
    return ssc::kCallbackInvalidParameter;
  }
  if (state_.load() == ssc::kServerStopping) return ssc::kCallbackStopping;
  std::lock_guard<std::mutex> hold(synchronized_lock_);
  // Ended threads are dropped, the running ones kept until they end.
  synchronized_.erase(std::remove_if(synchronized_.begin(), synchronized_.end(),
                                     [](const auto& t) { return !t->IsRunning(); }),
                      synchronized_.end());
  auto thread = std::make_unique<os::Thread>();
  const auto routine = request.Routine;
  void* const routine_context = request.Context;
  const os::ErrorCode started =
      thread->Start([routine, routine_context] { return routine(routine_context); },
                    {"synchronized", 0});
  if (started != os::kErrorSuccess) return ssc::kCallbackBusy;
  synchronized_.push_back(std::move(thread));
  return 0;
}

uint32_t DeviceHost::HandOutInterface(const void* input, uint32_t input_length, void* output,
                                      uint32_t output_length, uint32_t* returned_length) {
  if (input == nullptr || input_length == 0) return ssc::kCallbackInvalidParameter;
  const std::string name(static_cast<const char*>(input), input_length);
  const auto device = FindDevice(name);
  if (!device) {
    log_.Write(ssc::kLogAlways, "a plug-in asked for the interface of device '%s', which is not open",
               name.c_str());
    return ssc::kCallbackNotFound;
  }
  if (returned_length != nullptr) *returned_length = sizeof(void*);
  if (output == nullptr || output_length < sizeof(void*)) return ssc::kCallbackOutputTooSmall;

  auto handed = std::make_unique<HandedOut>();
  handed->device = device;
  handed->session = SessionRecord::Internal(next_internal_session_.fetch_add(1));
  const PluginEntryPoints& e = device->module().entry();
  ssc::StorageDeviceInterface& r = handed->record;
  r.Size = ssc::kStorageInterfaceSize;
  r.m_hDevice = device->handle();
  r.m_funcSscPort_Create = e.Create;
  r.m_funcSscPort_Close = e.Close;
  r.m_funcSscPort_Dispatch = e.Dispatch;
  r.m_funcSscPort_Prepare = e.Prepare;
  r.m_funcSscPort_CommandCompleted = e.CommandCompleted;
  r.m_funcSscPort_RegisterSession = e.RegisterSession;
  r.m_funcSscPort_UnregisterSession = e.UnregisterSession;
  r.m_funcSscPort_GetDeviceInfo = e.GetDeviceInfo;
  r.m_funcSscPort_ControlRequest = e.ControlRequest;
  r.m_pInternalSession = handed->session->list();
  const ssc::Status registered = e.RegisterSession(device->handle(), handed->session->entry());
  if (registered != ssc::kStatusSuccess) return registered;
  ssc::StorageDeviceInterface* address = &handed->record;
  std::memcpy(output, &address, sizeof address);
  std::lock_guard<std::mutex> hold(interfaces_lock_);
  interfaces_[address] = std::move(handed);
  return 0;
}

uint32_t DeviceHost::TakeBackInterface(const void* input, uint32_t input_length) {
  ssc::StorageDeviceInterface* address = nullptr;
  if (!ReadInput(input, input_length, &address, sizeof address)) return ssc::kCallbackInvalidParameter;
  std::unique_ptr<HandedOut> handed;
  {
    std::lock_guard<std::mutex> hold(interfaces_lock_);
    auto it = interfaces_.find(address);
    if (it == interfaces_.end()) return ssc::kCallbackNotFound;
    handed = std::move(it->second);
    interfaces_.erase(it);
  }
  handed->device->module().entry().UnregisterSession(handed->device->handle(),
                                                     handed->session->entry());
  return 0;
}

uint32_t DeviceHost::OpenLunObject(const void* input, uint32_t input_length, void* output,
                                   uint32_t output_length, uint32_t* returned_length) {
  ssc::LunObjectByVpdIdRequest request;
  if (!ReadInput(input, input_length, &request) || request.Identification == nullptr) {
    return ssc::kCallbackInvalidParameter;
  }
  // The identification part of a CSCD descriptor has the layout of a designation descriptor:
  // code set, association and type, a reserved byte, the length, then the designator.
  const uint8_t* wanted = request.Identification;
  const size_t wanted_length = 4 + size_t(wanted[3]);
  auto matches = [&](const std::vector<uint8_t>& designator) {
    return designator.size() == wanted_length && (designator[0] & 0x0F) == (wanted[0] & 0x0F) &&
           (designator[1] & 0x3F) == (wanted[1] & 0x3F) &&
           std::equal(designator.begin() + 4, designator.end(), wanted + 4);
  };
  for (const auto& device : Devices()) {
    const auto designators = device->Designators();
    if (std::any_of(designators.begin(), designators.end(), matches)) {
      if (returned_length != nullptr) *returned_length = sizeof(void*);
      if (output == nullptr || output_length < sizeof(void*)) return ssc::kCallbackOutputTooSmall;
      const void* handle = device.get();
      std::memcpy(output, &handle, sizeof handle);
      std::lock_guard<std::mutex> hold(luns_lock_);
      lun_objects_[handle] = device;
      return 0;
    }
  }
  return ssc::kCallbackNotFound;
}

uint32_t DeviceHost::ExecOnLunObject(const void* input, uint32_t input_length, void* output,
                                     uint32_t output_length, uint32_t* returned_length) {
  ssc::LunExecRequest request;
  if (!ReadInput(input, input_length, &request) || request.Command == nullptr) {
    return ssc::kCallbackInvalidParameter;
  }
  std::shared_ptr<HostedDevice> device;
  {
    std::lock_guard<std::mutex> hold(luns_lock_);
    auto it = lun_objects_.find(request.LunObject);
    if (it == lun_objects_.end()) return ssc::kCallbackNotFound;
    device = it->second;
  }
  ssc::LUMIVANE_SCSI_COMMAND* command = request.Command;
  const ssc::Status status = device->module().entry().Dispatch(
      device->handle(), command, command->m_CompletionRoutine, command->m_CompletionContext);
  const uint32_t started = status == ssc::kStatusSuccess ? 1 : 0;
  return WriteOutput(started, output, output_length, returned_length);
}

uint32_t DeviceHost::CloseLunObject(const void* input, uint32_t input_length) {
  void* handle = nullptr;
  if (!ReadInput(input, input_length, &handle)) return ssc::kCallbackInvalidParameter;
  std::lock_guard<std::mutex> hold(luns_lock_);
  return lun_objects_.erase(handle) == 1 ? 0 : ssc::kCallbackNotFound;
}

}  // namespace storage_service
