#pragma once

#include <string>

namespace os {

// The remote administration of another Windows host (its "ADMIN$" share and its management
// service), which the console's connectivity checks and the backup product's remote install
// use. Nothing here can reach such a host: every test fails with the logon-failure status and
// a text that says so. Any thread.
struct RemoteHostTest {
  static constexpr int kFailed = 1;
  static constexpr int kAccessDenied = 2;
  static constexpr int kLogonFailure = 3;

  bool succeeded = false;
  int status = kFailed;
  std::string text;
};

// Connects to `host` as `domain`\`user` with `password` (never logged).
RemoteHostTest TestRemoteAdministration(const std::string& host, const std::string& user,
                                        const std::string& password, const std::string& domain);

}  // namespace os
