#pragma once

#include <cstdint>
#include <string>

#include "platform/os/error.h"

namespace os {

// The remote administration of another Windows host: its administrative share "\\host\ADMIN$"
// (connect, copy a file into the host's Windows folder through it, cancel) and its management
// service (connect, install a Windows Installer package through the product class). The
// console's connectivity checks and the backup product's remote install use it, and nothing
// else reaches such a host.
//
// The platform's own administration cannot reach any host here: every step answers
// kErrorNotSupported with a text that says so. Tests install a scripted administration of their
// own (ScopedRemoteAdministration). Passwords pass through and are never logged or kept. Any
// thread; an installed administration is used by every thread until it is replaced.
class RemoteAdministration {
 public:
  // The management service's results of one installation, each an HRESULT (negative: failed),
  // in the order the steps run; the steps after a failed one do not run and stay 0.
  struct InstallSteps {
    int32_t getClass = 0;        // the product class object
    int32_t getParameters = 0;   // the install method's input parameters
    int32_t putLocation = 0;     // "PackageLocation"
    int32_t putOptions = 0;      // "Options"
    int32_t putAllUsers = 0;     // "AllUsers" = false
    int32_t execute = 0;         // the method's execution
    int32_t readReturnValue = 0; // reading "ReturnValue"
    uint32_t returnValue = 0;    // the installer's own result (0 installed, e.g. 1603 failed)
  };

  virtual ~RemoteAdministration() = default;

  // Adds the connection to "\\host\ADMIN$" as "domain\user": 0 or a Windows error
  // (kErrorLogonFailure 1326, kErrorAccessDenied 5, kErrorBadNetPath 53, ...).
  virtual ErrorCode AddShareConnection(const std::string& host, const std::string& user,
                                       const std::string& password, const std::string& domain) = 0;
  // Cancels that connection (not forced): 0 or a Windows error.
  virtual ErrorCode CancelShareConnection(const std::string& host) = 0;
  // Copies the local file at `path` to "\\host\ADMIN$\fileName", overwriting: 0 or an error.
  virtual ErrorCode CopyToShare(const std::string& host, const std::string& path,
                                const std::string& fileName) = 0;
  // Connects the management service of `host` (the local one, without credentials, when `local`):
  // an HRESULT.
  virtual int32_t ConnectManagement(const std::string& host, const std::string& user,
                                    const std::string& password, const std::string& domain,
                                    bool local) = 0;
  // Installs the package at `location` with `options` through the connected service.
  virtual InstallSteps InstallProduct(const std::string& location, const std::string& options) = 0;
  // The host's Windows folder as this machine names it (the package's place once copied).
  virtual std::string WindowsFolder() const = 0;
  // The system's text of a Windows error, without line breaks.
  virtual std::string ErrorText(ErrorCode code) const;
};

// The administration in use: an installed one, else the platform's.
RemoteAdministration& CurrentRemoteAdministration();

// Installs `administration` for its lifetime (tests); the one before comes back after it.
class ScopedRemoteAdministration {
 public:
  explicit ScopedRemoteAdministration(RemoteAdministration& administration);
  ~ScopedRemoteAdministration();
  ScopedRemoteAdministration(const ScopedRemoteAdministration&) = delete;
  ScopedRemoteAdministration& operator=(const ScopedRemoteAdministration&) = delete;

 private:
  RemoteAdministration* previous_;
};

// What a connectivity test found.
struct RemoteHostTest {
  static constexpr int kFailed = 1;
  static constexpr int kAccessDenied = 2;
  static constexpr int kLogonFailure = 3;

  bool succeeded = false;
  int status = kFailed;
  std::string text;
};

// Connects the share of `host` as `domain`\`user` with `password` through the current
// administration: a logon failure gives kLogonFailure, access denied kAccessDenied, anything
// else kFailed, each with the error's text.
RemoteHostTest TestRemoteAdministration(const std::string& host, const std::string& user,
                                        const std::string& password, const std::string& domain);

}  // namespace os
