// Between the service's C records and its own values: checks of what callers pass in, and the
// records handed out (never with a secret). Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/iscsi/initiator_service/initiator_api.h"
#include "platform/iscsi/initiator_service/node_state.h"

namespace initiator::service {

// An iSCSI name: 1 to 223 printable bytes without blanks, beginning "iqn.", "eui." or "naa.".
bool IsIscsiName(const char* name);

// The portal of a record; none when the record is missing, its address is empty or does not
// end within its field.
std::optional<Portal> PortalOf(const TargetPortal* portal);
TargetPortal RecordOf(const Portal& portal);

// Fills `recipe` with the CHAP and session options of a login. kErrorSuccess; 87 for
// credentials that are missing or malformed or an unknown authentication type; 123 for an
// initiator name that is no iSCSI name; 50 for digests.
uint32_t ApplyLoginOptions(const LoginOptions* options, LoginRecipe* recipe);

// Copies `text` into a field of `size` bytes, cut to fit and always terminated.
void CopyText(char* field, size_t size, const std::string& text);
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  CopyText(field, N, text);
}

PersistentLoginInfo RecordOf(const LoginRecipe& login);
SendTargetPortalInfo RecordOf(const SendTargetPortal& portal);

}  // namespace initiator::service
