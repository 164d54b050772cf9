#include "console/pages/server/host_log_page.h"

#include <algorithm>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/pages/server/log_page_entries.h"
#include "console/pages/server/log_page_tool_bar.h"
#include "console/plugins/loader/process_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/logs/logs_info.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/syntax_edit/syntax_edit.h"
#include "platform/ui/window/command_update.h"

namespace {

void ShowOpenFailed(const std::string& details, ui::Window* parent) {
  GetNotificationManager().ShowErrorEx("", GetLocalizationManager().GetText("IDS_ERR_MSG_LOG_FILE_OPEN_FAILED"), details, false, parent);
}

}  // namespace

HostLogPage::HostLogPage() : caption_(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_LOG_CAPTION")), images_(new ui::ImageManager()) {}

HostLogPage::~HostLogPage() { Destroy(); }

bool HostLogPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "HostLogPage", "LVHostServerLogPage", ui::Rect{0, 0, 10, 10}, 0)) {
    return false;
  }
  labelIndex_ = log_page_tool_bar::Build(toolBar_, this, *images_, true,
                                         GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_LOG_LABEL_LOG_FILE"));
  viewer_.Create(this);
  if (ConsoleFrontController* controller = GetFrontController()) controller->RegisterVisibilityListener(this);
  UpdateCommandStates();
  return true;
}

LVLogsInfo* HostLogPage::Logs() const {
  const SharedPtr<Connection> connection = item_.Get() != nullptr ? item_->GetConnection() : SharedPtr<Connection>();
  return connection.Get() != nullptr ? connection->GetLogsInfo() : nullptr;
}

bool HostLogPage::IsPageHidden() const { return ConnectionStateOf(item_) != Connection::kConnected; }

void HostLogPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  if (!reload_ && item_.Get() != nullptr && item_->IsEqual(item)) return;
  viewer_.CloseFindDialog();
  item_ = item;
  connectionState_ = ConnectionStateOf(item_);
  FillLogList();
  if (toolBar_.ComboGetCount(kSelectorId) > 0) ShowSelectedLog();
  UpdateCommandStates();
}

void HostLogPage::UpdateItem(const SharedPtr<SnapinItem>&) {
  ShowAgainIfChanged();
  reload_ = false;
}

void HostLogPage::ShowAgainIfChanged() {
  UpdateCommandStates();
  if (!NeedsShowingAgain(item_, shownItem_, connectionState_) || !IsVisible()) return;
  ShowSelectedLog();
  shownItem_ = item_;
}

void HostLogPage::OnPageDeactivate() {
  if (LVLogsInfo* logs = Logs()) {
    logs->ViewContext().SetSelection(0);
    viewer_.CloseFindDialog();
    reload_ = true;
  } else {
    hasLogs_ = false;
  }
}

int HostLogPage::FillSelector(LVLogsInfo& logs) {
  toolBar_.ComboResetContent(kSelectorId);
  entries_ = logs.Entries();
  const LogSelectorChoices choices = MakeLogSelectorChoices(entries_, true);
  for (const std::string& text : choices.texts) toolBar_.ComboAddString(kSelectorId, text);
  return choices.texts.empty() ? -1 : choices.defaultPosition;
}

void HostLogPage::FillLogList() {
  LVLogsInfo* logs = Logs();
  if (logs == nullptr) {
    hasLogs_ = false;
    return;
  }
  const int defaultPosition = FillSelector(*logs);
  hasLogs_ = defaultPosition >= 0;
  const int remembered = logs->ViewContext().GetSelection();
  const int position = remembered >= 0 ? remembered : defaultPosition;
  toolBar_.ComboSetCurSel(kSelectorId, std::min(position, toolBar_.ComboGetCount(kSelectorId) - 1));
}

SharedPtr<LVLog> HostLogPage::SelectedEntry() const {
  const int position = toolBar_.ComboGetCurSel(kSelectorId);
  if (position < 0 || position >= static_cast<int>(entries_.size())) return {};
  return entries_[static_cast<size_t>(position)];
}

void HostLogPage::ShowSelectedLog() {
  if (!IsVisible()) return;
  const SharedPtr<LVLog> entry = SelectedEntry();
  if (entry.Get() == nullptr || item_.Get() == nullptr) {
    viewer_.ShowText("");
    UpdateCommandStates();
    return;
  }
  if (!FindLocalCopy(*entry, item_->GetHostID(), false)) {
    viewer_.ShowText(GetLocalizationManager().GetText("IDS_WRN_MESSAGE_LOG_FILE_HAS_NOT_BEEN_DOWNLOADED_YET"));
  } else if (viewer_.Open(entry->localPath)) {
    viewer_.SetCaret({1, 1});
    viewer_.SetTopRow(1);
  } else {
    // The viewer gives no reason of its own: the copy that would not open is named.
    ShowOpenFailed(entry->localPath, this);
    viewer_.ShowText("");
  }
  UpdateCommandStates();
}

void HostLogPage::UpdateLog() {
  if (item_.Get() == nullptr) return;
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  const HostID server = item_->GetHostID();
  const std::string chosen = toolBar_.ComboGetText(kSelectorId, toolBar_.ComboGetCurSel(kSelectorId));
  LVLogsInfo* logs = controller->RefreshLogFiles(server) ? Logs() : nullptr;
  if (logs != nullptr) {
    FillSelector(*logs);
    toolBar_.ComboSetCurSel(kSelectorId, 0);
    for (int i = 0; i < toolBar_.ComboGetCount(kSelectorId); ++i) {
      if (EqualsIgnoringCase(toolBar_.ComboGetText(kSelectorId, i), chosen)) {
        toolBar_.ComboSetCurSel(kSelectorId, i);
        break;
      }
    }
  } else {
    toolBar_.ComboSetCurSel(kSelectorId, 0);
  }
  const SharedPtr<LVLog> entry = SelectedEntry();
  if (entry.Get() == nullptr) return;
  const bool delivered = controller->DownloadServerLog(server, entry);
  if (entry->notEnoughSpace) {
    ShowOpenFailed(GetLocalizationManager().GetText("IDS_MSG_NOT_ENOUGH_FREE_DISK_SPACE"), this);
    return;
  }
  if (!delivered) return;
  const SharedPtr<CLVResponse> reply = GetProcessManager().GetLastResponse();
  if (reply.Get() != nullptr && !reply->IsOK()) {
    ShowOpenFailed(reply->GetDescription(), this);
    return;
  }
  ShowSelectedLog();
}

void HostLogPage::UpdateCommandStates() {
  const bool open = viewer_.IsFileOpen();
  if (item_.Get() != nullptr && ConnectionStateOf(item_) == Connection::kConnected) {
    canCopy_ = canSave_ = canSearch_ = open;
    canUpdate_ = true;
    // Off while disconnected without logs; a server back on line has its menu again.
    viewer_.SetContextMenuEnabled(true);
  } else {
    canUpdate_ = false;
    canCopy_ = canSave_ = canSearch_ = hasLogs_;
    viewer_.SetContextMenuEnabled(hasLogs_);
  }
  log_page_tool_bar::States states;
  states.select = hasLogs_;
  states.update = canUpdate_;
  states.save = canSave_;
  states.copy = canCopy_;
  states.search = canSearch_;
  log_page_tool_bar::Apply(toolBar_, states, viewer_.HasSelection());
}

void HostLogPage::OnUpdateCommand(ui::CommandUpdate& update) {
  switch (update.id()) {
    case kSelectorId: update.Enable(hasLogs_); return;
    case kUpdateCommand: update.Enable(canUpdate_); return;
    case kSaveCommand: update.Enable(canSave_); return;
    case kCopyCommand: update.Enable(canCopy_); return;
    case kSearchCommand: update.Enable(canSearch_); return;
    default: PlainPage<ui::Window>::OnUpdateCommand(update);
  }
}

bool HostLogPage::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kSelectorId:
      if (code == ui::cmd::kComboSelChange && hasLogs_) ShowSelectedLog();
      return true;
    case kUpdateCommand:
      if (canUpdate_) UpdateLog();
      return true;
    case kSaveCommand:
      if (canSave_) viewer_.SaveAs("");
      return true;
    case kCopyCommand:
      if (canCopy_) viewer_.CopyToClipboard();
      return true;
    case kSearchCommand:
      if (canSearch_) viewer_.ShowFindDialog();
      return true;
    case LogViewCtrl::kChildId:
      // The Copy button names what it copies: the selection, or the whole log.
      if (code == ui::SyntaxEdit::kSelectionChanged) UpdateCommandStates();
      return true;
    default: return PlainPage<ui::Window>::OnCommand(id, code, control);
  }
}

void HostLogPage::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_LOG_CAPTION");
  if (viewer_.IsCreated()) {
    viewer_.Localize();
    ShowSelectedLog();
  }
  if (toolBar_.IsCreated()) {
    toolBar_.SetCaptionAt(labelIndex_, GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_LOG_LABEL_LOG_FILE"));
    log_page_tool_bar::TranslateButtons(toolBar_);
  }
  UpdateCommandStates();
}

void HostLogPage::OnSize(int width, int height) {
  if (toolBar_.IsCreated()) toolBar_.Move(ui::Rect{0, 0, width, log_page_tool_bar::kBarHeight});
  if (viewer_.IsCreated()) viewer_.Move(ui::Rect{0, log_page_tool_bar::kBarHeight, width, log_page_tool_bar::kBarHeight + std::max(0, height - log_page_tool_bar::kBarHeight)});
}
