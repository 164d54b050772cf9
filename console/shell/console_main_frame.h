#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_views.h"
#include "console/shell/menu_description.h"
#include "platform/ui/frame/frame_window.h"

class BackupJobsPane;
class ConsoleCommandBars;
class ConsoleSnapinDetailsView;
class ConsoleFrontController;
class ConsoleTrayIcon;
struct MainCommandContext;
namespace ui {
class DockingPane;
class DockingPaneManager;
class ImageManager;
class PublishedWindow;
}  // namespace ui

// The console's one top-level window (class "CLVMainFrameClassName"): the status bar with the
// product caption (pane 124) and the action pane (4030, 300 pixels; the backup product's
// refreshing indicator), the docking pane 10000 on the left that holds the navigation tree, the
// backup product's job pane at the bottom while its items are selected, the tray icon, and the
// endpoint through which other processes of the same user reach it (command 32791, the remote
// command as copy data).
//
// Closing: the close box puts the window into the tray when the tray is enabled, full screen is
// off and the icon exists; otherwise, and for the Exit commands, the exit procedure asks
// "Do you want to exit?" (the tray icon ignores the mouse meanwhile); Yes saves the bars'
// layout under "CommandBars", destroys the window and ends the application, and in full-screen
// mode then logs the user off. The tray menu's Exit while a notification dialog is open brings
// that dialog to the front instead.
//
// The details view fills the client area. Its bars: the menu bar (File, Host, Target, Tools, Options with the Language popup, Help),
// the Standard toolbar and the Tools toolbar, whose commands read the tree's selection when they
// run and are updated; F5 refreshes the selected server or folder. The layout of bars and panes
// saved at exit comes back at the next start. The server log pages registered with it are told
// when it goes into the tray and comes back. The console has one look: the skin commands store
// the chosen skin's name and leave the look as it is. UI thread; the application object owns it.
class ConsoleMainFrame : public ui::FrameWindow, public CMainFrame {
 public:
  static constexpr char kClassName[] = "CLVMainFrameClassName";
  static constexpr int kTreePaneId = 10000;
  static constexpr int kCaptionPaneId = 124;
  static constexpr int kActionPaneId = 4030;
  static constexpr int kActionPaneWidth = 300;
  // The icon beside the refreshing indicator's text in the action pane.
  static constexpr int kRefreshingIcon = 327;
  // The sent record of two texts shown as an error box (the refresh-all worker's posted job,
  // kHostsRefreshedMessage, is the other message workers send here).
  static constexpr uint32_t kShowErrorMessage = 0x8000 + 0x16;
  struct ErrorText {
    std::string caption;
    std::string message;
  };
  // Messages of the toolbar settings: wparam the bar id, lparam the button style (0x66) or the
  // visibility (0x67). A bar that does not exist changes nothing.
  static constexpr uint32_t kApplyButtonStyleMessage = 0x66;
  static constexpr uint32_t kShowToolBarMessage = 0x67;

  explicit ConsoleMainFrame(ConsoleFrontController& controller);
  ~ConsoleMainFrame() override;

  // Creates the window with its status bar, tray icon, tree pane and endpoint, in that order;
  // false when the window or a required part cannot be made. A tray icon that cannot be made is
  // logged ("Failed to create tray icon!") and left out.
  bool CreateFrame();

  // CMainFrame.
  IConsoleTreeViewController* GetTreeView() override { return treeView_.get(); }
  IConsoleSnapInsViewController* GetDetailsView() override;
  std::uint64_t GetMainWindowHandle() const override;
  void SetStatusPaneText(int paneId, const std::string& text) override;
  SharedPtr<ConsolePage> GetActivePage() const override;
  void AddNotificationView(IConsoleNotificationView* view) override;
  // The Standard toolbar's states applied now; for a backup item the job pane docked at the
  // bottom and the Standard toolbar given its row to itself, for any other item the job pane
  // taken back.
  void ShowPaneForSelection(const SharedPtr<SnapinItem>& item) override;
  // Pane 4030 shows the refresh icon and "Refreshing..." in the current language, and keeps it
  // (in each language the window is switched to) until its text is set again.
  void ShowRefreshingIndicator() override;
  bool IsRefreshingIndicatorShown() const { return refreshingShown_; }

  // The pane that holds the navigation tree (null before CreateFrame).
  ui::DockingPane* GetTreePane() const { return treePane_; }
  // The backup product's pane of running jobs at the bottom, shown while the tree's selection
  // belongs to that product (null before CreateFrame). The first such selection also gives the
  // Standard toolbar its row to itself, for the rest of the window's life.
  BackupJobsPane* GetBackupJobsPane() const { return jobsPane_.get(); }
  // Null when the console runs without one.
  ConsoleTrayIcon* GetTrayIcon() const { return tray_.get(); }
  // Whether the window can go into the tray: tray enabled, full screen off, an icon.
  bool CanUseTray() const;

  void MinimizeToTray();
  void RestoreFromTray();
  // Full-screen mode (/FullScreen): without caption and frame over the nearest screen; off puts
  // back the placement and the maximised state. Nothing when the state does not change.
  void SetFullScreenMode(bool on);
  // Command 32791: back from the tray, or to the front when shown.
  void ShowConsole();
  // The exit question and, on Yes, the end of the window; false when the user said No.
  bool RunExitProcedure();
  // The end of the window without the question: its bar layout is kept, then it is destroyed.
  void CloseWithoutQuestion();
  bool IsStartupEntryPresent() const;

  // The window procedure and the update handler of every command of the window, its bars and
  // the commands no bar carries (the skin commands).
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;

  // The current language on everything the window shows: its title (a co-branding product's
  // text first), the controller's share (plug-ins, catalogue, saved configuration), the menu
  // bar's captions (upper case at the top) and prompts, the toolbars, the tree's rows and the
  // details view's tabs.
  void ApplyLanguage();
  // The skin `name` of `folder`: nothing with the skin switch off (NoSkin), the console's own
  // look for an empty name; a skin file that fails to load leaves the look as it is.
  void ApplySkin(const std::string& folder, const std::string& name);
  // The bars (null before CreateFrame).
  ConsoleCommandBars* GetCommandBars() const { return bars_.get(); }
  const MenuItemDescription& GetMenuDescription() const { return menuDescription_; }

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnClose() override;
  bool OnCopyData(ui::WindowHandle sender, const ui::CopyData& data) override;
  void OnDestroy() override;

 private:
  bool CreateCommandBars();
  MainCommandContext CommandContext() const;
  void OnLanguageCommand(int index);
  void OnSkinCommand(int command);
  void UpdateLanguageAndSkinCommand(ui::CommandUpdate& update) const;
  void CreateStatusBar();
  void CreateTrayIcon();
  bool CreateTreePane();
  bool CreateDetailsView();
  void ExitFromTray();
  void OnHostsRefreshed(uintptr_t job);
  void NotifyViews(int command);
  // Brings the Standard toolbar's buttons up to date with the selection at once, rather than at
  // the next idle moment (which a modal run about to start would hold back).
  void RepaintStandardToolBar();

  ConsoleFrontController& controller_;
  bool minimized_ = false;  // a plain minimise told the pages' windows to hide
  bool refreshingShown_ = false;  // pane 4030 holds the refreshing indicator
  MenuItemDescription menuDescription_;
  std::unique_ptr<ui::ImageManager> images_;
  std::unique_ptr<ConsoleCommandBars> bars_;
  std::unique_ptr<ui::DockingPaneManager> panes_;
  ui::DockingPane* treePane_ = nullptr;
  std::unique_ptr<IConsoleTreeViewController> treeView_;
  std::unique_ptr<BackupJobsPane> jobsPane_;
  std::unique_ptr<ConsoleSnapinDetailsView> detailsView_;
  std::unique_ptr<ConsoleTrayIcon> tray_;
  std::unique_ptr<ui::PublishedWindow> endpoint_;
  // The pages told when the window goes into the tray and back; they go with the details view.
  std::vector<IConsoleNotificationView*> notificationViews_;
};
