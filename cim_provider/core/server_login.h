#pragma once

// The automation library's login to a storage server, which the provider's own connection and
// its connections to a mirrored device's partner nodes share.

#include <optional>
#include <string>

#include "automation/core/LumivaneX.h"
#include "platform/com/ptr.h"

namespace cimple {

// Who logs in where.
struct ServerLogin {
  std::string host;
  long port = 0;
  std::string login;
  std::string password;
  // With CHAP (true) or plainly (false); unset, as the library logs in by itself.
  std::optional<bool> chap;
};

// Makes the server object of `login` on `root` into `*server` and logs in to it. Throws
// com::CallError with the server's reason when it cannot be made or refuses the login; the
// object made stays in `*server` also then.
void LogInToServer(ILumivaneX* root, const ServerLogin& login, com::Ptr<ILumivaneServer>* server);

}  // namespace cimple
