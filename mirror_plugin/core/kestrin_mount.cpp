// The Kestrin mount: the server's own initiator logs in, with persistent logins, to the device's
// target on this node and to its targets on the synchronous partners through their heartbeat
// channels, so that local applications see the mirrored disk over every path. The credentials
// serve the login only and are never logged.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/service_ask.h"
#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/mount_tasks.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr uint32_t kErrorPartnerNotSynchronized = 21;

void Copy(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, strnlen(text, size - 1));
}

// Logs in now and makes the login persistent, each only where it is missing: 0 or 31.
uint32_t MountTarget(const ConnParams& connection, const CHAPAuthParams& chap,
                     const char* target) {
  std::string initiator;
  if (CMSInitiatorISCSITransport::GetCurrentInitiatorName(&initiator) != 0) {
    return os::kErrorGenFailure;
  }
  const bool session = CMSInitiatorISCSITransport::IsTargetSessionExist(target, initiator.c_str());
  const bool persistent = CMSInitiatorISCSITransport::IsTargetPersistent(target);
  if (session && persistent) return os::kErrorSuccess;
  return CMSInitiatorISCSITransport::MountPersistentTarget(&connection, &chap, !session,
                                                           !persistent) == 0
             ? os::kErrorSuccess
             : os::kErrorGenFailure;
}

}  // namespace

std::string CHADevice::KestrinMountAddress() {
  // A service that listens on one address (every node of a multi-node machine) serves its
  // targets there and not on the loopback address: of the interfaces the service lists, only
  // those it serves iSCSI on carry a port.
  NodeInterfaces own;
  GetNetInterfacesList(&own);
  const InterfaceRecord* served = nullptr;
  size_t serving = 0;
  for (const InterfaceRecord& entry : own.interfaces) {
    if (entry.port == 0) continue;
    if (entry.address == std::array<uint8_t, 4>{127, 0, 0, 1}) return kLoopback;
    served = &entry;
    ++serving;
  }
  if (serving != 1) return kLoopback;
  const auto& a = served->address;
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  return text;
}

uint32_t CHADevice::KestrinMountLocalTarget() {
  static constexpr char kName[] = "CHADevice::KestrinMountLocalTarget";
  FunctionTracer trace(kName);
  ssc::ChapAuthForTargetRequest request{};
  request.Size = sizeof request;
  Copy(request.TargetName, sizeof request.TargetName, own_target_name_.c_str());
  auto reply = std::make_unique<ssc::ChapAuthForTargetReply>();
  std::memset(reply.get(), 0, sizeof *reply);
  reply->Size = sizeof *reply;
  if (const uint32_t result = AskService(ssc::LV_GET_CHAP_AUTH_FOR_TARGET, request, reply.get())) {
    LogAlways("%s: Callback LV_GET_CHAP_AUTH_FOR_TARGET return error code %d!", kName,
              static_cast<int>(result));
    return os::kErrorGenFailure;
  }
  auto chap = std::make_unique<CHAPAuthParams>();
  std::memset(chap.get(), 0, sizeof *chap);
  if (reply->ChapName[0] != '\0') {
    chap->ChapAuthType = 1;
    Copy(chap->szChapLogin, sizeof chap->szChapLogin, reply->ChapName);
    Copy(chap->szChapPassword, sizeof chap->szChapPassword, reply->ChapSecret);
    if (reply->MutualChapName[0] != '\0') {
      chap->ChapAuthType = 2;
      Copy(chap->szMChapInitiatorName, sizeof chap->szMChapInitiatorName, reply->MutualChapName);
      Copy(chap->szMChapInitiatorSecret, sizeof chap->szMChapInitiatorSecret,
           reply->MutualChapSecret);
    }
  }
  std::memset(reply.get(), 0, sizeof *reply);
  ConnParams connection{};
  Copy(connection.szTargetName, sizeof connection.szTargetName, own_target_name_.c_str());
  const std::string address = KestrinMountAddress();
  Copy(connection.szIPAddress, sizeof connection.szIPAddress, address.c_str());
  Copy(connection.szLocalIPAddress, sizeof connection.szLocalIPAddress, "0.0.0.0");
  ssc::PortForInterfaceRequest port_request{};
  port_request.Size = sizeof port_request;
  Copy(port_request.Address, sizeof port_request.Address, address.c_str());
  ssc::PortForInterfaceReply port{};
  port.Size = sizeof port;
  if (const uint32_t result = AskService(ssc::LV_GET_PORT_FOR_INTERFACE, port_request, &port)) {
    LogAlways("%s: Callback LV_GET_PORT_FOR_INTERFACE return error code %d!", kName,
              static_cast<int>(result));
    std::memset(chap.get(), 0, sizeof *chap);
    return os::kErrorGenFailure;
  }
  connection.usPort = port.Port;
  const uint32_t mounted = MountTarget(connection, *chap, own_target_name_.c_str());
  std::memset(chap.get(), 0, sizeof *chap);
  return mounted;
}

uint32_t CHADevice::KestrinMountPartnerTarget(CHAPartnerNode* partner) {
  static constexpr char kName[] = "CHADevice::KestrinMountPartnerTarget";
  FunctionTracer trace(kName);
  if (partner == nullptr) return os::kErrorGenFailure;
  CHAPartnerISCSIChannelManager* heartbeat =
      partner->GetChannelManngerByType(HA_CHANNEL_TYPE_HEARTBEAT);
  ConnParams connection{};
  auto chap = std::make_unique<CHAPAuthParams>();
  std::memset(chap.get(), 0, sizeof *chap);
  const uint32_t found = heartbeat != nullptr
                             ? heartbeat->GetLastValidChannelParams(&connection, chap.get())
                             : os::kErrorNotFound;
  if (found == os::kErrorNotFound) {
    LogAlways("%s: Valid heartbeat channel to the partner('%s') wasn't found!", kName,
              partner->Name());
    return os::kErrorGenFailure;
  }
  if (found != 0) return os::kErrorGenFailure;
  // The mount is the node's own client login, under the node's initiator name: the channel's
  // name is this plug-in's partner name, whose sessions the partner takes for a partner's and
  // the start-up clean-up logs out. It proves what a client of the partner's target proves, the
  // CHAP settings the header keeps for that target, not the link's own credentials.
  connection.szInitiatorName[0] = '\0';
  *chap = AdministeredChapFor(partner->Name());
  const uint32_t mounted = MountTarget(connection, *chap, partner->Name());
  std::memset(chap.get(), 0, sizeof *chap);
  return mounted;
}

void CHADevice::RemoveKestrinMounts() {
  static constexpr char kName[] = "CHADevice::RemoveKestrinMounts";
  FunctionTracer trace(kName);
  std::vector<std::string> targets{own_target_name_};
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* node : m_PartnerNodes) {
      if (node->GetNodeType() == SYNCH_MIRROR) targets.emplace_back(node->Name());
    }
  }
  for (const std::string& target : targets) {
    if (const uint32_t result = CMSInitiatorISCSITransport::UnmountPersistentTarget(target.c_str())) {
      LogAlways("%s: Unable to remove the mount of the target %s (%u)!", kName, target.c_str(),
                result);
    }
  }
}

uint32_t CHADevice::KestrinMountAll(uint64_t* task_id, uint32_t* detail) {
  static constexpr char kName[] = "CHADevice::KestrinMountAll";
  FunctionTracer trace(kName);
  *detail = 0;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* node : m_PartnerNodes) {
    if (node->GetNodeType() == SYNCH_MIRROR &&
        node->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) {
      LogAlways("%s: Exiting with failure(failed), partner node(%s) is not synchronized!", kName,
                node->Name());
      *detail = kErrorPartnerNotSynchronized;
      return os::kErrorFunctionFailed;
    }
  }
  *task_id = GetUniqueAsyncTaskID();
  std::unique_ptr<CAsyncTaskGlobalKestrinMount> task(new (std::nothrow)
                                                         CAsyncTaskGlobalKestrinMount(*task_id));
  if (task == nullptr) {
    LogAlways("%s: new(std::nothrow)  CAsyncTaskGlobalKestrinMount(..) failed!", kName);
    *detail = os::kErrorInternalError;
    return os::kErrorFunctionFailed;
  }
  if (task->Init(this) != 0 || task->Run() != 0) {
    *detail = os::kErrorInternalError;
    return os::kErrorFunctionFailed;
  }
  CAsyncTaskGlobalKestrinMount* started = task.release();
  const uint32_t status = started->GetStatus();
  *detail = started->GetError();
  AddAsyncTask(started);
  return status;
}

}  // namespace duplane
