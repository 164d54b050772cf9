#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/backup/client/wire_bytes.h"
#include "foundation/memory/shared_ptr.h"

// _VOLUME (810 bytes): root name at 0 (UTF-16, 8 bytes), available flag at 532, total size at
// 536, free space at 544, kind flags at 553 (bit 0 local, 1 a disk of the storage product,
// 2 cluster shared volume, 3 network).
struct _VOLUME : backup_wire::Record<810> {
  static constexpr std::size_t kNameOffset = 0;
  static constexpr std::size_t kNameSpan = 8;
  static constexpr std::size_t kAvailableOffset = 532;
  static constexpr std::size_t kTotalSizeOffset = 536;
  static constexpr std::size_t kFreeSpaceOffset = 544;
  static constexpr std::size_t kKindFlagsOffset = 553;
};

// One volume of the machine a backup agent or storage pool runs on. Never changes after
// construction; no lock, any thread.
class VolumeInfo : public _VOLUME {
 public:
  explicit VolumeInfo(const _VOLUME& record) : _VOLUME(record) {}
  virtual ~VolumeInfo() = default;

  std::string GetName() const;
  bool IsAvailable() const { return U32(kAvailableOffset) != 0; }
  uint64_t GetTotalSize() const { return U64(kTotalSizeOffset); }
  uint64_t GetFreeSpace() const { return U64(kFreeSpaceOffset); }
  std::string GetTotalSizeText() const;
  std::string GetFreeSpaceText() const;
  // The index of the lowest kind flag set (0 local, 1 storage product, 2 cluster shared volume,
  // 3 network), -1 when none of the four is set.
  int GetLowestFlagIndex() const;
  // The localised caption of a kind index; "Undefined" for any index outside 0..3.
  static std::string GetKindCaption(int index);
};

using VolumeList = std::vector<SharedPtr<VolumeInfo>>;

// A new list of the `count` volume records that lie back to back from the start of `records`;
// records that would run past its end are not read (a log line says so).
SharedPtr<VolumeList> ReadVolumeList(backup_wire::Bytes records, std::size_t count);

// The volumes as one text for the wizards: per volume its name, total size, free space and kind
// index, each followed by `separator`, then `terminator`; the last terminator is left out, so an
// empty list gives an empty text.
std::string FormatVolumesText(const VolumeList& volumes, std::string_view terminator,
                              std::string_view separator);
