/*
 * Loads, changes and saves the control logins, and hands out short-lived one-time logins. Open
 * unseals the accounts file into memory, or makes a first set of accounts when it cannot open one;
 * later edits go through Change, which saves a copy before it takes it over. One table of fields
 * drives both reading and writing, so the two agree on names and on what is sealed. One mutex
 * guards the accounts and the one-time logins, which never reach the file.
 */
#include "platform/storage_service/control/control_accounts.h"


#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/os/crypto.h"
#include "platform/os/file_system.h"
#include "platform/wire/crypto/base64_0b.h"

namespace storage_service::control {
namespace {

struct FieldBinding {
  const char* name;
  std::string ControlCredentials::*member;
  bool secret;
};

// The order here is the order of lines in the file. A field missing from this table would be
// neither loaded nor saved, and one marked secret is sealed by Save and unsealed by Open.
constexpr FieldBinding kFields[] = {
    {"Login", &ControlCredentials::login, false},
    {"Password", &ControlCredentials::password, true},
    {"CHAPClientName", &ControlCredentials::chapClientName, false},
    {"CHAPClientSecret", &ControlCredentials::chapClientSecret, true},
    {"CHAPServerName", &ControlCredentials::chapServerName, false},
    {"CHAPServerSecret", &ControlCredentials::chapServerSecret, true},
    {"AuthMode", &ControlCredentials::authMode, false},
    {"Interface", &ControlCredentials::controlInterface, false},
    {"InterfacePort", &ControlCredentials::controlPort, false},
};

std::string Describe(os::ErrorCode code) {
  return os::ErrorText(code) + " (" + std::to_string(code) + ")";
}

bool WriteOwnerOnly(const std::string& path, const std::string& content, std::string* error) {
  const os::ErrorCode written =
      os::ReplaceFileContent(path, content, os::ReplacementAccess::kOwnerOnly);
  if (written != os::kErrorSuccess) {
    *error = "cannot write '" + path + "': " + Describe(written);
    return false;
  }
  return true;
}

// A new random password of 24 characters from the "0b" alphabet (without its prefix).
std::optional<std::string> GeneratePassword() {
  // 18 bytes are 144 bits, or 24 characters of 6 bits, with nothing left over to pad.
  std::uint8_t bytes[18];
  if (!os::RandomBytes(bytes, sizeof bytes)) return std::nullopt;
  return Base64Encode0b(bytes, sizeof bytes).substr(2);
}

// Overwrites a secret before its memory goes back, in a way the optimiser keeps.
void Wipe(std::string& secret) {
  // The bytes are overwritten before clear(), which sets the size to 0 and would leave the loop
  // nothing to do.
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

}  // namespace

std::optional<std::uint16_t> ParsePort(std::string_view text) {
  // Five digits at most keep the value under 100000, so it cannot overflow. Leading zeros count
  // towards the five: "00080" gives 80, "000080" gives none.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::unique_ptr<ControlAccounts> ControlAccounts::Open(
    const std::string& dataFolder, const std::optional<std::string>& initialPassword,
    std::string* error) {
  std::unique_ptr<ControlAccounts> accounts(new ControlAccounts);
  accounts->path_ = dataFolder + "/" + kFileName;
  const std::string key_path = dataFolder + "/" + kKeyFileName;
  // The key is opened before the accounts are read, because sealed values in the file need it.
  const os::ErrorCode opened = os::SecretBox::Open(key_path, &accounts->box_);
  if (opened != os::kErrorSuccess) {
    *error = "cannot open the key file '" + key_path + "': " + Describe(opened);
    return nullptr;
  }

  std::ifstream in(accounts->path_);
  if (in) {
    bool clear_secret_found = false;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Only the first '=' splits the line, so "Password=a=b" gives the value "a=b". Lines without
      // one are skipped, as are names not in the table; a later line with the same name wins.
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string name = line.substr(0, equals);
      std::string value = line.substr(equals + 1);
      for (const FieldBinding& field : kFields) {
        if (name != field.name) continue;
        if (field.secret && os::SecretBox::IsSealed(value)) {
          const auto clear = accounts->box_.Unseal(value);
          // A secret that does not unseal stops the start, so the service does not run with a
          // sealed text as its password.
          if (!clear) {
            *error = "cannot unseal " + name + " in '" + accounts->path_ +
                     "' with the key file '" + key_path + "'";
            return nullptr;
          }
          value = *clear;
        } else if (field.secret && !value.empty()) {
          clear_secret_found = true;
        }
        accounts->credentials_.*field.member = value;
      }
    }
    // Save needs no lock here, as no other thread has the object yet. Empty secrets do not cause a
    // rewrite, since Save keeps them empty too.
    if (clear_secret_found && !accounts->Save(accounts->credentials_, error)) return nullptr;
    return accounts;
  }

  // First start.
  std::string password;
  // An empty setting or an empty environment variable counts as not given, and the next source is
  // tried.
  if (initialPassword && !initialPassword->empty()) {
    password = *initialPassword;
    accounts->passwordSource_ = PasswordSource::kSetting;
  } else if (const char* variable = std::getenv(kPasswordVariable);
             variable != nullptr && *variable != '\0') {
    password = variable;
    accounts->passwordSource_ = PasswordSource::kEnvironment;
  } else {
    const auto generated = GeneratePassword();
    if (!generated) {
      *error = "cannot generate the initial control password: no random bytes";
      return nullptr;
    }
    password = *generated;
    accounts->passwordSource_ = PasswordSource::kGeneratedFile;
    // The password file is written before the accounts file. If this write fails no accounts are
    // saved, so there are never accounts with a generated password that nobody can read.
    if (!WriteOwnerOnly(dataFolder + "/" + kPasswordFileName, password + "\n", error)) {
      return nullptr;
    }
  }
  ControlCredentials initial;
  initial.login = kDefaultLogin;
  initial.password = password;
  initial.chapClientName = kDefaultLogin;
  initial.chapClientSecret = password;
  if (!accounts->Save(initial, error)) return nullptr;
  accounts->credentials_ = std::move(initial);
  return accounts;
}

ControlCredentials ControlAccounts::Get() const {
  std::lock_guard<std::mutex> hold(lock_);
  return credentials_;
}

bool ControlAccounts::Set(const ControlCredentials& credentials, std::string* error) {
  return Change([&](ControlCredentials& changed) {
    changed = credentials;
    return true;
  }, error);
}

bool ControlAccounts::Change(const std::function<bool(ControlCredentials&)>& change, std::string* error) {
  // The lock is held through the callback and the file write. The mutex is not recursive, so
  // `change` must not call Get, Set or Change on this object.
  std::lock_guard<std::mutex> hold(lock_);
  ControlCredentials changed = credentials_;
  if (!change(changed) || !Save(changed, error)) return false;
  credentials_ = std::move(changed);
  return true;
}

// Takes no lock itself; Change calls it with the lock held. The whole text is built first, so a
// refused value or a failed seal leaves the file untouched.
bool ControlAccounts::Save(const ControlCredentials& credentials, std::string* error) const {
  std::ostringstream out;
  out << "# Control-port accounts of the storage service; secrets are sealed under "
      << kKeyFileName << ".\n";
  for (const FieldBinding& field : kFields) {
    const std::string& value = credentials.*field.member;
    // A line break would split the value on the next load: the login "x\nAuthMode=chap" would come
    // back as two fields.
    if (value.find_first_of("\r\n") != std::string::npos) {
      *error = std::string(field.name) + " holds a line break, which '" + path_ +
               "' cannot keep";
      return false;
    }
    std::string stored = value;
    if (field.secret && !value.empty()) {
      stored = box_.Seal(value);
      if (stored.empty()) {
        *error = std::string("cannot seal ") + field.name + " for '" + path_ + "'";
        return false;
      }
    }
    out << field.name << "=" << stored << "\n";
  }
  return WriteOwnerOnly(path_, out.str(), error);
}

bool ControlAccounts::GrantOneTimeLogin(std::string* login, std::string* password) {
  std::uint8_t name[8];
  const auto secret = GeneratePassword();
  if (!secret || !os::RandomBytes(name, sizeof name)) return false;
  // 8 random bytes give 16 hex digits, so the login has 8 + 16 = 24 characters. The steady clock
  // keeps the time limit independent of changes to the system's time.
  OneTimeLogin grant{"onetime-" + Hex(name, sizeof name), *secret,
                     std::chrono::steady_clock::now() + std::chrono::seconds(kOneTimeLoginSeconds)};
  *login = grant.login;
  *password = grant.password;
  std::lock_guard<std::mutex> hold(lock_);
  one_time_.push_back(std::move(grant));
  return true;
}

bool ControlAccounts::TakeOneTimeLogin(std::string_view login, std::string_view password) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> hold(lock_);
  bool taken = false;
  for (auto it = one_time_.begin(); it != one_time_.end();) {
    // The sizes are compared first because std::equal reads as many characters from the stored
    // password as the given one has. Once one grant is taken, no other can match.
    const bool match = !taken && it->login == login && it->password.size() == password.size() &&
                       std::equal(password.begin(), password.end(), it->password.begin());
    // The loop goes on after a match so that it also drops every expired grant. A grant that
    // matches at or after its expiry is erased but does not count as taken.
    if (match || it->expires <= now) {
      taken = taken || (match && it->expires > now);
      Wipe(it->password);
      it = one_time_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

}  // namespace storage_service::control
