#pragma once

#include <map>
#include <memory>
#include <string>

#include "console/controller/console_views.h"
#include "console/pages/server/log_page_tool_bar.h"
#include "console/pages/storage/log_view_ctrl.h"
#include "console/shell/panes/plain_page.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/window/window.h"

class BackupServer;
namespace ui {
class ImageManager;
}

// The details view's page of a backup agent's log (page 1146): a tool bar with Refresh, Save
// as, Copy and Search over the log viewer. On a hypervisor (mode 0) it shows that hypervisor's
// agent log; on a backup server (mode 1) a selector of the server's Hyper-V and ESX servers
// comes first and the chosen one's agent log is shown, and the tab shows only while the server
// is connected. The backup actions download the log into a local file, which the viewer opens;
// a server missing or not connected leaves the viewer empty. It registers with the main window,
// whose going into the tray hides the viewer's find dialog and whose return shows it again. UI
// thread; the details view owns it.
class HypervisorLogPage : public PlainPage<ui::Window>, public IConsoleNotificationView {
 public:
  static constexpr int kPageId = 1146;
  static constexpr int kWindowId = 1257;
  static constexpr int kHypervisorMode = 0;
  static constexpr int kBackupServerMode = 1;
  static constexpr int kLabelId = 33769;
  // The fixed label before the selector; never translated.
  static constexpr char kSelectorLabel[] = "Hypervisor name:";
  // The viewer's height is the page's less this, plus the bar's.
  static constexpr int kViewerHeightAllowance = 52;

  HypervisorLogPage();
  ~HypervisorLogPage() override;

  // Creates the page's window (id 1146) with its tool bar (with the selector in kBackupServerMode)
  // and viewer as children of `parent` and registers it with the running controller's main
  // window; false when the page's window cannot be made.
  bool Create(ui::Window* parent, int mode);

  // IConsoleSnapInView. SetItem closes a find dialog, fills the selector and loads the log;
  // UpdateItem loads it again while the page shows a hypervisor's log.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override {}
  void OnPageDeactivate() override { viewer_.CloseFindDialog(); }
  std::string GetPageTitle() const override { return caption_; }
  bool IsPageHidden() const override;
  int GetPageId() const override { return kPageId; }

  // The caption, the viewer and the buttons in the current language; the log is loaded again.
  void Localize() override;

  void OnMainWindowShow(int command) override { viewer_.OnMainWindowShow(command); }

  // Downloads the chosen agent's log and shows it (Refresh, or a new choice in the selector).
  void LoadLog();

  bool with_selector() const { return withSelector_; }
  LogViewCtrl& viewer() { return viewer_; }
  ui::ToolBar& toolBar() { return toolBar_; }
  // The agent each selector row stands for.
  const std::map<int, int>& agents() const { return agents_; }

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;
  void OnSize(int width, int height) override;

 private:
  SharedPtr<BackupServer> Server() const;
  void FillHypervisorList();
  void AddSelectorRow(const std::string& name, uint32_t agent);
  void UpdateCommandStates();
  int ChosenAgent() const;

  std::string caption_;
  int rememberedRow_ = -1;
  log_page_tool_bar::States states_;
  bool logLoaded_ = false;
  bool withSelector_ = false;
  std::unique_ptr<ui::ImageManager> images_;
  ui::ToolBar toolBar_;
  LogViewCtrl viewer_;
  std::map<int, int> agents_;
  SharedPtr<SnapinItem> item_;
};
