#include "platform/iscsi/initiator_service/records.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace initiator::service {

bool IsIscsiName(const char* name) {
  if (name == nullptr) return false;
  const size_t length = strnlen(name, kNameSize);
  if (length == 0 || length >= kNameSize) return false;
  if (strncasecmp(name, "iqn.", 4) != 0 && strncasecmp(name, "eui.", 4) != 0 && strncasecmp(name, "naa.", 4) != 0) {
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c <= ' ' || c >= 0x7F) return false;
  }
  return true;
}

std::optional<Portal> PortalOf(const TargetPortal* portal) {
  if (portal == nullptr) return std::nullopt;
  const size_t address = strnlen(portal->Address, kAddressSize);
  const size_t symbolic = strnlen(portal->SymbolicName, kAddressSize);
  if (address == 0 || address == kAddressSize || symbolic == kAddressSize) return std::nullopt;
  return Portal{std::string(portal->Address, address), portal->Socket ? portal->Socket : uint16_t(3260),
                std::string(portal->SymbolicName, symbolic)};
}

TargetPortal RecordOf(const Portal& portal) {
  TargetPortal record{};
  CopyText(record.Address, portal.address);
  CopyText(record.SymbolicName, portal.symbolic_name);
  record.Socket = portal.port;
  return record;
}

uint32_t ApplyLoginOptions(const LoginOptions* options, LoginRecipe* recipe) {
  if (options == nullptr) return os::kErrorSuccess;
  const uint32_t specified = options->InformationSpecified;
  auto given = [&](uint32_t bit) { return (specified & bit) != 0; };
  if ((given(kSpecifiedHeaderDigest) && options->HeaderDigest != kDigestNone) ||
      (given(kSpecifiedDataDigest) && options->DataDigest != kDigestNone)) {
    return os::kErrorNotSupported;
  }
  recipe->information_specified = specified;
  recipe->login_flags = options->LoginFlags;
  if (given(kSpecifiedMaximumConnections)) recipe->maximum_connections = options->MaximumConnections;
  if (given(kSpecifiedDefaultTime2Wait)) recipe->time2wait = options->DefaultTime2Wait;
  if (given(kSpecifiedDefaultTime2Retain)) recipe->time2retain = options->DefaultTime2Retain;
  recipe->auth_type = given(kSpecifiedAuthType) ? options->AuthType : kAuthNone;
  if (recipe->auth_type > kAuthMutualChap) return os::kErrorInvalidParameter;
  if (recipe->auth_type != kAuthNone) {
    const bool has_name = given(kSpecifiedUsername) && options->Username != nullptr && options->UsernameLength > 0;
    const bool has_secret = given(kSpecifiedPassword) && options->Password != nullptr && options->PasswordLength > 0;
    if (!has_name || !has_secret) return os::kErrorInvalidParameter;
    recipe->username.assign(options->Username, options->UsernameLength);
    recipe->password.assign(options->Password, options->PasswordLength);
  }
  if (given(kSpecifiedInitiatorName)) {
    if (!IsIscsiName(options->InitiatorName)) return os::kErrorInvalidName;
    recipe->initiator_name = options->InitiatorName;
  }
  if (given(kSpecifiedMutualChapSecret)) {
    if (options->MutualChapSecret == nullptr || options->MutualChapSecretLength == 0) {
      return os::kErrorInvalidParameter;
    }
    recipe->mutual_secret = std::string(options->MutualChapSecret, options->MutualChapSecretLength);
  }
  if (given(kSpecifiedMutualChapName) && options->MutualChapName != nullptr) {
    recipe->mutual_name = options->MutualChapName;
  }
  return os::kErrorSuccess;
}

void CopyText(char* field, size_t size, const std::string& text) {
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, size - length);
}

PersistentLoginInfo RecordOf(const LoginRecipe& login) {
  PersistentLoginInfo record{};
  CopyText(record.TargetName, login.target_name);
  record.IsInformationalSession = login.informational ? 1 : 0;
  CopyText(record.InitiatorInstance, login.initiator_instance);
  record.InitiatorPortNumber = login.initiator_port;
  if (login.portal) record.Portal = RecordOf(*login.portal);
  record.InformationSpecified = login.information_specified;
  record.LoginFlags = login.login_flags;
  record.AuthType = login.auth_type;
  record.MaximumConnections = login.maximum_connections;
  record.DefaultTime2Wait = login.time2wait;
  record.DefaultTime2Retain = login.time2retain;
  CopyText(record.Username, login.username);
  CopyText(record.InitiatorName, login.initiator_name);
  return record;
}

SendTargetPortalInfo RecordOf(const SendTargetPortal& portal) {
  SendTargetPortalInfo record{};
  CopyText(record.InitiatorInstance, portal.initiator_instance);
  record.InitiatorPortNumber = portal.initiator_port;
  record.Portal = RecordOf(portal.portal);
  record.SecurityFlags = portal.security_flags;
  record.AuthType = portal.auth_type;
  CopyText(record.Username, portal.username);
  return record;
}

}  // namespace initiator::service
