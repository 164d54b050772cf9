#include "console/plugins/loader/process_manager.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "control_client/response.h"

namespace {

// Whether a reply's body names a password or a secret anywhere (an element, a setting's name).
bool CarriesSecret(const CLVResponse& reply) {
  std::string body = reply.GetXmlText();
  body.append(reply.GetRawBody());
  std::transform(body.begin(), body.end(), body.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return body.find("secret") != std::string::npos || body.find("password") != std::string::npos;
}

}  // namespace

void ProcessManager::SetLastResponse(const CLVResponse* reply) {
  if (reply == nullptr) return;
  if (!CarriesSecret(*reply)) {
    lastReply_.Reset(new CLVResponse(*reply));
    return;
  }
  std::string status = std::to_string(reply->GetCode());
  status.append(" ").append(reply->GetDescription());
  lastReply_.Reset(new CLVResponse(Profile::kConsole, status));
}

ProcessManager& GetProcessManager() {
  static ProcessManager manager;
  return manager;
}
