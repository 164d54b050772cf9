#pragma once

#include <string>

#include "console/backup/model/virtual_host_info.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

// One backup server the console holds: its identity and the login it last used. The password is
// never logged or shown by this record. A plain value owned by the backup servers' store; one
// thread at a time.
class BackupServer {
 public:
  explicit BackupServer(HostID server) : server_(std::move(server)) {}

  const HostID& GetHostID() const { return server_; }
  // The virtual machine of that name on any of the server's hypervisors; none while the server
  // has not listed its hypervisors' machines (the console holds no such list yet).
  SharedPtr<VirtualHostInfo> FindVirtualMachine(const std::string&) const { return {}; }
  const std::string& GetLastLoginName() const { return lastLoginName_; }
  const std::string& GetLastLoginPassword() const { return lastLoginPassword_; }
  void SetLastLogin(std::string name, std::string password) {
    lastLoginName_ = std::move(name);
    lastLoginPassword_ = std::move(password);
  }

 private:
  HostID server_;
  std::string lastLoginName_;
  std::string lastLoginPassword_;
};
