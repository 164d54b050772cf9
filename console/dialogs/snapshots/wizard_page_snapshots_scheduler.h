#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/dialogs/snapshots/device_schedule.h"
#include "console/wizards/pages/wizard_page_generic.h"

class WizardExecutionContext;

// The whole of a repeat period in its largest unit: the count, with `unit` the index of the unit
// (0 second, 1 minute, 2 hour, 3 day, 4 week) that divides `period` exactly. A period of 0 or
// less gives unit 0 and the period itself.
int32_t SplitPeriodIntoUnit(int32_t period, int32_t* unit);

// The automatic snapshot schedule of a device, as a described page: the plug-in's page factory
// builds it for a page whose "className" is "WizardPageSnapshotsScheduler". It opens with the
// device's tasks as the server's task scheduler lists them ("snap_create": start and period;
// "snap_remove": the count kept), laid out for the device's node: a synchronous node ("1") shows
// its own snapshots only, an asynchronous replica ("2") only the count of old automatic
// snapshots it keeps, a device over an image file (or a "Vorlanset" partner) no synchronous count
// ("N/A"). The list that cannot be read leaves the defaults: now, once an hour, 3 and 20 kept.
//
// The description's out-parameters say which results are wanted and where they go: on Next and
// on Finish the page first empties every out-parameter, then checks its fields (the period not
// zero, each count shown from 2 to 64, "Maximum" standing for 64) and writes
// "snapshotsEnabled" ("Yes" or "No"), "syncSnapshotsMaxCount", "asyncSnapshotsMaxCount",
// "repeatPeriod" (seconds), "autoSnapshotsStartTime" (seconds since 1970 UTC) and "taskId" (the
// task the page edits, outside a named wizard); a result without an out-parameter is not
// written. The in-parameter "partnerDeviceType" names the context parameter of the partner's
// device type. A wrong field is shown and keeps the page.
//
// The page changes nothing on the server: the command that follows it (the server's task
// scheduler, "cmdTaskScheduler") takes the results and writes the schedule. User-interface
// thread.
class WizardPageSnapshotsScheduler : public WizardPageGeneric {
 public:
  static constexpr int kTemplateId = 34133;
  static constexpr int kSyncGroup = 34128;
  static constexpr int kEnabledCheck = 4103;
  static constexpr int kStartOnLabel = 34129;
  static constexpr int kStartDate = 4105;
  static constexpr int kStartTime = 4106;
  static constexpr int kRepeatEveryLabel = 34130;
  static constexpr int kRepeatCount = 34127;
  static constexpr int kRepeatSpin = 34131;
  static constexpr int kRepeatUnit = 34134;
  static constexpr int kSyncCountLabel = 34133;
  static constexpr int kSyncCount = 3348;
  static constexpr int kAsyncGroup = 34143;
  static constexpr int kAsyncCountLabel = 34132;
  static constexpr int kAsyncCount = 3347;
  // The count choice "Maximum" stands for this many snapshots; the fewest a count may be.
  static constexpr int kMaximumCount = 64;
  static constexpr int kMinimumCount = 2;
  // Bits of the results handed on.
  static constexpr uint32_t kSyncCountOut = 1, kAsyncCountOut = 2, kPeriodOut = 4, kStartOut = 8;

  // The page's dialog is `kTemplateId`, whatever the wizard names.
  WizardPageSnapshotsScheduler(const SharedPtr<WizardPageDescriptor>& descriptor,
                               const ILanguageDataProvider* phrases);

  // Stores the results, then asks the generic page; a field that is wrong keeps the page.
  WizardStepResult GetNextStep() override;
  bool OnWizardFinish() override;

  const std::string& GetPartnerDeviceType() const { return partnerDeviceType_; }
  uint32_t GetOutFlags() const { return outFlags_; }
  const std::string& GetTaskId() const { return taskId_; }

  // Enables the start, repeat and unit fields while the check box is set; a cleared box also
  // disables the synchronous count, which a set box never enables again.
  void UpdateScheduleControls();

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  // The fields checked and the results written (the message of the first wrong field, or
  // empty); `fields` gets what a write-back needs.
  struct Fields {
    bool enabled = false;
    int64_t syncCount = 0, asyncCount = 0, period = 0, start = 0;
  };
  std::string ValidateAndStore(Fields* fields, int* wrongControl);
  void ClearOutParameters();
  WizardExecutionContext* Context() const;
  // The context's server and device id: false without either.
  bool ScheduleTarget(HostID* host, std::string* device) const;
  // The device's storage type (a mirrored device's: that of its storage device).
  std::string GetScheduleStorageType() const;
  void LoadSchedule();
  void LayOutForNode(const std::string& nodeType, const std::string& createTaskId, const std::string& removeTaskId);
  // ValidateAndStore, showing the message of a wrong field; false then.
  bool StoreResultsOrShowWhy(Fields* fields);
  void StoreResult(const std::string& name, const std::string& value);

  uint32_t outFlags_ = kSyncCountOut | kAsyncCountOut | kPeriodOut | kStartOut;
  std::string taskId_;
  std::string nodeType_;
  std::string partnerDeviceType_;
  DeviceSchedule schedule_;  // as the server held it when last read
};
