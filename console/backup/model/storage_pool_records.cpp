#include "console/backup/model/storage_pool_records.h"

bool _ROOTINFO::SetForCreation(std::string_view name, std::string_view path,
                               std::string_view description, uint32_t keepCount) {
  _ROOTINFO built;
  if (!backup_wire::WriteText(built.bytes, kNameOffset, kNameSpan, name) ||
      !backup_wire::WriteText(built.bytes, kPathOffset, kPathSpan, path) ||
      !backup_wire::WriteText(built.bytes, kDescriptionOffset, kDescriptionSpan, description)) {
    return false;
  }
  backup_wire::WriteU32(built.bytes, kPolicyOffset + StoragePoolPolicy::kKeepCountOffset,
                        keepCount);
  backup_wire::WriteU32(built.bytes, kPolicyOffset + StoragePoolPolicy::kKindOffset,
                        kCreatePolicyKind);
  bytes = built.bytes;
  return true;
}
