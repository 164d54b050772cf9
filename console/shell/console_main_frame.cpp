#include "console/shell/tree/backup_console_presence.h"
#include "console/shell/console_main_frame.h"

#include <algorithm>
#include <cstdio>

#include "console/backup/client/brevisk_command_manager.h"
#include "console/backup/client/transport/backup_product_switch.h"
#include "console/backup/model/backup_server.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/refresh_hosts_worker.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/notifications/task_dialog_ex.h"
#include "console/services/options/options_application.h"
#include "console/services/options/options_view.h"
#include "console/shell/about_dialog.h"
#include "console/shell/autostart_entry.h"
#include "console/shell/backup_jobs_pane.h"
#include "console/shell/command_bars.h"
#include "console/shell/command_table.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/main_commands.h"
#include "console/shell/main_menu.h"
#include "console/shell/console_tray_icon.h"
#include "console/shell/navigation_tree_seat.h"
#include "console/shell/remote_command.h"
#include "console/shell/tab_customize_toolbar_page.h"
#include "platform/os/folders.h"
#include "platform/os/session_logoff.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/profile.h"
#include "platform/ui/docking/docking_pane.h"
#include "platform/ui/frame/status_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/window/command_update.h"
#include "platform/ui/window/remote_window.h"
#include "platform/ui/window/window_flash.h"
#include "platform/ui/window/window_state.h"

namespace {

constexpr uintptr_t kSysCommandMinimize = 0xF020;
// The open notification dialog that Exit from the tray brings up flashes this often.
constexpr int kExitFlashes = 5;
constexpr uint32_t kExitFlashIntervalMs = 100;
constexpr char kCommandBarsProfile[] = "CommandBars";
constexpr char kLayoutEntry[] = "Layout";
constexpr char kProductCaptionColour[] = "365f91";
constexpr char kProductCaption[] = "Lumivane Software";
constexpr char kTrayTooltip[] = "Lumivane Management Console";
constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 480;
constexpr int kFirstWidth = 1024;
constexpr int kFirstHeight = 720;
// The narrowest tree pane the window opens with: wide enough for a server's row ("127.0.0.1 :
// 3261" below the servers root). The stored width of the first start (100, the frame's border
// taken off it) cut every row's text.
constexpr int kMinimumTreeWidth = 240;

bool IsTrayAllowed() {
  const OptionsApplication& options = GetConfigurationManager().GetApplicationOptions();
  return options.IsTrayAllowed() && !options.IsFullScreen();
}

}  // namespace

ConsoleMainFrame::ConsoleMainFrame(ConsoleFrontController& controller)
    : controller_(controller),
      images_(std::make_unique<ui::ImageManager>()),
      bars_(std::make_unique<ConsoleCommandBars>()),
      panes_(std::make_unique<ui::DockingPaneManager>()) {
  BuildMenuDescription(menuDescription_);
  ApplySkin(GetConfigurationManager().GetStylesFolder(), GetConfigurationManager().GetViewOptions().GetSkin());
  OnMessage(kApplyButtonStyleMessage, [this](uintptr_t bar, intptr_t style) {
    bars_->ApplyButtonStyle(static_cast<int>(style), static_cast<int>(bar));
    return 0;
  });
  OnMessage(kShowToolBarMessage, [this](uintptr_t bar, intptr_t visible) {
    bars_->ShowToolBar(visible != 0, static_cast<int>(bar));
    return 0;
  });
  OnMessage(kHostsRefreshedMessage, [this](uintptr_t job, intptr_t) {
    OnHostsRefreshed(job);
    return 0;
  });
  // Posted by the backup client when a command leaves the pending table or a server asks for it.
  OnMessage(BreviskCommandManager::kRefreshMessage, [this](uintptr_t, intptr_t) {
    controller_.GetBackupActions().OnRefreshMessage();
    return 0;
  });
  // Posted by a backup server's model when it received an event.
  OnMessage(BackupServer::kNewEventMessage, [this](uintptr_t, intptr_t) {
    controller_.GetBackupActions().Operations()->ShowNewEvents();
    return 0;
  });
  OnMessage(kShowErrorMessage, [this](uintptr_t record, intptr_t) {
    if (const auto* text = reinterpret_cast<const ErrorText*>(record)) {
      GetNotificationManager().ShowError(text->caption, text->message, this);
    }
    return 0;
  });
}

ConsoleMainFrame::~ConsoleMainFrame() {
  if (controller_.GetMainFrame() == this) controller_.SetMainFrame(nullptr);
  endpoint_.reset();
  tray_.reset();
  Destroy();
}

bool ConsoleMainFrame::CreateFrame() {
  const OptionsView& view = GetConfigurationManager().GetViewOptions();
  // A stored size below the window's minimum (640 x 480) gives the first-start size.
  const bool sized = view.GetWindowWidth() >= kMinimumWidth && view.GetWindowHeight() >= kMinimumHeight;
  const ui::Rect place = ui::Rect::FromSize(view.GetWindowPosX(), view.GetWindowPosY(),
                                            sized ? view.GetWindowWidth() : kFirstWidth,
                                            sized ? view.GetWindowHeight() : kFirstHeight);
  const std::string title = GetLocalizationManager().GetText("IDS_APP_TITLE");
  if (!Create(kClassName, title, place, ui::style::kCaption)) return false;
  if (!CreateCommandBars()) return false;
  CreateStatusBar();
  CreateTrayIcon();
  if (!CreateTreePane()) return false;
  // The log pages register with the window through the controller as the details view makes
  // them.
  controller_.SetMainFrame(this);
  // The backup client's command manager tells this window when pinged commands leave it; it
  // exists only while the backup product is enabled.
  if (IsBackupProductEnabled()) GetBreviskCommandManager().SetMainWindow(handle());
  if (!CreateDetailsView()) return false;
  const std::string layout = ui::GetProfileString(kCommandBarsProfile, kLayoutEntry);
  if (!layout.empty() && !RestoreLayout(layout)) {
    GetLogManager().LogError(0, "CMainFrame::OnCreate>> the saved layout of the bars was not restored");
  }
  endpoint_ = std::make_unique<ui::PublishedWindow>(*this);
  if (!endpoint_->published()) {
    GetLogManager().LogError(0, "CMainFrame::OnCreate>> %s", endpoint_->error().c_str());
  }
  if (GetConfigurationManager().GetApplicationOptions().IsFullScreen()) SetFullScreenMode(true);
  return true;
}

void ConsoleMainFrame::SetFullScreenMode(bool on) { ui::SetFullScreen(*this, on); }

bool ConsoleMainFrame::CreateCommandBars() {
  ui::Menu menu = MakeMainMenu();
  std::vector<std::string> languageNames;
  for (const auto& [name, card] : GetLocalizationManager().GetLanguages()) languageNames.push_back(card->displayName);
  const bool backupConsole = IsBackupConsolePresent();
  for (int i = 0; i < menu.GetItemCount(); ++i) {
    if (ui::Menu* popup = menu.GetSubMenu(i)) CompleteMenuBarPopup(*popup, menu.GetCaption(i), languageNames, backupConsole);
  }
  SetMenu(menu);
  AddFunctionKeyCommand(5, shell_command::kRefreshKey);
  return bars_->Create(*this, *images_, ConsoleCommandTable(), controller_);
}

MainCommandContext ConsoleMainFrame::CommandContext() const {
  MainCommandContext context;
  if (treeView_ != nullptr) context.selected = treeView_->GetSelectedItem();
  if (detailsView_ != nullptr) {
    context.targetSelectedOnPage = detailsView_->GetSelectedTargetItem().Get() != nullptr;
    context.deviceSelectedOnPage = detailsView_->GetSelectedDeviceItem().Get() != nullptr;
  }
  return context;
}

void ConsoleMainFrame::CreateStatusBar() {
  ui::StatusBar& bar = status_bar();
  bar.EnableMarkup(true);
  bar.InsertPane(0, kCaptionPaneId, 0, true);
  bar.InsertPane(-1, kActionPaneId, kActionPaneWidth, true);
  char caption[256];
  std::snprintf(caption, sizeof caption,
                "<TextBlock VerticalAlignment='Center'><Bold><Run Foreground='#%s'>%s</Run></Bold></TextBlock>",
                kProductCaptionColour, kProductCaption);
  bar.SetPaneText(kCaptionPaneId, caption);
}

void ConsoleMainFrame::CreateTrayIcon() {
  if (!IsTrayAllowed()) return;
  tray_ = std::make_unique<ConsoleTrayIcon>(*this);
  if (!tray_->CreateForFrame(kTrayTooltip)) {
    GetLogManager().LogError(0, "Failed to create tray icon!");
    tray_.reset();
  }
}

bool ConsoleMainFrame::CreateTreePane() {
  if (!panes_->InstallDockingPanes(this)) return false;
  const uint32_t options = ui::pane_option::kNoCloseable | ui::pane_option::kNoHideable |
                           ui::pane_option::kNoFloatable | ui::pane_option::kNoCaption;
  treePane_ = panes_->CreatePane(kTreePaneId, "", ui::DockSide::kLeft,
                                 std::max(GetConfigurationManager().GetViewOptions().GetTreeWidth(), kMinimumTreeWidth),
                                 options);
  if (treePane_ == nullptr) return false;
  treeView_ = CreateNavigationTreeView(*treePane_, controller_);
  jobsPane_ = std::make_unique<BackupJobsPane>(*panes_);
  return true;
}

bool ConsoleMainFrame::CreateDetailsView() {
  detailsView_ = std::make_unique<ConsoleSnapinDetailsView>();
  if (!detailsView_->Create(this, ui::Rect{})) return false;
  SetClientView(*detailsView_);
  return true;
}

IConsoleSnapInsViewController* ConsoleMainFrame::GetDetailsView() { return detailsView_.get(); }

std::uint64_t ConsoleMainFrame::GetMainWindowHandle() const { return IsCreated() ? handle() : 0; }

SharedPtr<ConsolePage> ConsoleMainFrame::GetActivePage() const { return {}; }

void ConsoleMainFrame::AddNotificationView(IConsoleNotificationView* view) {
  if (view != nullptr) notificationViews_.push_back(view);
}

void ConsoleMainFrame::NotifyViews(int command) {
  for (IConsoleNotificationView* view : notificationViews_) view->OnMainWindowShow(command);
}

void ConsoleMainFrame::RepaintStandardToolBar() {
  if (IsCreated()) UpdateCommandBars();
}

void ConsoleMainFrame::ShowPaneForSelection(const SharedPtr<SnapinItem>& item) {
  if (!IsCreated()) return;
  RepaintStandardToolBar();
  if (item.Get() == nullptr) return;
  if (jobsPane_ != nullptr) jobsPane_->ShowForSelection(item);
  if (BackupJobsPane::IsBackupItem(*item)) bars_->StretchStandardForBackup();
}

bool ConsoleMainFrame::CanUseTray() const { return tray_ != nullptr && IsTrayAllowed(); }

void ConsoleMainFrame::MinimizeToTray() {
  if (tray_ == nullptr) return;
  tray_->MinimizeToTray(*this);
  NotifyViews(IConsoleNotificationView::kMainWindowHidden);
}

void ConsoleMainFrame::RestoreFromTray() {
  if (tray_ != nullptr) {
    tray_->RestoreFromTray(*this);
  } else {
    Show(true);
    BringToFront();
  }
  NotifyViews(IConsoleNotificationView::kMainWindowShown);
}

void ConsoleMainFrame::ShowConsole() {
  if (!IsVisible()) {
    RestoreFromTray();
  } else {
    BringToFront();
  }
}

bool ConsoleMainFrame::RunExitProcedure() {
  if (tray_ != nullptr) tray_->Enable(false);
  const LocalizationManager& texts = GetLocalizationManager();
  const int answer =
      GetNotificationManager().AskYesNo(texts.GetText("IDS_APP_TITLE"), texts.GetText("IDS_MSG_ON_APP_EXIT"), this);
  if (answer != ui::id::kYes) {
    if (tray_ != nullptr) tray_->Enable(true);
    return false;
  }
  const bool fullScreen = GetConfigurationManager().GetApplicationOptions().IsFullScreen();
  CloseWithoutQuestion();
  if (fullScreen) os::LogOffSession(os::kLogOffReasonUnspecified);
  return true;
}

void ConsoleMainFrame::CloseWithoutQuestion() {
  ui::WriteProfileString(kCommandBarsProfile, kLayoutEntry, SaveLayout());
  Destroy();
}

bool ConsoleMainFrame::IsStartupEntryPresent() const { return autostart_entry::Exists(); }

void ConsoleMainFrame::ExitFromTray() {
  const SharedPtr<CTaskDialogEx> open = GetNotificationManager().GetCurrentDialog();
  if (open.Get() != nullptr && open->window() != nullptr) {
    open->window()->BringToFront();
    ui::FlashWindow(*open->window(), kExitFlashes, kExitFlashIntervalMs);
    return;
  }
  RunExitProcedure();
}

intptr_t ConsoleMainFrame::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == ui::msg::kSysCommand && (wparam & 0xFFF0) == kSysCommandMinimize && CanUseTray()) {
    MinimizeToTray();
    return 0;
  }
  // A plain minimise (no tray) hides the windows the pages keep beside the main window, and the
  // way back shows them again.
  if (message == ui::msg::kSize && wparam == ui::size_kind::kMinimized) {
    minimized_ = true;
    NotifyViews(IConsoleNotificationView::kMainWindowHidden);
    return 0;
  }
  if (message == ui::msg::kSize && minimized_) {
    minimized_ = false;
    NotifyViews(IConsoleNotificationView::kMainWindowShown);
  }
  return FrameWindow::WindowProc(message, wparam, lparam);
}

bool ConsoleMainFrame::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case shell_command::kExit:
    case shell_command::kAppExit:
      RunExitProcedure();
      return true;
    case shell_command::kShowConsole:
      ShowConsole();
      return true;
    case shell_command::kAbout:
      ShowAboutBox(this);
      return true;
    case shell_command::kGenericAddDevice:
    case shell_command::kGenericAddDeviceEntry:
      // The wizard's modal run would hold the bar's update back until it ends.
      RepaintStandardToolBar();
      return RunMainCommand(id, CommandContext(), controller_, this);
    case shell_command::kExitFromTray:
      ExitFromTray();
      return true;
    case shell_command::kStartupSwitchMenu:
    case shell_command::kStartupSwitchTray:
      autostart_entry::Toggle(os::ExecutablePath());
      return true;
    case shell_command::kToolbarSettings:
    case shell_command::kToolbarCustomize:
      ShowToolbarSettings(*this);
      return true;
    default:
      if (id >= shell_command::kFirstLanguage && id <= shell_command::kLastLanguage) {
        OnLanguageCommand(id - shell_command::kFirstLanguage);
        return true;
      }
      if (id >= shell_command::kDefaultSkin && id <= shell_command::kLastSkin) {
        OnSkinCommand(id);
        return true;
      }
      if (RunMainCommand(id, CommandContext(), controller_, this)) return true;
      return FrameWindow::OnCommand(id, code, control);
  }
}

void ConsoleMainFrame::OnClose() {
  if (IsVisible() && CanUseTray()) {
    MinimizeToTray();
    return;
  }
  RunExitProcedure();
}

bool ConsoleMainFrame::OnCopyData(ui::WindowHandle /*sender*/, const ui::CopyData& data) {
  RunRemoteCommand(controller_, data);
  return false;
}

void ConsoleMainFrame::OnUpdateCommand(ui::CommandUpdate& update) {
  switch (update.id()) {
    case shell_command::kShowConsole:
    case shell_command::kExitFromTray:
      update.Enable(true);
      break;
    case shell_command::kStartupSwitchMenu:
    case shell_command::kStartupSwitchOther:
    case shell_command::kStartupSwitchTray:
      update.SetCheck(IsStartupEntryPresent() ? 1 : 0);
      break;
    default: {
      const MainCommandContext context = CommandContext();
      if (bars_->UpdateFace(update, context.selected, GetLocalizationManager())) break;
      if (UpdateMainCommand(update, context)) break;
      if (update.id() >= shell_command::kFirstLanguage && update.id() <= shell_command::kLastSkin) {
        UpdateLanguageAndSkinCommand(update);
        break;
      }
      FrameWindow::OnUpdateCommand(update);
    }
  }
}

void ConsoleMainFrame::OnDestroy() {
  if (controller_.GetMainFrame() == this) controller_.SetMainFrame(nullptr);
  if (IsBackupProductEnabled()) GetBreviskCommandManager().SetMainWindow(0);
  FrameWindow::OnDestroy();
  if (ui::Application* application = ui::Application::Current()) application->Quit(0);
}

void ConsoleMainFrame::OnHostsRefreshed(uintptr_t record) {
  const std::unique_ptr<RefreshHostsJob> job(reinterpret_cast<RefreshHostsJob*>(record));
  if (job == nullptr) return;
  for (std::size_t i = 0; i < job->connections.size() && i < job->results.size(); ++i) {
    if (job->results[i] && job->connections[i].Get() != nullptr) {
      controller_.UpdateHostInTree(job->connections[i]->GetHostID());
    }
  }
}

void ConsoleMainFrame::SetStatusPaneText(int paneId, const std::string& text) {
  if (status_bar().SetPaneText(paneId, text) && paneId == kActionPaneId) refreshingShown_ = false;
}

void ConsoleMainFrame::ShowRefreshingIndicator() {
  if (status_bar().FindPane(kActionPaneId) < 0) return;
  char markup[512];
  std::snprintf(markup, sizeof markup,
                "<StackPanel Orientation='Horizontal'><Image Source='res://#%i'/><TextBlock>%s</TextBlock></StackPanel>",
                kRefreshingIcon, ui::markup::EscapeText(GetLocalizationManager().GetText("IDS_REFRESH_ALL_SERVERS_INFO")).c_str());
  status_bar().SetPaneText(kActionPaneId, markup);
  refreshingShown_ = true;
}
