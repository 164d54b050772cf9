#pragma once

#include <string>

#include "console/wizards/pages/wizard_page_generic.h"

// The automatic snapshot schedule of a mirrored device, as a described page: the plug-in's
// page factory builds it for a page whose "className" is "WizardPageSnapshotsScheduler". The
// description's out-parameters say which of its results are wanted and where they go: on Next
// and on Finish the page first empties every out-parameter's context parameter, then checks
// its fields and writes "snapshotsEnabled" ("Yes" or "No"), "syncSnapshotsMaxCount",
// "asyncSnapshotsMaxCount", "repeatPeriod" (seconds), "autoSnapshotsStartTime" (seconds since
// 1970 UTC) and "taskId"; a result without an out-parameter is not written. When it opens it
// reads the partner's device type from the out-parameter "partnerDeviceType".
// User-interface thread.
class WizardPageSnapshotsScheduler : public WizardPageGeneric {
 public:
  static constexpr int kTemplateId = 34133;
  static constexpr int kEnabledCheck = 4103;
  static constexpr int kStartDate = 4105;
  static constexpr int kStartTime = 4106;
  static constexpr int kRepeatCount = 34127;
  static constexpr int kRepeatUnit = 34134;
  static constexpr int kSyncCount = 3348;
  static constexpr int kAsyncCount = 3347;
  // The count choice "Maximum" stands for this many snapshots.
  static constexpr int kMaximumCount = 64;

  // The page's dialog is `kTemplateId`, whatever the wizard names.
  WizardPageSnapshotsScheduler(const SharedPtr<WizardPageDescriptor>& descriptor,
                               const ILanguageDataProvider* phrases);

  // Stores the results, then asks the generic page; a field that is wrong keeps the page.
  WizardStepResult GetNextStep() override;
  bool OnWizardFinish() override;

  const std::string& GetPartnerDeviceType() const { return partnerDeviceType_; }

  // Enables the start, repeat and count fields while the check box is set.
  void UpdateScheduleControls();

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  // Empties every out-parameter, then writes the results; the message of the first wrong
  // field, or empty.
  std::string StoreResults();
  // StoreResults, showing the message of a wrong field; false then.
  bool StoreResultsOrShowWhy();
  void StoreResult(const std::string& name, const std::string& value);

  std::string partnerDeviceType_;
  std::string taskId_;
};
