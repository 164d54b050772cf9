/*
 * Checks a request for new partner credentials, packs it into a fixed-size record and hands that
 * to the device. The type is settled before any secret is copied, so an unsupported type leaves
 * nothing to erase. Once copying has begun, each way out wipes the record first.
 */
#include "mirror_plugin/control/change_partner_chap.h"

#include <cstring>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/pointer_text.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

// The text must leave room for its terminator, which is copied with it; a longer text is refused,
// not cut.
bool CopyField(char (&field)[kCredentialLength], const char* text) {
  const size_t length = std::strlen(text);
  if (length >= kCredentialLength) return false;
  std::memcpy(field, text, length + 1);
  return true;
}

// Leaves nothing of the secrets behind in the record's memory.
void Wipe(ChapRecord& record) {
  // Volatile keeps the compiler from dropping writes to a record that is not read again.
  volatile char* bytes = reinterpret_cast<volatile char*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) bytes[i] = 0;
}

}  // namespace

uint32_t ChangePartnerAuthChap(CHADevice* device, const char* partner, const char* type,
                               const char* login, const char* password, const char* mutual_name,
                               const char* mutual_secret) {
  FunctionTracer tracer("ChangePartnerAuthChap");
  // Runs before the null checks, hence the substitutes.
  LogInfo("%s: device 0x" LV_POINTER ", partner '%s', type '%s', login '%s', mutual name '%s'.",
          "ChangePartnerAuthChap", PointerValue(device), partner != nullptr ? partner : "",
          type != nullptr ? type : "", login != nullptr ? login : "",
          mutual_name != nullptr ? mutual_name : "");
  // Empty texts pass; only null pointers are refused.
  if (device == nullptr || partner == nullptr || type == nullptr || login == nullptr ||
      password == nullptr || mutual_name == nullptr || mutual_secret == nullptr ||
      std::strlen(partner) >= kCredentialLength) {
    LogAlways("Invalid parameter passed!");
    return os::kErrorInvalidParameter;
  }
  ChapRecord record;
  if (ssc::EqualsNoCase(type, "None")) {
    record.type = 0;
  } else if (ssc::EqualsNoCase(type, "Chap")) {
    record.type = 1;
  } else if (ssc::EqualsNoCase(type, "MutualChap")) {
    record.type = 2;
  } else {
    LogAlways("Passed unsupported authentication type '%s'!", type);
    return os::kErrorUnsupportedType;
  }
  if (!CopyField(record.login, login) || !CopyField(record.password, password) ||
      !CopyField(record.mutual_name, mutual_name) ||
      !CopyField(record.mutual_secret, mutual_secret)) {
    // Earlier fields may already hold a secret when a later one is too long.
    Wipe(record);
    LogAlways("Invalid parameter passed!");
    return os::kErrorInvalidParameter;
  }
  const uint32_t result = device->SetCHAPAuthParamsForPartner(partner, record);
  // Wiped whether or not the device accepted the change.
  Wipe(record);
  return result;
}

}  // namespace duplane
