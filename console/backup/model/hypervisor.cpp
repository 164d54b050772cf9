/*
 * Keeps the latest host record and machine list that an agent reported for one server. Each
 * accepted information message to Notify builds a new PhysicalHostInfo or machine list under the
 * writer lock, replaces the old one and completes the command. The getters of host information
 * work on a copy of the host pointer, so the object they read outlives a replacement.
 */
#include "console/backup/model/hypervisor.h"

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/status_message.h"
#include "console/services/log_manager.h"
#include "foundation/sync/recursive_reader_scopes.h"

Hypervisor::Hypervisor(const BackupServerListEntry& server, const BACKUP_SERVER_CLIENT_INFO& agent)
    : server_(server), agent_(agent) {}

void Hypervisor::Notify(uint32_t code, uint32_t, uint32_t, const void* buffer, uint32_t size,
                        const SharedPtr<QuarlenCommand>& command) {
  GetLogManager().LogInfo(
      "Hypervisor::Notify(id=%u);  actionCode=%s(0x%x), context=%u, buffSize=%u", GetAgentID(),
      GetCommandName(code), code, command.Get() != nullptr ? command->GetContext() : 0u, size);
  const backup_wire::Bytes payload = backup_wire::View(buffer, size);
  WriterScope write(lock_);
  switch (code) {
    case OSQ_STATUS_MSG:
      // Success comes with the two information messages below, which complete the command
      // themselves, so a status message ends it on failure only.
      StatusMessageHandling(payload, command, StatusCompletion::kFailureOnly);
      break;
    case OSQ_CLIENT_INFO:
      // The part before kVolumesOffset must be complete; a shorter record leaves the earlier host
      // information in place and the command open.
      if (payload.size() < PhysicalHostInfo::kVolumesOffset) {
        GetLogManager().LogInfo("Hypervisor::Notify host record dropped: %zu bytes, %zu expected",
                                payload.size(), PhysicalHostInfo::kVolumesOffset);
        break;
      }
      host_.Reset(new PhysicalHostInfo(payload));
      CompleteCommand(command, QuarlenResponse::kResultSuccess);
      break;
    case OSQ_CLIENT_VHOST_INFO:
      OnMachines(payload, command);
      break;
    default:
      break;
  }
}

void Hypervisor::OnConnection(uint32_t, const SharedPtr<QuarlenCommand>&) {}

void Hypervisor::OnMachines(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command) {
  // Rounds down, so a partial record at the end is ignored. An empty payload gives an empty list
  // and still completes the command.
  const std::size_t count = payload.size() / PARAM_OSQ_CLIENT_VHOST_INFO::kSize;
  GetLogManager().LogInfo("Hypervisor=%s received info about %d machines",
                          server_.GetHost().c_str(), static_cast<int>(count));
  VirtualMachineList machines;
  machines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    PARAM_OSQ_CLIENT_VHOST_INFO record;
    record.Assign(payload.subspan(i * PARAM_OSQ_CLIENT_VHOST_INFO::kSize));
    SharedPtr<VirtualHostInfo> machine(new VirtualHostInfo(record));
    machine->SetAgentID(GetAgentID());
    machines.push_back(machine);
  }
  // The new list keeps the order received and also records with equal names, because the machines
  // are not keyed by name here.
  machines_ = std::move(machines);
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

std::string Hypervisor::GetHost() const {
  ReaderScope read(lock_);
  return server_.GetHost();
}

std::string Hypervisor::GetServerName() const {
  ReaderScope read(lock_);
  const SharedPtr<PhysicalHostInfo> host = host_.Copy();
  return host.Get() != nullptr ? host->GetServerName() : std::string();
}

SysInfo Hypervisor::GetSysInfo() const {
  ReaderScope read(lock_);
  const SharedPtr<PhysicalHostInfo> host = host_.Copy();
  return host.Get() != nullptr ? host->GetSysInfo() : SysInfo();
}

SharedPtr<VolumeList> Hypervisor::GetVolumes() const {
  ReaderScope read(lock_);
  const SharedPtr<PhysicalHostInfo> host = host_.Copy();
  return host.Get() != nullptr ? host->GetVolumes() : SharedPtr<VolumeList>();
}

std::string Hypervisor::GetVolumesText(std::string_view terminator,
                                       std::string_view separator) const {
  // GetVolumes has released the lock when it returns, so the text is formatted without holding up
  // Notify.
  const SharedPtr<VolumeList> volumes = GetVolumes();
  return volumes.Get() != nullptr ? FormatVolumesText(*volumes, terminator, separator)
                                  : std::string();
}

SharedPtr<VirtualMachineList> Hypervisor::GetVirtualMachines() const {
  ReaderScope read(lock_);
  // Copies the vector of pointers, not the machines: the caller's list is unaffected by later
  // messages but shares its VirtualHostInfo objects with this one.
  return SharedPtr<VirtualMachineList>(new VirtualMachineList(machines_));
}
