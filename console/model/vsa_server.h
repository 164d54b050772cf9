#pragma once

#include <string>
#include <vector>

#include "console/model/appliance_storage.h"
#include "control_client/logs/logs_info.h"
#include "foundation/memory/shared_ptr.h"

class HostID;

// The model of a virtual storage appliance that a server's connection holds: its disks with
// their volumes, its network interfaces, its log list, and whether the console's login to the
// appliance succeeded. Filled from the appliance's replies by the controller; read by the
// storage and interface pages. Owned by the connection; no lock.
class VSAServer {
 public:
  using Disks = std::vector<SharedPtr<VSAStorageDisk>>;
  using Interfaces = std::vector<SharedPtr<VSANetworkInterface>>;

  // `logsFolder` (ending with '/') is where the appliance's downloaded logs lie.
  explicit VSAServer(const std::string& logsFolder);
  VSAServer(const VSAServer&) = delete;
  VSAServer& operator=(const VSAServer&) = delete;

  // Empties the disks, then appends the valid disk of each "disk" child of the reply's
  // `response`. A reply that does not parse leaves them empty.
  void LoadDisks(const std::string& replyText);
  // Sets every volume "unmounted", then marks the volumes that each "disk" child of the reply
  // names (by its "logicalname") mounted.
  void UpdateMounts(const std::string& replyText);
  // Empties the interfaces, then appends the valid interface of each "interface" child.
  void LoadNetworkInterfaces(const std::string& replyText);
  // The first disk of that logical name (exact comparison); empty when none.
  SharedPtr<VSAStorageDisk> FindDisk(const std::string& logicalName) const;
  const Disks& GetDisks() const { return disks_; }
  const Interfaces& GetInterfaces() const { return interfaces_; }

  // 1 after a successful login to the appliance, 0 otherwise.
  void SetLoggedIn(int loggedIn) { loggedIn_ = loggedIn; }
  int IsLoggedIn() const { return loggedIn_; }

  LVLogsInfo& GetLogs() { return logs_; }
  // Empties the log list and reads a log-list reply into it.
  void LoadLogList(const std::string& replyText);
  // Rebuilds the log list from the appliance's downloaded logs.
  void LoadLocalLogs(const HostID& host) { logs_.LoadFromFolder(host); }

 private:
  Interfaces interfaces_;
  Disks disks_;
  int loggedIn_ = 0;
  LVLogsInfo logs_;
};
