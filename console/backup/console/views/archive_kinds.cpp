/*
 * Turns an archive's kind and byte count into display text; the kind words come from the
 * localization manager, the unit names are fixed.
 */
#include "console/backup/console/views/archive_kinds.h"

#include <cstdio>

#include "console/backup/model/archive.h"
#include "console/services/localization/localization_manager.h"

namespace archive_texts {

std::string KindText(const Archive& archive) {
  if (archive.GetKind() == Archive::kKindIncrement) {
    return GetLocalizationManager().FormatText("IDS_ARCHIVE_KIND_INCREMENT",
                                               std::to_string(archive.GetIncrementNumber()));
  }
  return GetLocalizationManager().GetText("IDS_ARCHIVE_KIND_BASE_IMAGE");
}

std::string SizeText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // Stops at the last unit, so 2^60 bytes read "1024 PB" instead of running past the table.
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  // Plain bytes and values from 100 up get no decimal: 1536 gives "1.5 KB", 104857600 gives "100
  // MB".
  if (unit == 0 || value >= 100.0) {
    std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  }
  return text;
}

}  // namespace archive_texts
