// The functions that make identifiers, encode texts and read the console's own settings.
#include <cstdint>
#include <vector>

#include "console/model/configuration_manager.h"
#include "control_client/link_secret.h"
#include "console/services/options/options_connections.h"
#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "foundation/network/name_resolution.h"
#include "foundation/system/guid_text.h"
#include "platform/wire/crypto/base64_0b.h"

namespace expression_functions {

std::string GenerateGuid(const FunctionCall&) { return NewGuidText(); }

std::string GenerateUniqueFileName(const FunctionCall&) { return NewCompactGuidText(); }

std::string GenerateLinkSecret(const FunctionCall&) { return NewLinkSecret(); }

std::string GetLocalIP(const FunctionCall&) { return GetLocalAddress(); }

std::string EncodeBase64(const FunctionCall& call) {
  const std::string text = call.Arg(1);
  return Base64Encode0b(text.data(), text.size());
}

std::string DecodeBase64(const FunctionCall& call) {
  const std::string text = call.Arg(1);
  std::vector<std::uint8_t> bytes(text.size());
  bytes.resize(Base64Decode0b(text, bytes.data(), bytes.size()));
  std::string decoded(bytes.begin(), bytes.end());
  // The bytes are read as a text, which ends at a zero byte.
  return decoded.substr(0, decoded.find('\0'));
}

std::string GetOrbenilSetupPath(const FunctionCall&) {
  const ConfigurationManager& configuration = GetConfigurationManager();
  for (bool x86 : {false, true}) {
    if (configuration.IsOrbenilInstallerExist(x86)) return configuration.GetBackupInstallerPath(x86);
  }
  return {};
}

std::string GetDefaultPassword(const FunctionCall&) {
  return GetConfigurationManager().GetConnectionsOptions().GetDefaultPassword();
}

}  // namespace expression_functions
