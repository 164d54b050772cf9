/*
 * Cuts a path down to its last part and refuses that name, with an error box, if it holds a
 * forbidden symbol.
 */
#include "console/wizards/validators/file_name_symbols.h"

#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"

bool CheckFileNameSymbols(const std::string& path) {
  // Cutting first keeps a drive's colon out of the check: C:\pool\a;b.img is tested as a;b.img and
  // fails on the semicolon.
  const std::size_t slash = path.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.find_first_of("\\/:*?\"<>|;") == std::string::npos) return true;
  GetNotificationManager().ShowError(
      "", GetLocalizationManager().FormatText("IDS_ERR_MSG_NOT_VALID_FOLDER_NAME", "\\ / : * ? < > | ;"),
      nullptr);
  return false;
}
