#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "console/pages/storage/log_view_ctrl.h"
#include "console/shell/panes/console_tasks_pane.h"
#include "console/shell/panes/plain_page.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/window/window.h"

class LVLog;
class LVLogsInfo;
class VSAServer;

// The details view's log page of a server that is an appliance (page 2249): a header with the
// time of the shown copy's last change and the Update task (only while the server is
// connected), the appliance's log files in a selector, and the viewer. Update downloads the
// chosen log whole; the page shows its local copy read whole, and refuses a copy of
// kMaxShownSize bytes or more with a warning, which the viewer then shows in its place. A log
// not downloaded yet shows a text that says so. Its tab shows only while the item's server has
// an appliance model. UI thread; the details view owns it.
class HostLogPageVSA : public PlainPage<ui::Window> {
 public:
  static constexpr int kPageId = 2249;
  static constexpr int kHeaderId = 2025;
  static constexpr int kFileLabelId = 2036;
  static constexpr int kSelectorId = 2035;
  static constexpr unsigned kUpdateTask = 1;
  static constexpr std::uint64_t kMaxShownSize = 10485760;

  HostLogPageVSA();
  ~HostLogPageVSA() override;

  // Creates the page's window (hidden, id 2249) with its header, label, selector and viewer as
  // children of `parent`; false when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem always fills the selector from the appliance's log list (the
  // remembered position, else the current log) and shows the chosen log; UpdateItem and
  // OnPageActivate show it again when the server or its connection state changed since it was
  // shown. Leaving the page remembers the selected position in the appliance's list.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>&) override { ShowAgainIfChanged(); }
  void OnPageActivate() override { ShowAgainIfChanged(); }
  void OnPageDeactivate() override;
  std::string GetPageTitle() const override { return caption_; }
  bool IsPageHidden() const override;
  int GetPageId() const override { return kPageId; }

  // The caption, the label, the header's title and task in the current language.
  void Localize() override;

  // A click on the header's task `task`; kUpdateTask downloads the chosen log and shows it.
  void RunTask(unsigned task);

  // The item the page belongs to; empty before the first SetItem.
  const SharedPtr<SnapinItem>& item() const { return item_; }
  LogViewCtrl& viewer() { return viewer_; }
  ui::ComboBox& selector() { return selector_; }
  const ConsolePageConfigurationHeader& header() const { return header_; }
  const MarkupStatic& fileLabel() const { return fileLabel_; }

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnSize(int width, int height) override;

 private:
  VSAServer* Appliance() const;
  bool IsConnected() const;
  void FillLogList();
  void ShowSelectedLog();
  // Shows the local copy at `path`, read whole, when it is below kMaxShownSize bytes.
  void ShowCopy(const std::string& path);
  void ShowAgainIfChanged();
  void UpdateHeaderTitle();
  void UpdateHeaderTask();
  void SetUpdateTaskVisible(bool visible);
  SharedPtr<LVLog> SelectedEntry() const;

  std::string caption_;
  std::string updateText_;
  std::string lastUpdateLabel_;
  std::string lastUpdateTime_;
  MarkupStatic fileLabel_;
  ConsolePageConfigurationHeader header_;
  ui::ComboBox selector_;
  LogViewCtrl viewer_;
  std::vector<SharedPtr<LVLog>> entries_;
  SharedPtr<SnapinItem> shownItem_;
  SharedPtr<SnapinItem> item_;
  int connectionState_ = -1;
};
