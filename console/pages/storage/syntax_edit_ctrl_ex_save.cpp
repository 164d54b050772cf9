/*
 * Saves a copy of the open log under a path the user picks. SaveAs offers a name, takes the target
 * from the dialog, completes its extension, asks before replacing a file and hands both paths to
 * CopyLogFile. The copy uses file handles of its own, so the viewer's reader and rows stay as they
 * were.
 */
#include <vector>

#include "console/pages/storage/syntax_edit_ctrl_ex.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/os/file.h"
#include "platform/ui/desktop/file_dialog.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr char kLogExtension[] = ".log";

// Copies the log as it stands now; the service may still be writing it, so it is opened shared.
bool CopyLogFile(const std::string& from, const std::string& to) {
  os::File source;
  os::File target;
  // With the source opened first, a log that cannot be opened fails before kCreateAlways empties
  // an existing target.
  if (source.Open(from, os::kAccessRead, os::kShareAll, os::FileDisposition::kOpenExisting) != 0) return false;
  if (target.Open(to, os::kAccessWrite, os::kShareNone, os::FileDisposition::kCreateAlways) != 0) return false;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    std::size_t done = 0;
    if (source.Read(buffer.data(), buffer.size(), &done) != 0) return false;
    // A successful read of zero bytes marks the end.
    if (done == 0) return true;
    if (target.Write(buffer.data(), done) != 0) return false;
  }
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test keeps the subtraction from wrapping. Case counts, so "a.LOG" is saved as
  // "a.LOG.log".
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string CXTPSyntaxEditCtrlEx::SaveAs(const std::string& suggestedName) {
  if (!file_) return {};
  std::string name = suggestedName;
  if (name.empty()) {
    const auto slash = path_.find_last_of("/\\");
    name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  }
  ui::FileDialog dialog(ui::FileDialog::Kind::kSave, this);
  dialog.SetFilter("Log File (*.log)|*.log||");
  dialog.SetFileName(name);
  if (dialog.DoModal() != ui::id::kOk) return {};
  std::string target = dialog.GetPathName();
  if (!EndsWith(target, kLogExtension)) target += kLogExtension;
  const LocalizationManager& texts = GetLocalizationManager();
  os::FileInfo existing;
  // Checked after the extension is added: typing "a" where "a.log" exists asks about "a.log".
  if (os::QueryFileInfo(target, &existing) == 0 &&
      GetNotificationManager().AskYesNo(texts.GetText("IDS_APP_TITLE"),
                                        texts.FormatText("IDS_CONSOLE_PAGE_HOST_LOG_SAVE_REPLACE", target),
                                        this) != ui::id::kYes) {
    return {};
  }
  if (!CopyLogFile(path_, target)) {
    GetNotificationManager().ShowError(texts.GetText("IDS_APP_TITLE"),
                                       texts.FormatText("IDS_CONSOLE_PAGE_HOST_LOG_SAVE_FAILED", target), this);
    return {};
  }
  return target;
}
