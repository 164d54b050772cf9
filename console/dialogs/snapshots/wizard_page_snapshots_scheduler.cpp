/*
 * Fills a dialog page from a device's snapshot schedule and turns the user's edits into text
 * values for the steps that follow. OnInitDialog sets captions, LoadSchedule reads the schedule
 * and lets LayOutForNode hide what a node does not use, and UpdateScheduleControls then sets the
 * enabled state. Next and Finish both go through StoreResultsOrShowWhy, which clears the old
 * results, checks the fields and stores the new ones in the execution context. The bits of
 * outFlags_ link the two halves: loading only clears bits, and storing skips the results whose
 * bits are gone.
 */
#include "console/dialogs/snapshots/wizard_page_snapshots_scheduler.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <map>
#include <optional>

#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/description/wizard_page_parameters.h"
#include "foundation/values/text_compare.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/controls/spin.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/window/window.h"

namespace {

// Captions are placeholders: the page sets its texts from the console's language.
constexpr const char* kSchedulerTemplate = R"(<dialogs>
  <dialog id="34133" width="334" height="159" style="nocaption">
    <control type="groupbox" id="34128" text="" x="7" y="4" width="320" height="96"/>
    <control type="checkbox" id="4103" text="" x="14" y="16" width="300" height="10" style="tabstop"/>
    <control type="static" id="34129" text="" x="14" y="34" width="70" height="8"/>
    <control type="datetime" id="4105" x="90" y="32" width="80" height="14" style="tabstop"/>
    <control type="datetime" id="4106" x="176" y="32" width="60" height="14" style="tabstop timeformat"/>
    <control type="static" id="34130" text="" x="14" y="54" width="70" height="8"/>
    <control type="edit" id="34127" x="90" y="52" width="30" height="14" style="tabstop number"/>
    <control type="spin" id="34131" x="120" y="52" width="10" height="14"/>
    <control type="combobox" id="34134" x="136" y="52" width="100" height="60" style="tabstop dropdownlist"/>
    <control type="static" id="34133" text="" x="14" y="76" width="160" height="8"/>
    <control type="combobox" id="3348" x="180" y="74" width="56" height="80" style="tabstop"/>
    <control type="groupbox" id="34143" text="" x="7" y="106" width="320" height="46"/>
    <control type="static" id="34132" text="" x="14" y="124" width="160" height="8"/>
    <control type="combobox" id="3347" x="180" y="122" width="56" height="80" style="tabstop"/>
  </dialog>
</dialogs>)";

// The repeat units in list order with their minutes; the list's item of split unit u is u - 1.
struct RepeatUnit {
  // Key of the unit's caption. The caption both fills the list and identifies the chosen unit when
  // the page is stored.
  const char* textId;
  int64_t minutes;
};
// The order must follow kSplitUnitSeconds without its first entry: LoadSchedule selects item u - 1
// for split unit u, so hours, split unit 2, is item 1.
constexpr RepeatUnit kRepeatUnits[] = {
    {"IDS_SNAPSHOTS_SCHEDULER_PERIOD_UNITS_MINUTES", 1},
    {"IDS_SNAPSHOTS_SCHEDULER_PERIOD_UNITS_HOURS", 60},
    {"IDS_SNAPSHOTS_SCHEDULER_PERIOD_UNITS_DAYS", 1440},
    {"IDS_SNAPSHOTS_SCHEDULER_PERIOD_UNITS_WEEKS", 10080},
};
// The position of hours in kRepeatUnits, selected when a period cannot be shown. It has to move
// with that row.
constexpr int kHoursItem = 1;
// The split units' lengths in seconds: second, minute, hour, day, week.
constexpr int32_t kSplitUnitSeconds[] = {1, 60, 3600, 86400, 604800};
constexpr const char* kCountChoices[] = {"2", "3", "5", "10", "20", "30", "50"};
// Both defaults have to be among kCountChoices, because LoadSchedule selects them by searching the
// filled list.
constexpr const char* kDefaultSyncCount = "3";
constexpr const char* kDefaultAsyncCount = "20";
// The top of the spin's range. A hundred times this, 9900, also caps the count when the period is
// computed, which keeps the product small without altering a loaded count such as 100 minutes.
constexpr int kLargestRepeatCount = 99;
constexpr int kRepeatCountDigits = 2;
constexpr int kCountDigits = 3;
// The one parameter name that LoadSchedule reads and ClearOutParameters leaves alone.
constexpr char kPartnerDeviceType[] = "partnerDeviceType";

// Runs on each page construction but loads the template a single time per process. A failed load
// is logged and not tried again, since the callback returns normally and the once flag is then
// spent.
void RegisterSchedulerTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kSchedulerTemplate, &error)) {
      GetLogManager().LogError(0, "RegisterSchedulerTemplate>>%s", error.c_str());
    }
  });
}

// The leading decimal digits of `text` ("08" is 8), 0 for a text that starts with none; a number
// too large for 64 bits stays the largest.
uint64_t DecimalNumber(const std::string& text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Stops before the next step could overflow. Without this, 18446744073709551619 would wrap
    // round to 3 and pass as a valid count; with it the result is far above any limit checked
    // later.
    if (value > (UINT64_MAX - 9) / 10) return UINT64_MAX;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// The texts translated once, on first use in the process.
const std::string& KeptText(const char* key) {
  static std::mutex lock;
  static std::map<std::string, std::string> kept;
  std::lock_guard<std::mutex> guard(lock);
  auto found = kept.find(key);
  if (found == kept.end()) found = kept.emplace(key, GetLocalizationManager().GetText(key)).first;
  // The reference stays valid after the lock is released, because map entries do not move when
  // others are added and none is erased here.
  return found->second;
}

}  // namespace

// Tries the units from week down to second, so the first exact divisor is the largest. 7200 fails
// for week and day and gives 2 with unit 2; 5400 is not whole hours and gives 90 with unit 1; 90
// divides only by one second and gives 90 with unit 0.
int32_t SplitPeriodIntoUnit(int32_t period, int32_t* unit) {
  *unit = 0;
  // Zero has to leave here, since it divides by every unit and would otherwise come out as 0
  // weeks.
  if (period <= 0) return period;
  for (int32_t index = static_cast<int32_t>(std::size(kSplitUnitSeconds)) - 1; index >= 0; --index) {
    if (period % kSplitUnitSeconds[index] == 0) {
      *unit = index;
      return period / kSplitUnitSeconds[index];
    }
  }
  return period;
}

WizardPageSnapshotsScheduler::WizardPageSnapshotsScheduler(
    const SharedPtr<WizardPageDescriptor>& descriptor, const ILanguageDataProvider* phrases)
    : WizardPageGeneric(descriptor, phrases, kTemplateId) {
  // The template has to be registered before a dialog with kTemplateId is created. The same
  // number, 34133, is also the id of the synchronous count's label inside that dialog.
  RegisterSchedulerTemplate();
}

// Null while the page has no controller or the controller has no context; the methods that use the
// result test for that.
WizardExecutionContext* WizardPageSnapshotsScheduler::Context() const {
  IWizardExecutionController* controller = GetExecutionController();
  return controller != nullptr ? controller->GetExecutionContext() : nullptr;
}

bool WizardPageSnapshotsScheduler::OnInitDialog() {
  WizardPageGeneric::OnInitDialog();
  const ILanguageDataProvider& texts = GetLocalizationManager();
  SetDlgItemText(kSyncGroup, texts.GetText("IDS_AUTOMATIC_SYNC_SNAPSHOTS_GROUP_LABEL"));
  SetDlgItemText(kAsyncGroup, texts.GetText("IDS_AUTOMATIC_ASYNC_SNAPSHOTS_GROUP_LABEL"));
  SetDlgItemText(kEnabledCheck, texts.GetText("IDS_CHK_CREATE_SNAPSHOTS_AUTOMATICALLY"));
  SetDlgItemText(kStartOnLabel, texts.GetText("IDS_SNAPSHOTS_SCHEDULER_START_ON_LABEL"));
  SetDlgItemText(kRepeatEveryLabel, texts.GetText("IDS_SNAPSHOTS_SCHEDULER_REPEAT_EVERY_LABEL"));
  SetDlgItemText(kSyncCountLabel, texts.GetText("IDS_SNAPSHOTS_SCHEDULER_MAX_SYNC_SNAPSHOTS_COUNT"));
  SetDlgItemText(kAsyncCountLabel, texts.GetText("IDS_SNAPSHOTS_SCHEDULER_MAX_ASYNC_SNAPSHOTS_COUNT"));
  // Has to follow the captions above: for a replica, LayOutForNode replaces the texts of the check
  // box and the upper group, and setting the general ones afterwards would undo that.
  LoadSchedule();
  // Comes last because it reads the check box that LoadSchedule has just set.
  UpdateScheduleControls();
  return true;
}

bool WizardPageSnapshotsScheduler::OnCommand(int id, int code, ui::Window* control) {
  if (id == kEnabledCheck && code == ui::cmd::kButtonClicked) UpdateScheduleControls();
  return WizardPageGeneric::OnCommand(id, code, control);
}

// Locks the start and repeat fields when the box is cleared, which is also when ValidateAndStore
// ignores them and leaves their results empty.
void WizardPageSnapshotsScheduler::UpdateScheduleControls() {
  const auto* check = GetControl<ui::CheckBox>(kEnabledCheck);
  const bool enabled = check != nullptr && check->GetCheck() != 0;
  for (int id : {kStartDate, kStartTime, kRepeatCount, kRepeatUnit}) {
    if (ui::Window* window = GetDlgItem(id)) window->Enable(enabled);
  }
  if (!enabled) {
    if (ui::Window* sync = GetDlgItem(kSyncCount)) sync->Enable(false);
  }
}

// The outputs are written before the test for empty ids, so they may be partly filled when the
// result is false; use them only after true.
bool WizardPageSnapshotsScheduler::ScheduleTarget(HostID* host, std::string* device) const {
  WizardExecutionContext* context = Context();
  if (context == nullptr || context->GetConnection().Get() == nullptr || context->GetDevice().Get() == nullptr) {
    return false;
  }
  *host = context->GetConnection()->GetHostID();
  *device = context->GetDevice()->GetDeviceId();
  return !host->IsEmpty() && !device->empty();
}

// The type decides whether the synchronous count applies. Without a context or device it is empty,
// which counts as a type that has one.
std::string WizardPageSnapshotsScheduler::GetScheduleStorageType() const {
  WizardExecutionContext* context = Context();
  if (context == nullptr || context->GetDevice().Get() == nullptr) return {};
  const Device& device = *context->GetDevice();
  const std::string type = device.GetParameter("DeviceType");
  // The step to the storage device is taken once: the type found there is returned as it is, even
  // if it is again this one.
  if (!EqualsIgnoringCase(type, "Du Plane")) return type;
  // A mirrored device keeps its snapshots on its storage device; a storage the server does not
  // list has no type.
  const SharedPtr<Connection> connection = context->GetConnection();
  const SharedPtr<Device> storage =
      connection.Get() != nullptr ? connection->FindDeviceByName(device.GetParameter("storage")) : SharedPtr<Device>();
  return storage.Get() != nullptr ? storage->GetParameter("DeviceType") : std::string();
}

// Picks the task to edit and removes the controls and result bits that do not belong to the node.
// Clearing a bit matters as much as hiding the control: it stops the hidden value from being
// written and from being held to the minimum count. Any node type other than "1" or "2" keeps the
// full layout and leaves taskId_ as it was.
void WizardPageSnapshotsScheduler::LayOutForNode(const std::string& nodeType, const std::string& createTaskId,
                                                 const std::string& removeTaskId) {
  if (nodeType == "1") {
    taskId_ = createTaskId;
    for (int id : {kAsyncGroup, kAsyncCountLabel, kAsyncCount}) ShowDlgItem(id, false);
    outFlags_ &= ~kAsyncCountOut;
  } else if (nodeType == "2") {
    taskId_ = removeTaskId;
    SetDlgItemText(kEnabledCheck, KeptText("IDS_CHK_DELETE_OLD_AUTO_SNAPSHOTS"));
    for (int id : {kStartOnLabel, kStartDate, kStartTime, kRepeatEveryLabel, kRepeatCount, kRepeatSpin, kRepeatUnit,
                   kSyncCountLabel, kSyncCount, kAsyncGroup}) {
      ShowDlgItem(id, false);
    }
    outFlags_ &= ~(kStartOut | kPeriodOut | kSyncCountOut);
    // The count is about to move into the upper frame, so that frame takes the caption of the
    // lower one, which is now hidden.
    SetDlgItemText(kSyncGroup, GetLocalizationManager().GetText("IDS_AUTOMATIC_ASYNC_SNAPSHOTS_GROUP_LABEL"));
    // The replica's count takes the first row the schedule left free.
    ui::Window* label = GetDlgItem(kAsyncCountLabel);
    ui::Window* box = GetDlgItem(kAsyncCount);
    const ui::Window* freedLabel = GetDlgItem(kStartOnLabel);
    const ui::Window* freedBox = GetDlgItem(kStartDate);
    // Only the top edge changes; left edge and size are kept. In template units the label goes
    // from 124 to 34 and the box from 122 to 32. Hidden controls still have a position to copy. If
    // one of the four is absent, nothing moves, so label and box stay on the same row.
    if (label != nullptr && box != nullptr && freedLabel != nullptr && freedBox != nullptr) {
      const ui::Rect labelAt = label->GetRect();
      const ui::Rect boxAt = box->GetRect();
      label->Move(ui::Rect::FromSize(labelAt.left, freedLabel->GetRect().top, labelAt.Width(), labelAt.Height()));
      box->Move(ui::Rect::FromSize(boxAt.left, freedBox->GetRect().top, boxAt.Width(), boxAt.Height()));
    }
  } else {
    GetLogManager().LogWarning(("Invalid ha_node_type value: " + nodeType).c_str());
  }
}

// Gathers the device's facts first, then lays out the page, then fills the controls. The filling
// relies on nodeType_, partnerDeviceType_ and schedule_ being set by then, and it still runs when
// the schedule could not be read.
void WizardPageSnapshotsScheduler::LoadSchedule() {
  WizardExecutionContext* context = Context();
  const std::string storageType = GetScheduleStorageType();
  nodeType_ = context != nullptr && context->GetDevice().Get() != nullptr
                  ? context->GetDevice()->GetParameter("ha_node_type")
                  : std::string();
  const SharedPtr<WizardPageParameter> partner = GetInParameters()->Find(kPartnerDeviceType);
  const SharedPtr<WizardPageParameter> partnerOut = GetOutParameters()->Find(kPartnerDeviceType);
  // The in-parameter wins over an out-parameter of the same name. The reference binds to one of
  // the two locals above, so it is valid for the rest of the method.
  const SharedPtr<WizardPageParameter>& declared = partner.Get() != nullptr ? partner : partnerOut;
  partnerDeviceType_ =
      context != nullptr && declared.Get() != nullptr ? context->GetParameterValue(declared->GetSaveIn()) : "";
  const bool inNamedWizard = context != nullptr && !context->GetRunWizardName().empty();

  HostID host;
  std::string device;
  std::string error;
  // Drops the values of an earlier load, so that a target that cannot be found does not show an
  // old schedule.
  schedule_ = DeviceSchedule{};
  // The order matters: ScheduleTarget fills the host and device that the read needs, and the read
  // is skipped when it returns false.
  if (!ScheduleTarget(&host, &device) || !ReadDeviceSchedule(host, device, &schedule_, &error)) {
    GetLogManager().LogWarning("Can't get replication tasks");
  } else if (schedule_.createTaskId.empty() && schedule_.removeTaskId.empty()) {
    GetLogManager().LogWarning("No assigned replication tasks");
  }
  // In a named wizard both counts stay visible and taskId_ is not set here, so an empty one is not
  // written out.
  if (!inNamedWizard) LayOutForNode(nodeType_, schedule_.createTaskId, schedule_.removeTaskId);
  if (auto* check = GetControl<ui::CheckBox>(kEnabledCheck)) check->SetCheck(1);

  const std::string& maximum = KeptText("IDS_SNAPSHOTS_SCHEDULER_SNAPSHOTS_COUNT_MAXIMUM_VALUE");
  for (int id : {kSyncCount, kAsyncCount}) {
    auto* box = GetControl<ui::ComboBox>(id);
    if (box == nullptr) continue;
    for (const char* choice : kCountChoices) box->AddString(choice);
    box->AddString(maximum);
    box->SelectString(-1, id == kSyncCount ? kDefaultSyncCount : kDefaultAsyncCount);
    // Typed numbers have three digits; the limit still lets the "Maximum" choice show whole.
    box->LimitText(std::max<int>(kCountDigits, static_cast<int>(maximum.size())));
  }
  // An empty text means there is no kept count to show, and the default selected above remains.
  const std::string preserve = schedule_.preserve > 0 ? std::to_string(schedule_.preserve) : std::string();
  auto* sync = GetControl<ui::ComboBox>(kSyncCount);
  auto* async = GetControl<ui::ComboBox>(kAsyncCount);
  // With no synchronous count to show, the kept count goes to the asynchronous box whatever the
  // node type. Clearing the bit is what lets the not-applicable text pass the range check later.
  if (EqualsIgnoringCase(storageType, "Image File") || EqualsIgnoringCase(partnerDeviceType_, "Vorlanset")) {
    if (sync != nullptr) {
      sync->Enable(false);
      sync->SetText(KeptText("IDS_SNAPSHOTS_SCHEDULER_SNAPSHOTS_COUNT_NA_VALUE"));
    }
    outFlags_ &= ~kSyncCountOut;
    if (!preserve.empty() && async != nullptr) async->SetText(preserve);
  } else if (!preserve.empty()) {
    if (nodeType_ == "1" && sync != nullptr) sync->SetText(preserve);
    if (nodeType_ == "2" && async != nullptr) async->SetText(preserve);
  }

  if (auto* units = GetControl<ui::ComboBox>(kRepeatUnit)) {
    for (const RepeatUnit& unit : kRepeatUnits) units->AddString(GetLocalizationManager().GetText(unit.textId));
    // A period the units cannot show (none, or not whole minutes) shows as once an hour.
    int32_t unit = 0;
    const int32_t count = SplitPeriodIntoUnit(static_cast<int32_t>(schedule_.period), &unit);
    // A period of 7200 seconds splits into 2 with unit 2, so item 1, hours, is selected and the
    // edit shows "2". A period of 90 seconds gives unit 0 and falls back to "1" and hours.
    units->SetCurSel(unit == 0 ? kHoursItem : unit - 1);
    SetDlgItemText(kRepeatCount, unit == 0 ? "1" : std::to_string(count));
  }
  if (auto* edit = GetControl<ui::Edit>(kRepeatCount)) edit->SetLimitText(kRepeatCountDigits);
  if (auto* spin = GetControl<ui::Spin>(kRepeatSpin)) spin->SetRange(1, kLargestRepeatCount);
  // A start time of 0 means none is set, and the current time is offered.
  const os::UtcTime start = schedule_.startTime != 0 ? os::FromUnixSeconds(schedule_.startTime) : os::UtcNow();
  if (const std::optional<os::CalendarTime> local = os::ToLocalCalendar(start)) {
    // Both pickers get the complete local time, one to show the date and the other the time of
    // day; ValidateAndStore joins them again.
    for (int id : {kStartDate, kStartTime}) {
      if (auto* picker = GetControl<ui::DateTime>(id)) picker->SetTime(*local);
    }
  }
  if (auto* time = GetControl<ui::DateTime>(kStartTime)) time->SetFormat("H:mm");
}

// Translates a result's name into the context name its out-parameter gives. A result the
// description did not ask for is dropped silently, so callers need not check first.
void WizardPageSnapshotsScheduler::StoreResult(const std::string& name, const std::string& value) {
  WizardExecutionContext* context = Context();
  const SharedPtr<WizardPageParameter> slot = GetOutParameters()->Find(name);
  if (context != nullptr && slot.Get() != nullptr) context->SetParameterValue(slot->GetSaveIn(), value);
}

void WizardPageSnapshotsScheduler::ClearOutParameters() {
  for (const auto& [name, slot] : GetOutParameters()->GetEntries()) {
    // This parameter can be an input too: LoadSchedule reads the partner's type through it when
    // there is no in-parameter, and clearing it would lose that value.
    if (name != kPartnerDeviceType) StoreResult(name, "");
  }
}

// Works in two phases: every check comes first and the StoreResult calls follow, so a wrong field
// leaves nothing half written. On failure it returns a message and sets wrongControl; an empty
// return means success.
std::string WizardPageSnapshotsScheduler::ValidateAndStore(Fields* fields, int* wrongControl) {
  const auto* check = GetControl<ui::CheckBox>(kEnabledCheck);
  fields->enabled = check != nullptr && check->GetCheck() != 0;
  std::string startText, periodText;
  if (fields->enabled) {
    // The date of one picker with the time of day of the other, as local time.
    os::CalendarTime start;
    if (const auto* date = GetControl<ui::DateTime>(kStartDate)) start = date->GetTime();
    if (const auto* time = GetControl<ui::DateTime>(kStartTime)) {
      // Milliseconds are zeroed as well, so the start falls on a whole second.
      const os::CalendarTime clock = time->GetTime();
      start.hour = clock.hour;
      start.minute = clock.minute;
      start.second = clock.second;
      start.milliseconds = 0;
    }
    if (const std::optional<os::UtcTime> startUtc = os::FromLocalCalendar(start)) {
      fields->start = os::ToUnixSeconds(*startUtc);
      startText = std::to_string(fields->start);
    }
    const uint64_t count = DecimalNumber(GetDlgItemText(kRepeatCount));
    // Also runs for a replica, whose repeat fields are hidden. They still hold what LoadSchedule
    // put there, which is at least 1, so the user is not stopped by a field that cannot be seen.
    if (count == 0) {
      *wrongControl = kRepeatCount;
      return GetLocalizationManager().GetText("IDS_SNAPSHOTS_SCHEDULER_ERR_MSG_PERIOD_CANNOT_BE_ZERO");
    }
    const auto* units = GetControl<ui::ComboBox>(kRepeatUnit);
    const std::string unitText = units != nullptr ? units->GetText() : std::string();
    int64_t minutes = 0;
    // The unit is recognised by its caption, so the captions must come from the same lookup that
    // filled the list. With 2 and the caption for hours, minutes becomes 60 and the period 2 * 60
    // * 60 = 7200 seconds.
    for (const RepeatUnit& unit : kRepeatUnits) {
      if (GetLocalizationManager().GetText(unit.textId) == unitText) minutes = unit.minutes;
    }
    // The edit holds two digits: the period stays far inside 64 bits.
    fields->period = static_cast<int64_t>(std::min<uint64_t>(count, kLargestRepeatCount * 100)) * minutes * 60;
    periodText = std::to_string(fields->period);
  }
  const std::string& maximum = KeptText("IDS_SNAPSHOTS_SCHEDULER_SNAPSHOTS_COUNT_MAXIMUM_VALUE");
  // Turns the "Maximum" choice into "64" before anything else looks at it, so the range check and
  // the stored text both see a number.
  const auto countText = [&](int id) {
    const auto* box = GetControl<ui::ComboBox>(id);
    const std::string text = box != nullptr ? box->GetText() : std::string();
    return text == maximum ? std::to_string(kMaximumCount) : text;
  };
  // The counts are checked even when the check box is cleared.
  const std::string syncText = countText(kSyncCount);
  const std::string asyncText = countText(kAsyncCount);
  const uint64_t syncCount = DecimalNumber(syncText);
  const uint64_t asyncCount = DecimalNumber(asyncText);
  const std::string countError = KeptText("IDS_SNAPSHOTS_SCHEDULER_ERR_MSG_WRONG_COUNT") + " [" +
                                 std::to_string(kMinimumCount) + ", " + std::to_string(kMaximumCount) + "]";
  // The minimum applies only while the count is wanted: a not-applicable text that starts with no
  // digit reads as 0 and must pass once its bit is cleared. The maximum applies either way.
  if (((outFlags_ & kSyncCountOut) != 0 && syncCount < kMinimumCount) || syncCount > kMaximumCount) {
    *wrongControl = kSyncCount;
    return countError;
  }
  if (((outFlags_ & kAsyncCountOut) != 0 && asyncCount < kMinimumCount) || asyncCount > kMaximumCount) {
    *wrongControl = kAsyncCount;
    return countError;
  }
  fields->syncCount = static_cast<int64_t>(syncCount);
  fields->asyncCount = static_cast<int64_t>(asyncCount);
  if ((outFlags_ & kSyncCountOut) != 0 && !syncText.empty()) StoreResult("syncSnapshotsMaxCount", syncText);
  if ((outFlags_ & kAsyncCountOut) != 0 && !asyncText.empty()) StoreResult("asyncSnapshotsMaxCount", asyncText);
  // With the check box cleared both texts are empty, so the period and start are written as empty
  // values beside the "No" below.
  if ((outFlags_ & kPeriodOut) != 0) StoreResult("repeatPeriod", periodText);
  if ((outFlags_ & kStartOut) != 0) StoreResult("autoSnapshotsStartTime", startText);
  StoreResult("snapshotsEnabled", fields->enabled ? "Yes" : "No");
  if (!taskId_.empty()) StoreResult("taskId", taskId_);
  return "";
}

bool WizardPageSnapshotsScheduler::StoreResultsOrShowWhy(Fields* fields) {
  // Clearing first means that a failed check leaves the results empty instead of keeping those of
  // an earlier pass.
  ClearOutParameters();
  int wrongControl = 0;
  const std::string failure = ValidateAndStore(fields, &wrongControl);
  // Success is told by the empty text alone, so each failure message has to be non-empty.
  if (failure.empty()) return true;
  GotoDlgCtrl(wrongControl);
  GetNotificationManager().ShowError("", failure, nullptr);
  return false;
}

WizardStepResult WizardPageSnapshotsScheduler::GetNextStep() {
  Fields fields;
  if (!StoreResultsOrShowWhy(&fields)) {
    // The texts are empty because the error has already been shown; kStay holds the wizard on this
    // page.
    return WizardStepResult::Failure("", "", WizardStepResult::kStay);
  }
  return WizardPageGeneric::GetNextStep();
}

bool WizardPageSnapshotsScheduler::OnWizardFinish() {
  // The checked fields are dropped on return; what later steps need is already in the context.
  Fields fields;
  // The generic finish runs only after the results are stored, and a wrong field prevents it.
  return StoreResultsOrShowWhy(&fields) && WizardPageGeneric::OnWizardFinish();
}
