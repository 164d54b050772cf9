#include "console/pages/server/host_performance_page.h"

#include <algorithm>
#include <cstdlib>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/dialogs/server/server_options_dialog.h"
#include "console/model/advanced_server_options.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/pages/server/performance/bitmap_file.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "platform/os/file_system.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/desktop/file_dialog.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/window_capture.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/window/command_update.h"

namespace {

constexpr const char* kWholeServerSource = "server";
constexpr const char* kGraphFileExtension = ".bmp";
constexpr int kChoiceComboWidth = 200;
constexpr double kComboTextFactor = 1.4;
constexpr int kDeviceComboWidth = 150;

struct PerformanceToolButton {
  int id;
  int icon;
  const char* key;
};

constexpr PerformanceToolButton kPerformanceButtons[] = {
    {HostPerformancePage::kRefreshCommand, HostPerformancePage::kRefreshIcon, "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_REFRESH"},
    {HostPerformancePage::kSaveCommand, HostPerformancePage::kSaveIcon, "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SAVE"},
    {HostPerformancePage::kLastHourCommand, 0, "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LAST_HOUR"},
    {HostPerformancePage::kLast24HoursCommand, 0, "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_HOURS"},
};

// The labels, in the order of the bar.
constexpr const char* kPerformanceLabelKeys[] = {"IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LABEL_PERIOD",
                                      "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_COMBO_CAPTION",
                                      "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SOURCE_CAPTION",
                                      "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LABEL_DEVICES"};

constexpr const char* kServerCounterKeys[] = {
    "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_DEFAULT_COUNTER", "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_CPU_LOAD",
    "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_RAM_LOAD", "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_TOTAL_IOPS",
    "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_TOTAL_BANDWIDTH"};
constexpr const char* kTargetCounterKeys[] = {
    "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_READ_BANDWIDTH", "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_WRITE_BANDWIDTH",
    "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_TOTAL_BANDWIDTH", "IDS_CONSOLE_PAGE_HOST_PERFORMANCE_TOTAL_IOPS"};

std::string PerformanceText(const char* key) { return GetLocalizationManager().GetText(key); }

std::string PerformanceServerKey(const SharedPtr<SnapinItem>& item) {
  return item.Get() != nullptr ? HostPerformanceView::ServerName(item->GetHostID()) : std::string();
}

bool TargetHasDevices(const Target& target) {
  const SharedPtr<Target::Devices> devices = target.GetDevices();
  return devices.Get() != nullptr && !devices->empty();
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

}  // namespace

HostPerformancePage::HostPerformancePage()
    : performanceOptions_(GetConfigurationManager().GetPerformanceOptions()),
      caption_(PerformanceText("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_CAPTION")),
      images_(new ui::ImageManager()) {}

HostPerformancePage::~HostPerformancePage() { Destroy(); }

bool HostPerformancePage::Create(ui::Window* parent, int) {
  if (!ui::Window::Create(parent, kPageId, "HostPerformancePage", "HostPerformancePage", ui::Rect{0, 0, 10, 10}, 0)) {
    return false;
  }
  for (const int icon : {kRefreshIcon, kSaveIcon, kPeriodIcon}) {
    images_->SetIcon(static_cast<uint32_t>(icon), ui::ResourceIcons().Get(static_cast<uint32_t>(icon), 16));
  }
  if (toolBar_.CreateIn(this, kToolBarId, ui::Rect{0, 0, 10, kBarHeight}, images_.get())) {
    for (int i = 0; i < 2; ++i) {
      toolBar_.AddButton(kPerformanceButtons[i].id, PerformanceText(kPerformanceButtons[i].key), static_cast<uint32_t>(kPerformanceButtons[i].icon),
                         ui::ButtonStyle::kIconAndCaption);
    }
    toolBar_.AddLabel(PerformanceText(kPerformanceLabelKeys[0]), static_cast<uint32_t>(kPeriodIcon));
    toolBar_.AddButton(kLastHourCommand, PerformanceText(kPerformanceButtons[2].key), 0, ui::ButtonStyle::kCaption);
    toolBar_.AddButton(kLast24HoursCommand, PerformanceText(kPerformanceButtons[3].key), 0, ui::ButtonStyle::kCaption);
    toolBar_.AddLabel(PerformanceText(kPerformanceLabelKeys[1]));
    toolBar_.AddComboBox(kCounterCombo, kChoiceComboWidth);
    toolBar_.AddLabel(PerformanceText(kPerformanceLabelKeys[2]));
    toolBar_.AddComboBox(kSourceCombo, kChoiceComboWidth);
    toolBar_.AddLabel(PerformanceText(kPerformanceLabelKeys[3]));
    toolBar_.AddComboBox(kDevicesCombo, kDeviceComboWidth);
    ShowDevices(false);
  }
  view_.Create(this, ui::Rect{-1, kBarHeight, 799, kBarHeight + 300});
  view_.context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick,
                             [this](ui::markup::Element& link, ui::markup::EventArgs& args) {
                               args.handled = true;
                               OnInfoLink(std::atoi(link.tag().c_str()));
                             });
  return true;
}

bool HostPerformancePage::IsPageHidden() const {
  if (item_.Get() == nullptr) return true;
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(item_->GetHostID(), connection) || connection.Get() == nullptr) return true;
  return connection->GetState() != Connection::kConnected || connection->GetVSAServer().Get() != nullptr;
}

void HostPerformancePage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool force) {
  bool changed = force;
  if (item_.Get() != nullptr && !force) {
    changed = item.Get() == nullptr ||
              (!item->IsEqual(item_) && !item->GetHostID().IsEqual(item_->GetHostID()));
  }
  // The first item given without force is only kept; the page draws it when it is shown.
  if (item_.Get() == nullptr) stale_ = true;
  item_ = item;
  if (changed) {
    serverName_ = PerformanceServerKey(item_);
    UpdateItem({});
  }
}

void HostPerformancePage::UpdateItem(const SharedPtr<SnapinItem>&) {
  serverName_ = PerformanceServerKey(item_);
  LoadChartSettings();
  Draw(deviceName_.empty() ? sourceName_ : deviceName_);
  settings_.deviceChart = isTarget_;
  settings_.counter = counterIndex_;
  settings_.device = deviceName_;
  settings_.target = sourceName_;
  settings_.type = sourceIndex_;
  StoreSettings();
}

void HostPerformancePage::OnPageActivate() {
  if (stale_) UpdateItem({});
}

void HostPerformancePage::Draw(const std::string& objectName) {
  // A page that is not shown downloads nothing: it draws when it is shown.
  if (!IsVisible()) {
    stale_ = true;
    return;
  }
  stale_ = false;
  view_.SetParameters(PerformanceViewParameters{item_, clientRect_, period_, counterIndex_, objectName, isTarget_});
}

void HostPerformancePage::StoreSettings() {
  performanceOptions_.SetHostSettings(serverName_, settings_.deviceChart, settings_.period, settings_.counter,
                                      settings_.type, settings_.device, settings_.target);
}

void HostPerformancePage::LoadChartSettings() {
  settings_ = performanceOptions_.GetHostSettings(serverName_);
  counterIndex_ = settings_.counter;
  sourceIndex_ = settings_.type;
  period_ = settings_.period;
  sourceName_ = settings_.target;
  isTarget_ = settings_.deviceChart;
  deviceName_ = settings_.device;
  FillCounters();
  const SharedPtr<Target> chosen = FillSources();
  FillDevices(chosen, deviceName_);
  ShowDevices(chosen.Get() != nullptr);
  UpdatePeriodChecks();
  if (toolBar_.ComboGetCurSel(kSourceCombo) == 0 && !EqualsIgnoringCase(sourceName_, kWholeServerSource)) {
    // The stored target is gone or has no devices left: the whole server, stored so.
    settings_.deviceChart = false;
    settings_.counter = 0;
    settings_.type = 0;
    settings_.target = kWholeServerSource;
    settings_.device.clear();
    StoreSettings();
    LoadChartSettings();
  }
}

void HostPerformancePage::FillCounters() {
  toolBar_.ComboResetContent(kCounterCombo);
  if (sourceIndex_ != 0) {
    for (const char* key : kTargetCounterKeys) toolBar_.ComboAddString(kCounterCombo, PerformanceText(key));
  } else {
    for (const char* key : kServerCounterKeys) toolBar_.ComboAddString(kCounterCombo, PerformanceText(key));
  }
  toolBar_.ComboSetCurSel(kCounterCombo, counterIndex_);
  // Room for the chosen counter's name in any language.
  toolBar_.ComboFitToEntries(kCounterCombo, kComboTextFactor, kChoiceComboWidth);
}

SharedPtr<Target> HostPerformancePage::FillSources() {
  toolBar_.ComboResetContent(kSourceCombo);
  toolBar_.ComboAddString(kSourceCombo, PerformanceText("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_DEFAULT_SOURSE"));
  toolBar_.ComboSetCurSel(kSourceCombo, 0);
  SharedPtr<Target> chosen;
  const SharedPtr<Connection> connection = item_.Get() != nullptr ? item_->GetConnection() : SharedPtr<Connection>();
  const SharedPtr<Connection::Targets> targets =
      connection.Get() != nullptr ? connection->GetTargets() : SharedPtr<Connection::Targets>();
  if (targets.Get() == nullptr) return chosen;
  for (const SharedPtr<Target>& target : *targets) {
    if (target.Get() == nullptr || !TargetHasDevices(*target)) continue;
    toolBar_.ComboAddString(kSourceCombo, target->GetAlias());
    if (!sourceName_.empty() && !EqualsIgnoringCase(sourceName_, kWholeServerSource) &&
        EqualsIgnoringCase(sourceName_, target->GetName())) {
      toolBar_.ComboSetCurSel(kSourceCombo, toolBar_.ComboGetCount(kSourceCombo) - 1);
      chosen = target;
    }
  }
  return chosen;
}

void HostPerformancePage::FillDevices(const SharedPtr<Target>& target, const std::string& chosen) {
  toolBar_.ComboResetContent(kDevicesCombo);
  toolBar_.ComboAddString(kDevicesCombo, PerformanceText("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_DEFAULT_DEVICES"));
  toolBar_.ComboSetCurSel(kDevicesCombo, 0);
  bool matched = false;
  if (target.Get() != nullptr && target->GetDevices().Get() != nullptr) {
    for (const SharedPtr<Device>& device : *target->GetDevices()) {
      if (device.Get() == nullptr) continue;
      toolBar_.ComboAddString(kDevicesCombo, device->GetDeviceName());
      if (!chosen.empty() && EqualsIgnoringCase(device->GetDeviceName(), chosen)) {
        toolBar_.ComboSetCurSel(kDevicesCombo, toolBar_.ComboGetCount(kDevicesCombo) - 1);
        matched = true;
      }
    }
  }
  if (!matched) deviceName_.clear();
}

void HostPerformancePage::ShowDevices(bool show) {
  toolBar_.SetControlVisible(kDevicesCombo, show);
  toolBar_.SetControlVisibleAt(toolBar_.FindControl(kDevicesCombo) - 1, show);
}

void HostPerformancePage::UpdatePeriodChecks() {
  for (const int id : {kLastHourCommand, kLast24HoursCommand}) {
    ui::CommandUpdate update(id);
    OnUpdateCommand(update);
    toolBar_.ApplyUpdate(update);
  }
}

void HostPerformancePage::OnUpdateCommand(ui::CommandUpdate& update) {
  switch (update.id()) {
    case kLastHourCommand: update.SetCheck(period_ == PerformanceChart::kLastHour ? 1 : 0); return;
    case kLast24HoursCommand: update.SetCheck(period_ == PerformanceChart::kLast24Hours ? 1 : 0); return;
    default: PlainPage<ui::Window>::OnUpdateCommand(update);
  }
}

SharedPtr<Target> HostPerformancePage::TargetByAlias(const std::string& alias) const {
  const SharedPtr<Connection> connection = item_.Get() != nullptr ? item_->GetConnection() : SharedPtr<Connection>();
  const SharedPtr<Connection::Targets> targets =
      connection.Get() != nullptr ? connection->GetTargets() : SharedPtr<Connection::Targets>();
  if (targets.Get() == nullptr) return {};
  for (const SharedPtr<Target>& target : *targets) {
    if (target.Get() != nullptr && EqualsIgnoringCase(target->GetAlias(), alias)) return target;
  }
  return {};
}

void HostPerformancePage::ChoosePeriod(int period) {
  if (period_ == period) return;
  period_ = period;
  settings_.period = period;
  StoreSettings();
  UpdateItem({});
}

void HostPerformancePage::ChooseSource() {
  sourceIndex_ = toolBar_.ComboGetCurSel(kSourceCombo);
  bool showDevices = false;
  if (sourceIndex_ != 0) {
    if (const SharedPtr<Target> target = TargetByAlias(toolBar_.ComboGetText(kSourceCombo, sourceIndex_));
        target.Get() != nullptr) {
      counterIndex_ = 0;
      sourceName_ = target->GetName();
      isTarget_ = true;
      FillDevices(target, {});
      showDevices = TargetHasDevices(*target);
    }
  } else {
    isTarget_ = false;
    counterIndex_ = 0;
    deviceName_.clear();
    sourceName_ = kWholeServerSource;
  }
  ShowDevices(showDevices);
  settings_.counter = counterIndex_;
  settings_.type = sourceIndex_;
  settings_.target = sourceName_;
  settings_.device = deviceName_;
  settings_.deviceChart = isTarget_;
  StoreSettings();
  UpdateItem({});
}

void HostPerformancePage::ChooseDevice() {
  deviceIndex_ = toolBar_.ComboGetCurSel(kDevicesCombo);
  const std::string text = toolBar_.ComboGetText(kDevicesCombo, deviceIndex_);
  if (deviceIndex_ != 0 && !text.empty()) {
    deviceName_ = text;
    settings_.device = deviceName_;
  } else if (deviceIndex_ == 0) {
    const int source = toolBar_.ComboGetCurSel(kSourceCombo);
    if (source > 0) {
      if (const SharedPtr<Target> target = TargetByAlias(toolBar_.ComboGetText(kSourceCombo, source)); target.Get()) {
        sourceName_ = target->GetName();
      }
    }
    deviceName_.clear();
    settings_.device.clear();
    settings_.target = sourceName_;
  }
  StoreSettings();
  UpdateItem({});
}

bool HostPerformancePage::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kRefreshCommand: UpdateItem({}); return true;
    case kSaveCommand: SaveGraph(); return true;
    case kLastHourCommand: ChoosePeriod(PerformanceChart::kLastHour); return true;
    case kLast24HoursCommand: ChoosePeriod(PerformanceChart::kLast24Hours); return true;
    case kCounterCombo:
      if (code != ui::cmd::kComboSelChange) return true;
      counterIndex_ = toolBar_.ComboGetCurSel(kCounterCombo);
      settings_.counter = counterIndex_;
      StoreSettings();
      UpdateItem({});
      return true;
    case kSourceCombo:
      if (code == ui::cmd::kComboSelChange) ChooseSource();
      return true;
    case kDevicesCombo:
      if (code == ui::cmd::kComboSelChange) ChooseDevice();
      return true;
    default: return PlainPage<ui::Window>::OnCommand(id, code, control);
  }
}

void HostPerformancePage::Localize() {
  caption_ = PerformanceText("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_CAPTION");
  if (toolBar_.IsCreated()) {
    for (const PerformanceToolButton& button : kPerformanceButtons) toolBar_.SetCaption(button.id, PerformanceText(button.key));
    int label = 0;
    for (int i = 0; i < toolBar_.GetControlCount() && label < 4; ++i) {
      if (toolBar_.GetControlId(i) == 0 && !toolBar_.IsSeparator(i)) toolBar_.SetCaptionAt(i, PerformanceText(kPerformanceLabelKeys[label++]));
    }
  }
  LoadChartSettings();
  view_.Localize();
}

void HostPerformancePage::OnSize(int width, int height) {
  if (toolBar_.IsCreated()) toolBar_.Move(ui::Rect{0, 0, width, kBarHeight});
  clientRect_ = ui::Rect{0, 0, width, std::max(0, height - kBarHeight)};
  if (!view_.IsCreated()) return;
  view_.Move(ui::Rect{-1, kBarHeight, width + 1, height});
  // A resize shows the whole target, without the chosen device, until the next refresh.
  if (item_.Get() != nullptr) Draw(sourceName_);
}

ui::Rect HostPerformancePage::SavedPictureRect() const {
  const ui::Size size = view_.GetClientSize();
  return ui::Rect{0, kBarHeight, size.width, kBarHeight + size.height - kSavedPictureCut};
}

bool HostPerformancePage::SaveGraphTo(std::string path) {
  if (!EndsWithNoCase(path, kGraphFileExtension)) path += kGraphFileExtension;
  UpdateItem({});
  const std::string bytes = BitmapFileBytes(ui::CaptureWindow(view_, SavedPictureRect()));
  if (!bytes.empty() && os::ReplaceFileContent(path, bytes) == os::kErrorSuccess) return true;
  GetNotificationManager().ShowError(PerformanceText("IDS_APP_TITLE"),
                                     GetLocalizationManager().FormatText("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SAVE_FAILED", path),
                                     this);
  return false;
}

void HostPerformancePage::SaveGraph() {
  ui::FileDialog dialog(ui::FileDialog::Kind::kSave, nullptr);
  dialog.SetFilter("Bitmap Files(*.bmp)|*.bmp||");
  if (dialog.DoModal() != ui::id::kOk) return;
  SaveGraphTo(dialog.GetPathName());
}

void HostPerformancePage::OnInfoLink(int tag) {
  if (tag != PerformanceChart::kEnableMonitorLink || item_.Get() == nullptr) return;
  const HostID host = item_->GetHostID();
  ServerOptionsDialog dialog(host);
  dialog.SetStartPage(ServerOptionsDialog::kPerformancePage);
  if (dialog.DoModal() != ui::id::kOk) return;
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  controller->InitiateUpdateServerOptions(host, &dialog);
  const SharedPtr<Connection> connection = item_->GetConnection();
  const SharedPtr<AdvancedServerOptions> options =
      connection.Get() != nullptr ? connection->GetAdvancedServerOptions() : SharedPtr<AdvancedServerOptions>();
  if (options.Get() != nullptr && EqualsIgnoringCase(options->GetPerformanceMonitorEnabled(), "yes")) UpdateItem({});
}
