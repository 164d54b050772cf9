#include "console/backup/model/physical_host_info.h"

#include "console/services/log_manager.h"
#include "foundation/sync/recursive_reader_scopes.h"

PhysicalHostInfo::PhysicalHostInfo(backup_wire::Bytes payload) {
  for (std::size_t i = 0; i < kHostRecordSize && i < payload.size(); ++i)
    record_.bytes[i] = payload[i];
  const uint32_t count = record_.U32(kVolumeCountOffset);
  GetLogManager().LogInfo("Volumes count %d", static_cast<int>(count));
  const backup_wire::Bytes records =
      payload.size() > kVolumesOffset ? payload.subspan(kVolumesOffset) : backup_wire::Bytes();
  volumes_ = ReadVolumeList(records, count);
}

std::string PhysicalHostInfo::GetServerName() const {
  ReaderScope read(lock_);
  return record_.Text(kServerNameOffset, kServerNameSpan);
}

SysInfo PhysicalHostInfo::GetSysInfo() const {
  ReaderScope read(lock_);
  _PARAM_OSTWAIN_CLIENT_GESYSINFO record;
  record.Assign(record_.View().subspan(kSysInfoOffset, _PARAM_OSTWAIN_CLIENT_GESYSINFO::kSize));
  return SysInfo(record);
}

SharedPtr<VolumeList> PhysicalHostInfo::GetVolumes() const {
  ReaderScope read(lock_);
  return SharedPtr<VolumeList>(new VolumeList(*volumes_));
}
