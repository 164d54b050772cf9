#include "platform/os/remote_host.h"

namespace os {

RemoteHostTest TestRemoteAdministration(const std::string& host, const std::string&,
                                        const std::string&, const std::string&) {
  RemoteHostTest result;
  result.status = RemoteHostTest::kLogonFailure;
  result.text = std::string("remote administration of '").append(host).append(
      "' (the ADMIN$ share, the management service) is not supported on this platform");
  return result;
}

}  // namespace os
