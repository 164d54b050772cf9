#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/dialogs/snapshots/device_schedule.h"
#include "console/wizards/pages/wizard_page_generic.h"

class WizardExecutionContext;

// The automatic snapshot schedule of a mirrored device, as a described page: the plug-in's
// page factory builds it for a page whose "className" is "WizardPageSnapshotsScheduler". The
// description's out-parameters say which of its results are wanted and where they go: on Next
// and on Finish the page first empties every out-parameter's context parameter, then checks
// its fields and writes "snapshotsEnabled" ("Yes" or "No"), "syncSnapshotsMaxCount",
// "asyncSnapshotsMaxCount", "repeatPeriod" (seconds), "autoSnapshotsStartTime" (seconds since
// 1970 UTC) and "taskId"; a result without an out-parameter is not written. When it opens it
// reads the partner's device type from the out-parameter "partnerDeviceType".
//
// Given the context's server and device, the page opens with the device's schedule as the
// server's task scheduler keeps it (the "snap_create" task's start and period, the
// "snap_remove" task's count in the synchronous box), and Next or Finish outside a named
// wizard writes the schedule back (changed, added, or removed with the box cleared); a refusal is shown and
// keeps the page. User-interface thread.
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
  struct Fields {
    bool enabled = false;
    int64_t syncCount = 0, asyncCount = 0, period = 0;
    std::optional<int64_t> start;  // Unix seconds
  };
  // The fields as the user set them: the message of the first wrong one, or empty.
  std::string ReadFields(Fields* fields) const;
  // Empties every out-parameter, then writes the results; the message of the first wrong
  // field, or empty.
  std::string StoreResults();
  WizardExecutionContext* Context() const;
  // The context's server and device: false without either.
  bool ScheduleTarget(HostID* host, std::string* device) const;
  void LoadSchedule();
  // True when written or when there is nothing to write to.
  bool SaveSchedule();
  // StoreResults, showing the message of a wrong field; false then.
  bool StoreResultsOrShowWhy();
  void StoreResult(const std::string& name, const std::string& value);

  std::string partnerDeviceType_;
  std::string taskId_;
  DeviceSchedule schedule_;  // as the server held it when last read
};
