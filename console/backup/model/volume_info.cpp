/*
 * Cuts a payload of back-to-back volume records into VolumeInfo objects and renders them as text.
 * Each object keeps its own record, and its getters decode a field from those bytes on every call.
 */
#include "console/backup/model/volume_info.h"

#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"

std::string VolumeInfo::GetName() const {
  return backup_wire::ReadWideText(View(), kNameOffset, kNameSpan);
}

std::string VolumeInfo::GetTotalSizeText() const { return std::to_string(GetTotalSize()); }

std::string VolumeInfo::GetFreeSpaceText() const { return std::to_string(GetFreeSpace()); }

int VolumeInfo::GetLowestFlagIndex() const {
  const uint8_t flags = U8(kKindFlagsOffset);
  // The lowest set bit wins: flags 0x0C give 2, while 0x10 gives -1 because bits above 3 are not
  // looked at.
  for (int bit = 0; bit < 4; ++bit) {
    if ((flags & (1u << bit)) != 0) return bit;
  }
  return -1;
}

std::string VolumeInfo::GetKindCaption(int index) {
  static const char* const kKeys[] = {"IDS_VOLUME_TYPE_LOCAL_CAPTION", "IDS_VOLUME_TYPE_LV_CAPTION",
                                      "IDS_VOLUME_TYPE_CSV_CAPTION",
                                      "IDS_VOLUME_TYPE_NETWORK_CAPTION"};
  // The range check guards the array access, so the -1 of GetLowestFlagIndex can be passed in
  // directly.
  const char* key = index >= 0 && index < 4 ? kKeys[index] : "IDS_VOLUME_TYPE_UNDEFINED_CAPTION";
  return GetLocalizationManager().GetText(key);
}

SharedPtr<VolumeList> ReadVolumeList(backup_wire::Bytes records, std::size_t count) {
  SharedPtr<VolumeList> volumes(new VolumeList());
  // Division drops a partial record at the end: 2000 bytes hold 2 records, so an announced 3
  // becomes 2. This keeps every subspan below inside the payload and bounds the reserve by the
  // bytes received, not by the announced count.
  const std::size_t fitting = records.size() / _VOLUME::kSize;
  if (count > fitting) {
    GetLogManager().LogInfo("Volumes: %zu announced, %zu in the payload of %zu bytes", count,
                            fitting, records.size());
    count = fitting;
  }
  volumes->reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    _VOLUME record;
    record.Assign(records.subspan(i * _VOLUME::kSize, _VOLUME::kSize));
    volumes->push_back(SharedPtr<VolumeInfo>(new VolumeInfo(record)));
  }
  return volumes;
}

std::string FormatVolumesText(const VolumeList& volumes, std::string_view terminator,
                              std::string_view separator) {
  std::string text;
  for (const SharedPtr<VolumeInfo>& volume : volumes) {
    text.append(volume->GetName()).append(separator);
    text.append(volume->GetTotalSizeText()).append(separator);
    text.append(volume->GetFreeSpaceText()).append(separator);
    text.append(std::to_string(volume->GetLowestFlagIndex())).append(separator);
    text.append(terminator);
  }
  // Every volume ends with a terminator, so a non-empty text is long enough for the erase. The
  // separator before it stays: "C:;100;40;0;" for one volume with ";".
  if (!text.empty()) text.erase(text.size() - terminator.size());
  return text;
}
