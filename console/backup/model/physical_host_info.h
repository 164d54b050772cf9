#pragma once

#include <string>

#include "console/backup/client/wire_bytes.h"
#include "console/backup/model/sys_info.h"
#include "console/backup/model/volume_info.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/recursive_reader_lock.h"

// What the backup server reports about the physical host of a Hyper-V server, made from the
// payload of OSQ_CLIENT_INFO: a fixed part of 1000 bytes (server name, UTF-8, at 132; the volume
// count at 260; the system information at 264) followed by the volume records. The object keeps
// the payload's first 1001 bytes as its host record (the last of them already the first volume's,
// zero when there is none).
// Never changes after construction; read from any thread, each read under the reader lock.
class PhysicalHostInfo {
 public:
  static constexpr std::size_t kHostRecordSize = 1001;
  static constexpr std::size_t kServerNameOffset = 132;
  static constexpr std::size_t kServerNameSpan = 128;
  static constexpr std::size_t kVolumeCountOffset = 260;
  static constexpr std::size_t kSysInfoOffset = 264;
  static constexpr std::size_t kVolumesOffset = 1000;

  // `payload` holds at least the fixed part (the caller checks kVolumesOffset); volumes that the
  // count announces beyond the payload's end are not read.
  explicit PhysicalHostInfo(backup_wire::Bytes payload);
  PhysicalHostInfo(const PhysicalHostInfo&) = delete;
  PhysicalHostInfo& operator=(const PhysicalHostInfo&) = delete;
  virtual ~PhysicalHostInfo() = default;

  std::string GetServerName() const;
  SysInfo GetSysInfo() const;
  // A new list holding the volumes in order (the volumes themselves are shared).
  SharedPtr<VolumeList> GetVolumes() const;

 private:
  backup_wire::Record<kHostRecordSize> record_;
  mutable RecursiveReaderLock lock_;
  SharedPtr<VolumeList> volumes_;
};
