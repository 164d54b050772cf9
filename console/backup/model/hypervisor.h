#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/backup/client/client_entries.h"
#include "console/backup/model/physical_host_info.h"
#include "console/backup/model/sys_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/backup/model/volume_info.h"
#include "foundation/delegates/callback_base_delegate.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/memory/tread_safe_shared_ptr.h"
#include "foundation/sync/recursive_reader_lock.h"

// A Hyper-V server that a backup agent serves: its server-list entry, the agent's client entry,
// the physical host's information and its virtual machines. Filled on the transport's thread
// through its ICallbackNotify side under the writer lock; read from any thread. The host
// information and the machine list are replaced as a whole by each message, and the lists it
// hands out are copies.
class Hypervisor : public ICallbackNotify {
 public:
  Hypervisor(const BackupServerListEntry& server, const BACKUP_SERVER_CLIENT_INFO& agent);
  Hypervisor(const Hypervisor&) = delete;
  Hypervisor& operator=(const Hypervisor&) = delete;
  ~Hypervisor() override = default;

  // OSQ_STATUS_MSG (status 1 completes the command), OSQ_CLIENT_INFO and OSQ_CLIENT_VHOST_INFO;
  // other codes are logged and dropped, and so is a host record too short.
  void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer, uint32_t size,
              const SharedPtr<QuarlenCommand>& command) override;
  // Does nothing.
  void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) override;

  // Fixed at construction: no lock.
  uint32_t GetType() const { return server_.GetServerType(); }
  std::string GetName() const { return server_.GetName(); }
  bool IsName(const std::string& text) const { return GetName() == text; }
  uint32_t GetAgentID() const { return agent_.GetClientID(); }
  bool IsAgentOnline() const { return agent_.IsOnline(); }

  std::string GetHost() const;
  // The host information's server name; empty without host information.
  std::string GetServerName() const;
  // The host information's SysInfo; all zero without host information.
  SysInfo GetSysInfo() const;
  // A new list of the host's volumes; empty pointer without host information.
  SharedPtr<VolumeList> GetVolumes() const;
  // See FormatVolumesText; empty without host information.
  std::string GetVolumesText(std::string_view terminator, std::string_view separator) const;
  // A new list holding the machines in order.
  SharedPtr<VirtualMachineList> GetVirtualMachines() const;

 private:
  void OnMachines(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);

  const BackupServerListEntry server_;
  TreadSafeSharedPtr<PhysicalHostInfo> host_;
  const BACKUP_SERVER_CLIENT_INFO agent_;
  mutable RecursiveReaderLock lock_;
  VirtualMachineList machines_;
};

// One entry per agent of a backup server; an empty pointer for an agent without a Hyper-V server.
using HypervisorList = std::vector<SharedPtr<Hypervisor>>;
