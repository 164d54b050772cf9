#include "console/dialogs/snapshots/wizard_page_snapshots_scheduler.h"

#include <cstdint>
#include <mutex>
#include <optional>

#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/description/wizard_page_parameters.h"
#include "platform/os/time.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time.h"
#include "platform/ui/controls/notifications.h"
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
    <control type="static" id="34135" text="" x="14" y="76" width="160" height="8"/>
    <control type="combobox" id="3348" x="180" y="74" width="56" height="80" style="tabstop"/>
    <control type="groupbox" id="34143" text="" x="7" y="106" width="320" height="46"/>
    <control type="static" id="34132" text="" x="14" y="124" width="160" height="8"/>
    <control type="combobox" id="3347" x="180" y="122" width="56" height="80" style="tabstop"/>
  </dialog>
</dialogs>)";

constexpr int kStartOnLabel = 34129;
constexpr int kRepeatEveryLabel = 34130;
constexpr int kSyncCountLabel = 34135;
constexpr int kSyncGroup = 34128;
constexpr int kAsyncGroup = 34143;
constexpr int kAsyncCountLabel = 34132;

// The repeat units in list order, with their length.
struct RepeatUnit {
  const char* textId;
  int64_t seconds;
};
constexpr RepeatUnit kRepeatUnits[] = {
    {"IDS_SNAPSHOTS_SCHEDULER_PERIOD_UNITS_MINUTES", 60},
    {"IDS_SNAPSHOTS_SCHEDULER_PERIOD_UNITS_HOURS", 3600},
    {"IDS_SNAPSHOTS_SCHEDULER_PERIOD_UNITS_DAYS", 86400},
    {"IDS_SNAPSHOTS_SCHEDULER_PERIOD_UNITS_WEEKS", 604800},
};
constexpr int kHoursUnit = 1;
constexpr const char* kCountChoices[] = {"2", "3", "5", "10", "20", "30", "50"};
constexpr int kLargestRepeatCount = 99;

void RegisterSchedulerTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kSchedulerTemplate, &error)) {
      GetLogManager().LogError(0, "RegisterSchedulerTemplate>>%s", error.c_str());
    }
  });
}

// A whole decimal number from `first` to `last`; nothing for anything else.
std::optional<int64_t> ParseBounded(const std::string& text, int64_t first, int64_t last) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < first || value > last) return std::nullopt;
  return value;
}

// A count box: a number, or the "Maximum" choice.
std::optional<int64_t> ReadCount(const ui::ComboBox* box, const std::string& maximum) {
  if (box == nullptr) return std::nullopt;
  const std::string text = box->GetText();
  if (text == maximum) return WizardPageSnapshotsScheduler::kMaximumCount;
  return ParseBounded(text, 1, WizardPageSnapshotsScheduler::kMaximumCount);
}

}  // namespace

WizardPageSnapshotsScheduler::WizardPageSnapshotsScheduler(
    const SharedPtr<WizardPageDescriptor>& descriptor, const ILanguageDataProvider* phrases)
    : WizardPageGeneric(descriptor, phrases, kTemplateId) {
  RegisterSchedulerTemplate();
}

bool WizardPageSnapshotsScheduler::OnInitDialog() {
  WizardPageGeneric::OnInitDialog();
  IWizardExecutionController* controller = GetExecutionController();
  WizardExecutionContext* context =
      controller != nullptr ? controller->GetExecutionContext() : nullptr;
  const SharedPtr<WizardPageParameter> partner = GetOutParameters()->Find("partnerDeviceType");
  if (context != nullptr && partner.Get() != nullptr) {
    partnerDeviceType_ = context->GetParameterValue(partner->GetSaveIn());
  }

  const ILanguageDataProvider& texts = GetLocalizationManager();
  SetDlgItemText(kEnabledCheck, texts.GetText("IDS_CHK_CREATE_SNAPSHOTS_AUTOMATICALLY"));
  SetDlgItemText(kStartOnLabel, texts.GetText("IDS_SNAPSHOTS_SCHEDULER_START_ON_LABEL"));
  SetDlgItemText(kRepeatEveryLabel, texts.GetText("IDS_SNAPSHOTS_SCHEDULER_REPEAT_EVERY_LABEL"));
  SetDlgItemText(kSyncCountLabel, texts.GetText("IDS_SNAPSHOTS_SCHEDULER_MAX_SYNC_SNAPSHOTS_COUNT"));
  SetDlgItemText(kAsyncCountLabel, texts.GetText("IDS_SNAPSHOTS_SCHEDULER_MAX_SYNC_SNAPSHOTS_COUNT"));
  SetDlgItemText(kSyncGroup, texts.GetText("IDS_AUTOMATIC_SYNC_SNAPSHOTS_GROUP_LABEL"));
  SetDlgItemText(kAsyncGroup, texts.GetText("IDS_AUTOMATIC_ASYNC_SNAPSHOTS_GROUP_LABEL"));
  if (auto* units = GetControl<ui::ComboBox>(kRepeatUnit)) {
    for (const RepeatUnit& unit : kRepeatUnits) units->AddString(texts.GetText(unit.textId));
    // No schedule yet: once an hour.
    units->SetCurSel(kHoursUnit);
  }
  SetDlgItemText(kRepeatCount, "1");
  const std::string maximum = texts.GetText("IDS_SNAPSHOTS_SCHEDULER_SNAPSHOTS_COUNT_MAXIMUM_VALUE");
  for (int id : {kSyncCount, kAsyncCount}) {
    auto* box = GetControl<ui::ComboBox>(id);
    if (box == nullptr) continue;
    for (const char* choice : kCountChoices) box->AddString(choice);
    box->AddString(maximum);
    box->SetCurSel(0);
  }
  LoadSchedule();
  UpdateScheduleControls();
  return true;
}

bool WizardPageSnapshotsScheduler::OnCommand(int id, int code, ui::Window* control) {
  if (id == kEnabledCheck && code == ui::cmd::kButtonClicked) UpdateScheduleControls();
  return WizardPageGeneric::OnCommand(id, code, control);
}

void WizardPageSnapshotsScheduler::UpdateScheduleControls() {
  const auto* check = GetControl<ui::CheckBox>(kEnabledCheck);
  const bool enabled = check != nullptr && check->GetCheck() != 0;
  for (int id : {kStartDate, kStartTime, kRepeatCount, kRepeatUnit, kSyncCount}) {
    if (ui::Window* window = GetDlgItem(id)) window->Enable(enabled);
  }
}

void WizardPageSnapshotsScheduler::StoreResult(const std::string& name, const std::string& value) {
  IWizardExecutionController* controller = GetExecutionController();
  WizardExecutionContext* context =
      controller != nullptr ? controller->GetExecutionContext() : nullptr;
  const SharedPtr<WizardPageParameter> slot = GetOutParameters()->Find(name);
  if (context != nullptr && slot.Get() != nullptr) context->SetParameterValue(slot->GetSaveIn(), value);
}

std::string WizardPageSnapshotsScheduler::ReadFields(Fields* fields) const {
  const ILanguageDataProvider& texts = GetLocalizationManager();
  const auto* check = GetControl<ui::CheckBox>(kEnabledCheck);
  fields->enabled = check != nullptr && check->GetCheck() != 0;

  const std::optional<int64_t> count = ParseBounded(GetDlgItemText(kRepeatCount), 0, kLargestRepeatCount);
  const auto* units = GetControl<ui::ComboBox>(kRepeatUnit);
  const int unit = units != nullptr ? units->GetCurSel() : -1;
  if (!count || *count == 0 || unit < 0 || unit >= static_cast<int>(std::size(kRepeatUnits))) {
    return texts.GetText("IDS_SNAPSHOTS_SCHEDULER_ERR_MSG_PERIOD_CANNOT_BE_ZERO");
  }
  const std::string maximum = texts.GetText("IDS_SNAPSHOTS_SCHEDULER_SNAPSHOTS_COUNT_MAXIMUM_VALUE");
  const std::optional<int64_t> syncCount = ReadCount(GetControl<ui::ComboBox>(kSyncCount), maximum);
  const std::optional<int64_t> asyncCount = ReadCount(GetControl<ui::ComboBox>(kAsyncCount), maximum);
  if (!syncCount || !asyncCount) {
    return std::string(texts.GetText("IDS_SNAPSHOTS_SCHEDULER_ERR_MSG_WRONG_COUNT"))
        .append(" 1 - ")
        .append(std::to_string(kMaximumCount));
  }
  fields->syncCount = *syncCount;
  fields->asyncCount = *asyncCount;
  fields->period = *count * kRepeatUnits[unit].seconds;
  // The start is the local date of one picker and the local time of the other.
  os::CalendarTime start;
  if (const auto* date = GetControl<ui::DateTime>(kStartDate)) start = date->GetTime();
  if (const auto* time = GetControl<ui::DateTime>(kStartTime)) {
    const os::CalendarTime clock = time->GetTime();
    start.hour = clock.hour;
    start.minute = clock.minute;
    start.second = 0;
    start.milliseconds = 0;
  }
  if (const std::optional<os::UtcTime> startUtc = os::FromLocalCalendar(start)) {
    fields->start = os::ToUnixSeconds(*startUtc);
  }
  return "";
}

std::string WizardPageSnapshotsScheduler::StoreResults() {
  for (const auto& [name, slot] : GetOutParameters()->GetEntries()) {
    if (name != "partnerDeviceType") StoreResult(name, "");
  }
  Fields fields;
  if (std::string wrong = ReadFields(&fields); !wrong.empty()) return wrong;
  StoreResult("snapshotsEnabled", fields.enabled ? "Yes" : "No");
  StoreResult("syncSnapshotsMaxCount", std::to_string(fields.syncCount));
  StoreResult("asyncSnapshotsMaxCount", std::to_string(fields.asyncCount));
  StoreResult("repeatPeriod", std::to_string(fields.period));
  if (fields.start) StoreResult("autoSnapshotsStartTime", std::to_string(*fields.start));
  StoreResult("taskId", taskId_);
  return "";
}

WizardExecutionContext* WizardPageSnapshotsScheduler::Context() const {
  IWizardExecutionController* controller = GetExecutionController();
  return controller != nullptr ? controller->GetExecutionContext() : nullptr;
}

bool WizardPageSnapshotsScheduler::ScheduleTarget(HostID* host, std::string* device) const {
  WizardExecutionContext* context = Context();
  if (context == nullptr || context->GetConnection().Get() == nullptr ||
      context->GetDevice().Get() == nullptr) {
    return false;
  }
  *host = context->GetConnection()->GetHostID();
  *device = context->GetDevice()->GetDeviceId();
  if (device->empty()) *device = context->GetDevice()->GetDeviceName();
  return !host->IsEmpty() && !device->empty();
}

void WizardPageSnapshotsScheduler::LoadSchedule() {
  HostID host;
  std::string device;
  if (!ScheduleTarget(&host, &device)) return;
  std::string error;
  if (!ReadDeviceSchedule(host, device, &schedule_, &error)) {
    GetLogManager().LogWarning("Can't get replication tasks");
    return;
  }
  if (schedule_.createTaskId.empty() && schedule_.removeTaskId.empty()) {
    GetLogManager().LogWarning("No assigned replication tasks");
  }
  taskId_ = schedule_.createTaskId;
  if (auto* check = GetControl<ui::CheckBox>(kEnabledCheck)) check->SetCheck(1);
  if (schedule_.startTime > 0) {
    if (const std::optional<os::CalendarTime> start =
            os::ToLocalCalendar(os::FromUnixSeconds(schedule_.startTime))) {
      for (int id : {kStartDate, kStartTime}) {
        if (auto* picker = GetControl<ui::DateTime>(id)) picker->SetTime(*start);
      }
    }
  }
  // The largest unit that divides the period: 7200 s is 2 hours, 1209600 s 2 weeks.
  for (int unit = static_cast<int>(std::size(kRepeatUnits)) - 1; unit >= 0 && schedule_.period > 0; --unit) {
    const int64_t size = kRepeatUnits[unit].seconds;
    if (schedule_.period % size != 0 || schedule_.period / size > kLargestRepeatCount) continue;
    SetDlgItemText(kRepeatCount, std::to_string(schedule_.period / size));
    if (auto* units = GetControl<ui::ComboBox>(kRepeatUnit)) units->SetCurSel(unit);
    break;
  }
  if (schedule_.preserve > 0) {
    if (auto* box = GetControl<ui::ComboBox>(kSyncCount)) box->SetText(std::to_string(schedule_.preserve));
  }
}

bool WizardPageSnapshotsScheduler::SaveSchedule() {
  HostID host;
  std::string device;
  WizardExecutionContext* context = Context();
  if (!ScheduleTarget(&host, &device) || !context->GetRunWizardName().empty()) return true;
  Fields fields;
  if (!ReadFields(&fields).empty()) return false;
  DeviceSchedule wanted;
  wanted.startTime = fields.start.value_or(0);
  wanted.period = fields.period;
  wanted.preserve = fields.syncCount;
  std::string error;
  if (!WriteDeviceSchedule(host, device, schedule_, fields.enabled, wanted, &error)) {
    GetNotificationManager().ShowErrorEx("", error, "", false, nullptr);
    return false;
  }
  // What the server holds now is the page's starting point again.
  ReadDeviceSchedule(host, device, &schedule_, &error);
  return true;
}

WizardStepResult WizardPageSnapshotsScheduler::GetNextStep() {
  if (!StoreResultsOrShowWhy() || !SaveSchedule()) {
    return WizardStepResult::Failure("", "", WizardStepResult::kStay);
  }
  return WizardPageGeneric::GetNextStep();
}

bool WizardPageSnapshotsScheduler::OnWizardFinish() {
  return StoreResultsOrShowWhy() && SaveSchedule() && WizardPageGeneric::OnWizardFinish();
}

bool WizardPageSnapshotsScheduler::StoreResultsOrShowWhy() {
  const std::string failure = StoreResults();
  if (failure.empty()) return true;
  GetNotificationManager().ShowErrorEx("", failure, "", false, nullptr);
  return false;
}
