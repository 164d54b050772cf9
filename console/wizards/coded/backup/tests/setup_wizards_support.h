// What the storage pool, restore and installation wizards' tests share: a walk of a coded sheet
// from the plug-in's pages over the summary to the finish page, with what each showed, and the
// remote-host layer as a test scripts it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/wizards/coded/backup/tests/scripted_backup_plugin.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "platform/os/remote_host.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace backup_wizards_testing {

// What one walk of a sheet saw.
struct Walk {
  std::string summary;      // the summary's details box
  std::string report;       // the finish page's details box
  bool onFinish = false;    // the sheet reached its finish page
  bool finishOnly = false;  // which offered Finish alone (no Back, Next or Cancel)
  bool stayed = false;      // Next left the summary where it was
  bool closed = false;      // the sheet was closed from outside (the console's lost server)
};

// Screenshots of the walk, under build/screenshots/wizards/; empty names take none.
struct WalkShots {
  std::string summary;
  std::string finish;
};

// Presses Next through the plug-in's pages to the summary, keeps its text, runs `atSummary`
// (when given), presses Next, and on the finish page keeps its text and presses Finish (twice:
// a second press finds the sheet closing). A summary that stays is left with Cancel.
inline Walk WalkToFinish(CodedWizardSheet& wizard, const WalkShots& shots = {},
                         const std::function<void()>& atSummary = {}) {
  Walk walk;
  while (wizard.GetActiveTemplateId() != coded_wizard_template::kSummary) {
    const int from = wizard.GetActiveIndex();
    PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
    if (!ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() != from; })) {
      ADD_FAILURE() << "no summary after page " << from;
      wizard.PressButton(ui::psbtn::kCancel);
      return walk;
    }
  }
  ui::Window* details = wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails);
  walk.summary = FilledText(details);
  if (!shots.summary.empty()) {
    EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("wizards", shots.summary)));
  }
  const int summary = wizard.GetActiveIndex();
  if (atSummary) atSummary();
  PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
  if (!wizard.IsCreated()) {
    walk.closed = true;
    return walk;
  }
  ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() != summary || !wizard.IsCreated(); }, 50);
  if (!wizard.IsCreated()) {
    walk.closed = true;
    return walk;
  }
  if (wizard.GetActiveIndex() == summary) {
    walk.stayed = true;
    wizard.PressButton(ui::psbtn::kCancel);
    return walk;
  }
  walk.onFinish = wizard.GetActiveTemplateId() == coded_wizard_template::kFinish;
  walk.finishOnly = ui::testing::PumpUntil([&] { return wizard.wizard_buttons() == ui::pswizb::kFinish; });
  walk.report = FilledText(wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails));
  if (!shots.finish.empty()) {
    EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("wizards", shots.finish)));
  }
  PressWhenOffered(wizard, ui::psbtn::kFinish, ui::pswizb::kFinish);
  if (wizard.IsCreated()) wizard.PressButton(ui::psbtn::kFinish);
  return walk;
}

// Answers the next wizard the console opens with a walk to its finish page.
inline void WalkNextWizard(ui::testing::ModalScript& script, Walk& walk, WalkShots shots = {},
                           std::function<void()> atSummary = {}) {
  script.AnswerDialog([&walk, shots, atSummary](ui::Dialog& dialog) {
    auto* sheet = dynamic_cast<CodedWizardSheet*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    walk = WalkToFinish(*sheet, shots, atSummary);
  });
}

// Answers the next wizard the console opens with Next `pages` times, then Cancel.
inline void CancelNextWizardAt(ui::testing::ModalScript& script, int pages) {
  script.AnswerDialog([pages](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<CodedWizardSheet&>(dialog);
    for (int page = 0; page < pages; ++page) PressWhenOffered(sheet, ui::psbtn::kNext, ui::pswizb::kNext);
    ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == pages; });
    sheet.PressButton(ui::psbtn::kCancel);
  });
}

// Presses OK on a message and keeps its text.
inline ui::testing::TaskDialogAnswer OkKeepingText(std::string* shown) {
  ui::testing::TaskDialogAnswer ok;
  ok.button = ui::id::kOk;
  ok.before = [shown](ui::TaskDialog& dialog) { *shown = dialog.Contents().content; };
  return ok;
}

// The remote-host layer as a test scripts it: every step answers what the test set and is
// recorded (the password only in `passwords`).
class ScriptedRemoteHosts : public os::RemoteAdministration {
 public:
  os::ErrorCode AddShareConnection(const std::string& host, const std::string& user, const std::string& password,
                                   const std::string& domain) override {
    calls.push_back("share " + host + " as " + domain + "\\" + user);
    passwords.push_back(password);
    return shareResult;
  }
  os::ErrorCode CancelShareConnection(const std::string& host) override {
    calls.push_back("cancel " + host);
    return 0;
  }
  os::ErrorCode CopyToShare(const std::string& host, const std::string& path, const std::string& fileName) override {
    calls.push_back("copy " + path + " to " + host + " as " + fileName);
    return 0;
  }
  int32_t ConnectManagement(const std::string& host, const std::string&, const std::string& password,
                            const std::string&, bool local) override {
    calls.push_back("management " + host + (local ? " local" : " remote"));
    passwords.push_back(password);
    return 0;
  }
  InstallSteps InstallProduct(const std::string& location, const std::string& options) override {
    calls.push_back("install " + location + " " + options);
    return steps;
  }
  std::string WindowsFolder() const override { return "C:\\Windows"; }

  os::ErrorCode shareResult = 0;
  InstallSteps steps;
  std::vector<std::string> calls;
  std::vector<std::string> passwords;
};

}  // namespace backup_wizards_testing
