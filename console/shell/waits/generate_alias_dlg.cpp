/*
 * Tries numbered names on the dialog's worker until the name check reports one as free: with base
 * "Disk" and Disk1 in use, the alias becomes Disk2.
 */
#include "console/shell/waits/generate_alias_dlg.h"

#include <utility>

#include "console/services/log_manager.h"

GenerateAliasDlg::GenerateAliasDlg(NameCheck check, std::string baseName, std::string text,
                                   std::string subText, ui::Window* parent)
    : CWaitDlg(parent), check_(std::move(check)), baseName_(std::move(baseName)) {
  SetMainText(std::move(text));
  SetSecondText(std::move(subText));
}

// The worker uses check_ and the other members declared here, so it must have ended before they
// are destroyed.
GenerateAliasDlg::~GenerateAliasDlg() { JoinWorker(); }

int GenerateAliasDlg::DoWork() {
  for (int i = 1; i <= kLastCandidate; ++i) {
    const std::string candidate = baseName_ + std::to_string(i);
    bool checkFailed = false;
    if (check_ && check_(candidate, &checkFailed)) continue;
    if (!checkFailed) {
      alias_ = candidate;
      return 0;
    }
    GetLogManager().LogError(0, "GenerateAliasDlg::Worker>>the check of '%s' failed", candidate.c_str());
    return Fail();
  }
  GetLogManager().LogError(0, "GenerateAliasDlg::Worker>>no free name from %s1 to %s%d",
                           baseName_.c_str(), baseName_.c_str(), kLastCandidate);
  return Fail();
}

int GenerateAliasDlg::Fail() {
  // The work result stays 0, so this flag is what makes HasFailed true.
  failed_ = true;
  return 0;
}
