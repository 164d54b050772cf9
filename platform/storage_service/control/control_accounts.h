#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/secret_box.h"

namespace storage_service::control {

// Who may log in on the control ports: the plain login with its password, the CHAP name and
// secret a client proves, and the service's own CHAP name and secret for mutual CHAP (empty
// name: mutual CHAP is refused). The file keeps them under these names; "srvctrl" names them
// from the console's side, the client's pair "CHAPServer..." and the service's "CHAPClient...".
struct ControlCredentials {
  std::string login;
  std::string password;
  std::string chapClientName;
  std::string chapClientSecret;
  std::string chapServerName;
  std::string chapServerSecret;
  // "chap": only CHAP logins are taken; empty or "simple": the plain login too.
  std::string authMode;
  // The control interface's address and port from the next start on; empty: the service's own.
  std::string controlInterface;
  std::string controlPort;
};

// A port number of 1 to 65535 written in decimal digits; none for any other text.
std::optional<std::uint16_t> ParsePort(std::string_view text);

// The control listener's accounts, kept in "control_accounts.conf" in the service's data folder
// as Name=Value lines. The password and the CHAP secrets are sealed under the key file
// "control_secrets.key" beside it (os::SecretBox); values found in clear text (an older or
// hand-written file) are read and written back sealed. Both files are readable by the owner
// only.
//
// On first start the file is made with the login "root", the CHAP client name "root", and the
// initial password (also the CHAP client secret): the one given to Open, else the environment
// variable LUMIVANE_CONTROL_PASSWORD, else a new random password written to the owner-only file
// "control_password" in the data folder for the administrator to read. There is no built-in
// password.
//
// Safe for any thread: readers get a copy, Set replaces the whole set and saves it, Change edits
// and saves it as one step.
class ControlAccounts {
 public:
  static constexpr const char* kFileName = "control_accounts.conf";
  static constexpr const char* kKeyFileName = "control_secrets.key";
  static constexpr const char* kPasswordFileName = "control_password";
  static constexpr const char* kPasswordVariable = "LUMIVANE_CONTROL_PASSWORD";
  static constexpr const char* kDefaultLogin = "root";

  // Where the initial password of a new file came from.
  enum class PasswordSource { kExistingFile, kSetting, kEnvironment, kGeneratedFile };

  // Loads the accounts of `dataFolder`, creating the files on first start. Null with `error`
  // naming the file and the reason when they cannot be read or written.
  static std::unique_ptr<ControlAccounts> Open(const std::string& dataFolder,
                                               const std::optional<std::string>& initialPassword,
                                               std::string* error);

  ControlAccounts(const ControlAccounts&) = delete;
  ControlAccounts& operator=(const ControlAccounts&) = delete;

  ControlCredentials Get() const;
  // Replaces the accounts and writes the file; false with `error` when it cannot be written
  // (the accounts in memory are then unchanged).
  bool Set(const ControlCredentials& credentials, std::string* error);
  // Hands `change` a copy of the accounts and, when it returns true, writes and takes the copy,
  // with no other Set or Change in between, so changes from several connections never undo
  // each other. False when `change` returns false (nothing changes) or when the file cannot be
  // written (`error` says why; the accounts in memory are then unchanged).
  bool Change(const std::function<bool(ControlCredentials&)>& change, std::string* error);
  PasswordSource passwordSource() const { return passwordSource_; }

  // A partner node's one-time login (the mirror plug-in's callback 12): a new random login name
  // and password, each under 32 bytes, that TakeOneTimeLogin accepts once within
  // kOneTimeLoginSeconds and then forgets. Kept in memory only, never logged. False without
  // random bytes.
  static constexpr int kOneTimeLoginSeconds = 60;
  bool GrantOneTimeLogin(std::string* login, std::string* password);
  // Whether `login` and `password` are a granted one-time login not yet used nor expired; it is
  // forgotten either way once matched. Expired grants are dropped.
  bool TakeOneTimeLogin(std::string_view login, std::string_view password);

 private:
  ControlAccounts() = default;
  bool Save(const ControlCredentials& credentials, std::string* error) const;

  std::string path_;
  os::SecretBox box_;
  PasswordSource passwordSource_ = PasswordSource::kExistingFile;
  mutable std::mutex lock_;
  ControlCredentials credentials_;
  struct OneTimeLogin {
    std::string login;
    std::string password;
    std::chrono::steady_clock::time_point expires;
  };
  std::vector<OneTimeLogin> one_time_;  // guarded by lock_
};

}  // namespace storage_service::control
