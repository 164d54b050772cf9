#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_views.h"
#include "console/pages/server/log_page_tool_bar.h"
#include "console/pages/storage/log_view_ctrl.h"
#include "console/shell/panes/plain_page.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/window/window.h"

class LVLog;
class LVLogsInfo;
namespace ui {
class ImageManager;
}

// The details view's page of a server's log files (page 1146): a tool bar with the log
// selector and the Update, Save, Copy and Search commands over the log viewer. It lists the
// logs the server reported, downloads the chosen one on Update (continuing its local copy) and
// shows the local copy; a log not downloaded yet shows a text that says so. Its tab shows only
// while the item's server is connected. It registers with the main window, whose going into the
// tray hides the viewer's find dialog and whose return shows it again. UI thread; the details
// view owns it.
class HostLogPage : public PlainPage<ui::Window>, public IConsoleNotificationView {
 public:
  static constexpr int kPageId = 1146;
  static constexpr int kToolBarId = log_page_tool_bar::kToolBarId;
  static constexpr int kSelectorId = log_page_tool_bar::kSelectorId;
  static constexpr int kUpdateCommand = log_page_tool_bar::kUpdateCommand;
  static constexpr int kSaveCommand = log_page_tool_bar::kSaveCommand;
  static constexpr int kCopyCommand = log_page_tool_bar::kCopyCommand;
  static constexpr int kSearchCommand = log_page_tool_bar::kSearchCommand;
  static constexpr int kUpdateIcon = log_page_tool_bar::kUpdateIcon;
  static constexpr int kSaveIcon = log_page_tool_bar::kSaveIcon;
  static constexpr int kCopyIcon = log_page_tool_bar::kCopyIcon;
  static constexpr int kSearchIcon = log_page_tool_bar::kSearchIcon;
  static constexpr int kSelectorWidth = log_page_tool_bar::kSelectorWidth;

  HostLogPage();
  ~HostLogPage() override;

  // Creates the page's window (hidden, id 1146) with its tool bar and viewer as children of
  // `parent` and registers the page with the running controller's main window; false when the
  // page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem fills the selector from the server's log list (the remembered
  // position, else the current log) and shows the chosen log; the same item again fills
  // nothing until the page was left. UpdateItem shows the log again when the server or its
  // connection state changed since it was shown; OnPageActivate does the same. Leaving the
  // page forgets the remembered position and closes the find dialog.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override { ShowAgainIfChanged(); }
  void OnPageDeactivate() override;
  std::string GetPageTitle() const override { return caption_; }
  bool IsPageHidden() const override;
  int GetPageId() const override { return kPageId; }

  // The caption and the tool bar in the current language; the viewer's find dialog and the
  // shown log again.
  void Localize() override;

  void OnMainWindowShow(int command) override { viewer_.OnMainWindowShow(command); }

  // The Update command: reads the server's log list again (keeping the chosen log selected),
  // downloads the chosen log and shows it.
  void UpdateLog();

  // The item the page belongs to; empty before the first SetItem.
  const SharedPtr<SnapinItem>& item() const { return item_; }
  LogViewCtrl& viewer() { return viewer_; }
  const ui::ToolBar& toolBar() const { return toolBar_; }
  ui::ToolBar& toolBar() { return toolBar_; }

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;
  void OnSize(int width, int height) override;

 private:
  void FillLogList();
  // The selector's texts and `entries_` from the server's log list; the position of its current
  // log, -1 for an empty list.
  int FillSelector(LVLogsInfo& logs);
  // Shows the log again unless it is the shown server's, in the connection state it was shown in.
  void ShowAgainIfChanged();
  void ShowSelectedLog();
  void UpdateCommandStates();
  SharedPtr<LVLog> SelectedEntry() const;
  LVLogsInfo* Logs() const;

  std::string caption_;
  bool canUpdate_ = false;
  bool canCopy_ = false;
  bool canSave_ = false;
  bool canSearch_ = false;
  bool hasLogs_ = false;
  std::unique_ptr<ui::ImageManager> images_;
  ui::ToolBar toolBar_;
  int labelIndex_ = -1;
  LogViewCtrl viewer_;
  std::vector<SharedPtr<LVLog>> entries_;
  SharedPtr<SnapinItem> shownItem_;
  SharedPtr<SnapinItem> item_;
  int connectionState_ = -1;
  bool reload_ = true;
};
