#include "console/backup/model/storage_pool_info.h"

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/status_message.h"
#include "console/services/log_manager.h"
#include "foundation/sync/recursive_reader_scopes.h"

StoragePoolInfo::StoragePoolInfo(const BACKUP_SERVER_CLIENT_INFO& client, uint32_t connection,
                                 uint32_t sessionId)
    : client_(client), connection_(connection), sessionId_(sessionId), volumes_(new VolumeList()) {}

void StoragePoolInfo::Notify(uint32_t code, uint32_t, uint32_t, const void* buffer, uint32_t size,
                             const SharedPtr<QuarlenCommand>& command) {
  GetLogManager().LogInfo("StoragePoolInfo::Notify actionCode=%s(0x%x), context=%u buffSize=%u",
                          GetCommandName(code), code,
                          command.Get() != nullptr ? command->GetContext() : 0u, size);
  const backup_wire::Bytes payload = backup_wire::View(buffer, size);
  WriterScope write(lock_);
  switch (code) {
    case OSQ_STORAGE_INFO:
      OnPoolInfo(payload, command);
      break;
    case OSQ_STORAGE_VOLUMES_INFO:
      OnVolumes(payload, command);
      break;
    case OSQ_STORAGE_ATTACH_LV_TARGET_RESULT:
      CompleteCommand(command, QuarlenResponse::kResultSuccess);
      break;
    case OSQ_STORAGE_ARCHIVES:
      OnArchives(payload, command);
      break;
    case OSQ_STATUS_MSG:
      OnStatus(payload, command);
      break;
    default:
      break;
  }
}

void StoragePoolInfo::OnConnection(uint32_t, const SharedPtr<QuarlenCommand>&) {}

void StoragePoolInfo::CompleteFromStatus(const QuarlenStatusRecord& record,
                                         const SharedPtr<QuarlenCommand>& command) {
  ::CompleteFromStatus(record, command, StatusCompletion::kSuccessOrFailure);
}

void StoragePoolInfo::OnPoolInfo(backup_wire::Bytes payload,
                                 const SharedPtr<QuarlenCommand>& command) {
  _ROOTINFO record;
  if (!record.Assign(payload)) {
    GetLogManager().LogInfo("StoragePoolInfo::Notify pool record dropped: %zu bytes, %zu expected",
                            payload.size(), _ROOTINFO::kSize);
    return;
  }
  record_ = record;
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

void StoragePoolInfo::OnVolumes(backup_wire::Bytes payload,
                                const SharedPtr<QuarlenCommand>& command) {
  volumes_ = ReadVolumeList(payload, payload.size() / _VOLUME::kSize);
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

void StoragePoolInfo::OnArchives(backup_wire::Bytes payload,
                                 const SharedPtr<QuarlenCommand>& command) {
  std::optional<ArchiveMap> archives = ReadArchiveList(payload);
  if (!archives) return;
  archives_ = std::move(*archives);
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

void StoragePoolInfo::OnStatus(backup_wire::Bytes payload,
                               const SharedPtr<QuarlenCommand>& command) {
  const bool noTypedAnswer =
      command.Get() != nullptr && (command->GetCode() == OSQ_STORAGE_CREATE_POOL ||
                                   command->GetCode() == OSQ_STORAGE_CLEAR_POOL);
  StatusMessageHandling(
      payload, command,
      noTypedAnswer ? StatusCompletion::kSuccessOrFailure : StatusCompletion::kFailureOnly);
}

std::string StoragePoolInfo::GetIDText() const {
  ReaderScope read(lock_);
  return std::to_string(record_.U32(_ROOTINFO::kIdOffset));
}

bool StoragePoolInfo::IsID(const std::string& text) const { return GetIDText() == text; }

std::string StoragePoolInfo::GetName() const {
  ReaderScope read(lock_);
  return record_.Text(_ROOTINFO::kNameOffset, _ROOTINFO::kNameSpan);
}

std::string StoragePoolInfo::GetPath() const {
  ReaderScope read(lock_);
  return record_.Text(_ROOTINFO::kPathOffset, _ROOTINFO::kPathSpan);
}

std::string StoragePoolInfo::GetDescription() const {
  ReaderScope read(lock_);
  return record_.Text(_ROOTINFO::kDescriptionOffset, _ROOTINFO::kDescriptionSpan);
}

uint32_t StoragePoolInfo::GetPoolType() const {
  ReaderScope read(lock_);
  return record_.U32(_ROOTINFO::kTypeOffset);
}

std::string StoragePoolInfo::GetTypeText() const {
  switch (GetPoolType()) {
    case 0:
      return "VHD";
    case 1:
      return "VMDK";
    case 2:
      return "ISCSI";
    default:
      return std::string();
  }
}

uint64_t StoragePoolInfo::GetSize() const {
  ReaderScope read(lock_);
  return record_.U64(_ROOTINFO::kSizeOffset);
}

uint64_t StoragePoolInfo::GetUsedSize() const {
  ReaderScope read(lock_);
  return record_.U64(_ROOTINFO::kUsedSizeOffset);
}

bool StoragePoolInfo::IsActive() const {
  ReaderScope read(lock_);
  return record_.U8(_ROOTINFO::kStateOffset) == _ROOTINFO::kStateActive;
}

StoragePoolPolicy StoragePoolInfo::GetPolicy() const {
  ReaderScope read(lock_);
  StoragePoolPolicy policy;
  policy.Assign(record_.View().subspan(_ROOTINFO::kPolicyOffset, StoragePoolPolicy::kSize));
  return policy;
}

_ROOTINFO StoragePoolInfo::GetInfo() const {
  ReaderScope read(lock_);
  return record_;
}

uint32_t StoragePoolInfo::GetClientID() const {
  ReaderScope read(lock_);
  return client_.GetClientID();
}

SharedPtr<VolumeList> StoragePoolInfo::GetVolumes() const {
  ReaderScope read(lock_);
  return volumes_;
}

std::string StoragePoolInfo::GetVolumesText(std::string_view terminator,
                                            std::string_view separator) const {
  ReaderScope read(lock_);
  return FormatVolumesText(*volumes_, terminator, separator);
}

SharedPtr<ArchiveList> StoragePoolInfo::GetMachineArchives(const std::string& machineKey) const {
  ReaderScope read(lock_);
  const auto found = archives_.find(machineKey);
  return found != archives_.end() ? found->second : SharedPtr<ArchiveList>();
}

SharedPtr<ArchiveList> StoragePoolInfo::GetArchives() const {
  ReaderScope read(lock_);
  SharedPtr<ArchiveList> all(new ArchiveList());
  for (const auto& [key, list] : archives_) all->insert(all->end(), list->begin(), list->end());
  return all;
}
