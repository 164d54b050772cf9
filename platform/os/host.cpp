/*
 * Asks the kernel for the host name and the resolver for its canonical form, falling back to the
 * plain name when resolution fails.
 */
#include "platform/os/host.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/os/error.h"

namespace os {

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte is held back and stays zero, so the name is terminated whatever is written.
  if (gethostname(name, sizeof name - 1) != 0) {
    SetThreadErrorFromErrno(errno);
    return "";
  }
  return name;
}

std::string FullyQualifiedHostName() {
  const std::string host = HostName();
  if (host.empty()) return host;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return host;
  std::string canonical = found->ai_canonname != nullptr ? found->ai_canonname : "";
  freeaddrinfo(found);
  // A canonical name of equal or shorter length is ignored.
  return canonical.size() > host.size() ? canonical : host;
}

}  // namespace os
