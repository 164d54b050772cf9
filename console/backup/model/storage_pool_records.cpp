#include "console/backup/model/storage_pool_records.h"

#include "platform/os/text.h"

namespace {

// Writes one text field; false, with `refusal` naming the field, when it cannot hold the text.
bool WriteField(_ROOTINFO& record, std::size_t offset, std::size_t span, std::string_view text,
                const char* field, std::string* refusal) {
  if (os::IsWellFormedUtf8(text) && backup_wire::WriteText(record.bytes, offset, span, text)) return true;
  if (refusal != nullptr) {
    *refusal = std::string("The storage pool's ") + field +
               (os::IsWellFormedUtf8(text) ? " is longer than " + std::to_string(span - 1) + " bytes."
                                           : " is not a valid UTF-8 text.");
  }
  return false;
}

}  // namespace

bool _ROOTINFO::SetForCreation(std::string_view name, std::string_view path,
                               std::string_view description, uint32_t keepCount,
                               std::string* refusal) {
  _ROOTINFO built;
  if (!WriteField(built, kNameOffset, kNameSpan, name, "name", refusal) ||
      !WriteField(built, kPathOffset, kPathSpan, path, "location", refusal) ||
      !WriteField(built, kDescriptionOffset, kDescriptionSpan, description, "description", refusal)) {
    return false;
  }
  backup_wire::WriteU32(built.bytes, kPolicyOffset + StoragePoolPolicy::kKeepCountOffset,
                        keepCount);
  backup_wire::WriteU32(built.bytes, kPolicyOffset + StoragePoolPolicy::kKindOffset,
                        kCreatePolicyKind);
  bytes = built.bytes;
  return true;
}

std::optional<uint32_t> _ROOTINFO::ParseKeepCount(std::string_view text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}
