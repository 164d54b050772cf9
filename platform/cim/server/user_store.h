#pragma once

// The users allowed to use the CIM server: the file "cimserver_users" in the server's home
// folder, one line per user, "name:pbkdf2-sha256:iterations:salt:hash" (salt and hash in
// hexadecimal). Passwords are never stored, only salted hashes. The file is read afresh by every
// check, so users added while the server runs count at once; it is replaced atomically and
// readable by its owner only. Safe from any thread.

#include <string>

namespace cimserver {

inline constexpr const char* kUsersFile = "cimserver_users";

class User_Store {
 public:
  explicit User_Store(std::string path) : path_(std::move(path)) {}

  // Adds `name` with `password`, replacing the user's previous password. False with a message
  // (never the password) when the name is not usable or the file cannot be written.
  bool add(const std::string& name, const std::string& password, std::string* error) const;

  // True when `name` exists and `password` is its password.
  bool verify(const std::string& name, const std::string& password) const;

 private:
  std::string path_;
};

}  // namespace cimserver
