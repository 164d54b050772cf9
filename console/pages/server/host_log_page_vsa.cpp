#include "console/pages/server/host_log_page_vsa.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/vsa_server.h"
#include "console/pages/server/log_page_entries.h"
#include "console/plugins/loader/process_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/logs/logs_info.h"
#include "control_client/response.h"
#include "foundation/text/time_text.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/ui/app/wait_cursor.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr int kHeaderHeight = 50;
constexpr ui::Rect kFileLabelRect{21, 21, 91, 41};
constexpr ui::Rect kSelectorRect{93, 21, 293, 221};
constexpr std::size_t kMaxErrorDetails = 255;

// The copy's last change as "%X  %x": its time, two blanks, its date, in local time.
std::string ChangeTimeText(const os::FileInfo& info) {
  const os::CalendarTime local =
      LocalCalendarOf(std::chrono::time_point_cast<os::FileTimeUnits>(info.last_write_time));
  std::tm when{};
  when.tm_year = local.year - 1900;
  when.tm_mon = local.month - 1;
  when.tm_mday = local.day;
  when.tm_hour = local.hour;
  when.tm_min = local.minute;
  when.tm_sec = local.second;
  when.tm_wday = local.day_of_week;
  char text[128];
  return std::strftime(text, sizeof text, "%X  %x", &when) == 0 ? std::string() : std::string(text);
}

}  // namespace

HostLogPageVSA::HostLogPageVSA() = default;

HostLogPageVSA::~HostLogPageVSA() { Destroy(); }

bool HostLogPageVSA::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "HostLogPageVSA", "", ui::Rect{0, 0, 10, 10}, 0)) return false;
  header_.Create(this, kHeaderId, ui::Rect{1, 1, 101, 1 + kHeaderHeight});
  fileLabel_.Create(this, kFileLabelId, kFileLabelRect);
  selector_.Create(this, kSelectorId, "", kSelectorRect, ui::cs::kDropDownList);
  viewer_.Create(this);
  header_.AddTask(kUpdateTask, updateText_, true);
  header_.SetLinkClickHandler([this](ui::markup::Element& link, ui::markup::EventArgs& args) {
    args.handled = true;
    if (link.type_name() != "Hyperlink") return;
    const std::string tag = link.tag();
    if (!tag.empty() && tag.find_first_not_of("0123456789") == std::string::npos && tag.size() < 10) {
      RunTask(static_cast<unsigned>(std::stoul(tag)));
    }
  });
  Localize();
  return true;
}

VSAServer* HostLogPageVSA::Appliance() const {
  const SharedPtr<Connection> connection = item_.Get() != nullptr ? item_->GetConnection() : SharedPtr<Connection>();
  return connection.Get() != nullptr ? connection->GetVSAServer().Get() : nullptr;
}

bool HostLogPageVSA::IsConnected() const { return ConnectionStateOf(item_) == Connection::kConnected; }

bool HostLogPageVSA::IsPageHidden() const { return Appliance() == nullptr; }

void HostLogPageVSA::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_LOG_VSA_CAPTION");
  updateText_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_LOG_BUTTON_UPDATE");
  lastUpdateLabel_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_LOG_LABEL_LAST_UPDATE");
  fileLabel_.SetMarkupText(
      std::string("<Page><StackPanel Orientation='Horizontal' Background='#ffffff'>"
                  "<TextBlock Foreground='#000000' TextWrapping='Wrap' Margin='0, 2, 0, 0' FontSize='12' "
                  "VerticalAlignment='Top'>")
          .append(ui::markup::EscapeText(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_LOG_LABEL_VSA_LOG_FILE")))
          .append(":</TextBlock></StackPanel></Page>"));
  UpdateHeaderTitle();
  UpdateHeaderTask();
}

void HostLogPageVSA::UpdateHeaderTitle() {
  header_.SetTitle(std::string(lastUpdateLabel_).append("  ").append(lastUpdateTime_));
  header_.Render();
}

void HostLogPageVSA::SetUpdateTaskVisible(bool visible) {
  header_.SetTaskVisible(kUpdateTask, visible);
  header_.Render();
}

void HostLogPageVSA::UpdateHeaderTask() {
  if (IsConnected()) {
    header_.SetTaskCaption(kUpdateTask, updateText_);
    SetUpdateTaskVisible(true);
  } else {
    SetUpdateTaskVisible(false);
  }
}

void HostLogPageVSA::FillLogList() {
  VSAServer* appliance = Appliance();
  if (appliance == nullptr) {
    selector_.Enable(false);
    return;
  }
  selector_.ResetContent();
  LVLogsInfo& logs = appliance->GetLogs();
  entries_.clear();
  const LogSelectorChoices choices = MakeLogSelectorChoices(logs.Entries(), false);
  selector_.Enable(!choices.texts.empty());
  for (std::size_t i = 0; i < choices.texts.size(); ++i) {
    const int position = selector_.InsertString(static_cast<int>(i), choices.texts[i]);
    if (position < 0) break;
    entries_.resize(std::max(entries_.size(), static_cast<std::size_t>(position) + 1));
    entries_[static_cast<std::size_t>(position)] = logs.Entries()[i];
  }
  const int remembered = logs.ViewContext().GetSelection();
  selector_.SetCurSel(std::min(remembered >= 0 ? remembered : choices.defaultPosition, selector_.GetCount() - 1));
}

SharedPtr<LVLog> HostLogPageVSA::SelectedEntry() const {
  const int position = selector_.GetCurSel();
  if (position < 0 || position >= static_cast<int>(entries_.size())) return {};
  return entries_[static_cast<std::size_t>(position)];
}

void HostLogPageVSA::ShowSelectedLog() {
  if (!IsVisible()) return;
  lastUpdateTime_.clear();
  const SharedPtr<LVLog> entry = SelectedEntry();
  if (entry.Get() == nullptr || item_.Get() == nullptr) {
    viewer_.ShowText("");
  } else if (!FindLocalCopy(*entry, item_->GetHostID(), true)) {
    viewer_.ShowText(GetLocalizationManager().GetText("IDS_WRN_MESSAGE_LOG_FILE_HAS_NOT_BEEN_DOWNLOADED_YET"));
  } else {
    ShowCopy(entry->localPath);
  }
  UpdateHeaderTitle();
}

void HostLogPageVSA::ShowCopy(const std::string& path) {
  os::File file;
  const os::ErrorCode opened = file.Open(path, os::kAccessRead, os::kShareWrite, os::FileDisposition::kOpenExisting);
  if (opened != os::kErrorSuccess) {
    GetNotificationManager().ShowErrorEx("", GetLocalizationManager().GetText("IDS_ERR_MSG_LOG_FILE_OPEN_FAILED"),
                                         os::ErrorText(opened).substr(0, kMaxErrorDetails), false, this);
    viewer_.ShowText("");
    return;
  }
  os::FileInfo info;
  std::uint64_t size = 0;
  if (file.Size(&size) != os::kErrorSuccess) {
    viewer_.ShowText("");
    return;
  }
  if (file.Info(&info) == os::kErrorSuccess) lastUpdateTime_ = ChangeTimeText(info);
  if (size >= kMaxShownSize) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string message = GetLocalizationManager().FormatText("IDS_WRN_MESSAGE_LOG_FILE_IS_TOO_BIG", name);
    GetNotificationManager().ShowWarning("", message, "");
    viewer_.ShowText(message);
    return;
  }
  const ui::WaitCursor wait;
  std::string content(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  if (size > 0 && file.ReadAt(0, content.data(), content.size(), &done) != os::kErrorSuccess) done = 0;
  content.resize(done);
  viewer_.ShowText(content);
}

void HostLogPageVSA::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  connectionState_ = ConnectionStateOf(item_);
  FillLogList();
  if (selector_.GetCount() > 0) ShowSelectedLog();
  UpdateHeaderTask();
}

void HostLogPageVSA::ShowAgainIfChanged() {
  UpdateHeaderTask();
  if (!NeedsShowingAgain(item_, shownItem_, connectionState_) || !IsVisible()) return;
  ShowSelectedLog();
  shownItem_ = item_;
}

void HostLogPageVSA::OnPageDeactivate() {
  if (VSAServer* appliance = Appliance()) {
    appliance->GetLogs().ViewContext().SetSelection(selector_.GetCurSel());
  } else {
    selector_.Enable(false);
  }
}

void HostLogPageVSA::RunTask(unsigned task) {
  if (task != kUpdateTask || item_.Get() == nullptr) return;
  const SharedPtr<LVLog> entry = SelectedEntry();
  ConsoleFrontController* controller = GetFrontController();
  if (entry.Get() == nullptr || controller == nullptr) return;
  if (!controller->DownloadApplianceLog(item_->GetHostID(), entry)) return;
  const SharedPtr<CLVResponse> reply = GetProcessManager().GetLastResponse();
  if (reply.Get() != nullptr && !reply->IsOK()) {
    GetNotificationManager().ShowServerCommandError(reply);
    return;
  }
  ShowSelectedLog();
}

bool HostLogPageVSA::OnCommand(int id, int code, ui::Window* control) {
  if (id == kSelectorId && code == ui::cmd::kComboSelChange) {
    ShowSelectedLog();
    return true;
  }
  return PlainPage<ui::Window>::OnCommand(id, code, control);
}

void HostLogPageVSA::OnSize(int width, int height) {
  const int inner = std::max(0, width - 2);
  if (header_.IsCreated()) header_.Move(ui::Rect{1, 1, 1 + inner, 1 + kHeaderHeight});
  if (viewer_.IsCreated()) {
    viewer_.Move(ui::Rect{1, 1 + kHeaderHeight, 1 + inner, 1 + kHeaderHeight + std::max(0, height - 52)});
  }
}
