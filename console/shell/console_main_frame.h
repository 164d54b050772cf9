#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/controller/console_views.h"
#include "platform/ui/frame/frame_window.h"

class ConsoleFrontController;
class ConsoleTrayIcon;
namespace ui {
class DockingPane;
class DockingPaneManager;
class PublishedWindow;
}  // namespace ui

// The console's one top-level window (class "CLVMainFrameClassName"): the status bar with the
// product caption (pane 124) and the action pane (4030, 300 pixels), the docking pane 10000 on
// the left that holds the navigation tree, the tray icon, and the endpoint through which other
// processes of the same user reach it (command 32791, the remote command as copy data).
//
// Closing: the close box puts the window into the tray when the tray is enabled, full screen is
// off and the icon exists; otherwise, and for the Exit commands, the exit procedure asks
// "Do you want to exit?" (the tray icon ignores the mouse meanwhile); Yes saves the bars'
// layout under "CommandBars", destroys the window and ends the application, and in full-screen
// mode then logs the user off. The tray menu's Exit while a notification dialog is open brings
// that dialog to the front instead. UI thread; the application object owns it.
class ConsoleMainFrame : public ui::FrameWindow, public CMainFrame {
 public:
  static constexpr char kClassName[] = "CLVMainFrameClassName";
  static constexpr int kTreePaneId = 10000;
  static constexpr int kCaptionPaneId = 124;
  static constexpr int kActionPaneId = 4030;
  static constexpr int kActionPaneWidth = 300;
  // The sent record of two texts shown as an error box (the refresh-all worker's posted job,
  // kHostsRefreshedMessage, is the other message workers send here).
  static constexpr uint32_t kShowErrorMessage = 0x8000 + 0x16;
  struct ErrorText {
    std::string caption;
    std::string message;
  };

  explicit ConsoleMainFrame(ConsoleFrontController& controller);
  ~ConsoleMainFrame() override;

  // Creates the window with its status bar, tray icon, tree pane and endpoint, in that order;
  // false when the window or a required part cannot be made. A tray icon that cannot be made is
  // logged ("Failed to create tray icon!") and left out.
  bool CreateFrame();

  // CMainFrame.
  IConsoleTreeViewController* GetTreeView() override { return treeView_.get(); }
  IConsoleSnapInsViewController* GetDetailsView() override { return nullptr; }
  std::uint64_t GetMainWindowHandle() const override;
  SharedPtr<ConsolePage> GetActivePage() const override;
  void AddNotificationView(IConsoleNotificationView* view) override;
  void UpdateForItem(const SharedPtr<SnapinItem>& item) override;

  // The pane that holds the navigation tree (null before CreateFrame).
  ui::DockingPane* GetTreePane() const { return treePane_; }
  // Null when the console runs without one.
  ConsoleTrayIcon* GetTrayIcon() const { return tray_.get(); }
  // Whether the window can go into the tray: tray enabled, full screen off, an icon.
  bool CanUseTray() const;

  void MinimizeToTray();
  void RestoreFromTray();
  // Command 32791: back from the tray, or to the front when shown.
  void ShowConsole();
  // The exit question and, on Yes, the end of the window; false when the user said No.
  bool RunExitProcedure();
  // The end of the window without the question: its bar layout is kept, then it is destroyed.
  void CloseWithoutQuestion();
  bool IsStartupEntryPresent() const;

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnClose() override;
  bool OnCopyData(ui::WindowHandle sender, const ui::CopyData& data) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;
  void OnDestroy() override;

 private:
  void CreateStatusBar();
  void CreateTrayIcon();
  bool CreateTreePane();
  void ExitFromTray();
  void OnHostsRefreshed(uintptr_t job);

  ConsoleFrontController& controller_;
  std::unique_ptr<ui::DockingPaneManager> panes_;
  ui::DockingPane* treePane_ = nullptr;
  std::unique_ptr<IConsoleTreeViewController> treeView_;
  std::unique_ptr<ConsoleTrayIcon> tray_;
  std::unique_ptr<ui::PublishedWindow> endpoint_;
};
