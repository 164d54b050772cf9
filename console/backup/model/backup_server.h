#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"

// One backup server the console holds: its identity and the login it last used. The password is
// never logged or shown by this record. A plain value owned by the backup servers' store; one
// thread at a time.
class BackupServer {
 public:
  explicit BackupServer(HostID server) : server_(std::move(server)) {}

  const HostID& GetHostID() const { return server_; }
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
