#pragma once

#include <memory>
#include <string>

#include "console/pages/server/performance/host_performance_view.h"
#include "console/services/options/performance_options.h"
#include "console/shell/panes/plain_page.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/window/window.h"

class Target;
namespace ui {
class ImageManager;
}

// The details view's "Performance" page of a server (page 33626): a tool bar to choose the
// period (last hour or day), the counter, the source (the whole server or one of its targets
// that has devices) and a target's device, over the graph of that history with its legend. The
// choice is stored at once per server in the performance options, keyed by the server's host
// name (its address when it has none), so the server shows it again on its next selection and
// after a restart. Save writes the graph as a 24-bit bitmap file; the link of the graph's
// "monitor disabled" notice opens the server's options on their performance page. The page shows
// only for a connected server that is no appliance. It draws when it is shown, on a refresh, on
// a resize and after each of its own commands. UI thread; the details view owns it.
class HostPerformancePage : public PlainPage<ui::Window> {
 public:
  static constexpr int kPageId = 33626;
  static constexpr int kToolBarId = 33729;
  static constexpr int kRefreshCommand = 33741;
  static constexpr int kSaveCommand = 33742;
  static constexpr int kSourceCombo = 33743;
  static constexpr int kCounterCombo = 33744;
  static constexpr int kLastHourCommand = 33745;
  static constexpr int kLast24HoursCommand = 33746;
  static constexpr int kDevicesCombo = 33784;
  static constexpr int kRefreshIcon = 327;
  static constexpr int kSaveIcon = 33750;
  static constexpr int kPeriodIcon = 33751;
  static constexpr int kBarHeight = 30;
  // The part of the view under the graph that the saved picture leaves out.
  static constexpr int kSavedPictureCut = 80;

  HostPerformancePage();
  ~HostPerformancePage() override;

  // Creates the page's window (hidden, id 33626) with its tool bar and graph as children of
  // `parent`; `mode` is not used (one page serves servers only). False when the window cannot be
  // made.
  bool Create(ui::Window* parent, int mode = 0);

  // IConsoleSnapInView. SetItem redraws only for another server (or when forced) once the page
  // holds an item; UpdateItem reads the stored choice again and redraws while the page shows.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override;
  std::string GetPageTitle() const override { return caption_; }
  ui::Size GetMinimumSize() const override { return {690, 600}; }
  bool IsPageHidden() const override;
  int GetPageId() const override { return kPageId; }

  // The caption, the tool bar and the lists in the current language, then the graph.
  void Localize() override;

  // Writes the graph as shown now, after a fresh download, to `path` (".bmp" appended unless it
  // ends so); false, with an error that names the path, when the file cannot be written.
  bool SaveGraphTo(std::string path);
  // The Save command: asks for a file name, then SaveGraphTo.
  void SaveGraph();
  // The link of the "monitor disabled" notice (tag 5): the server's options on their
  // performance page; after OK they are written to the server, and the graph is drawn again
  // when the monitor is on. Other tags do nothing.
  void OnInfoLink(int tag);
  // The picture SaveGraph writes: the graph view without its toolbar's height at the top and
  // without the last kSavedPictureCut pixels.
  ui::Rect SavedPictureRect() const;

  const std::string& serverName() const { return serverName_; }
  // The item the page shows (kept until the next SetItem).
  const SharedPtr<SnapinItem>& item() const { return item_; }
  const ui::ToolBar& toolBar() const { return toolBar_; }
  ui::ToolBar& toolBar() { return toolBar_; }
  HostPerformanceView& view() { return view_; }

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;
  void OnSize(int width, int height) override;

 private:
  void LoadChartSettings();
  void FillCounters();
  // Fills the source list; the chosen target when the stored one still has devices, else null.
  SharedPtr<Target> FillSources();
  void FillDevices(const SharedPtr<Target>& target, const std::string& chosen);
  void ShowDevices(bool show);
  void StoreSettings();
  void ChooseSource();
  void ChooseDevice();
  void ChoosePeriod(int period);
  SharedPtr<Target> TargetByAlias(const std::string& alias) const;
  void UpdatePeriodChecks();
  // Has the view show `objectName` while the page is shown; otherwise the page is marked to
  // draw when it is shown.
  void Draw(const std::string& objectName);

  PerformanceOptions& performanceOptions_;
  PerformanceChartSettings settings_;
  SharedPtr<SnapinItem> item_;
  std::string caption_;
  ui::Rect clientRect_;
  std::unique_ptr<ui::ImageManager> images_;
  ui::ToolBar toolBar_;
  HostPerformanceView view_;
  int period_ = 0;
  int counterIndex_ = 0;
  int sourceIndex_ = 0;
  int deviceIndex_ = 0;
  std::string deviceName_;
  std::string sourceName_ = "server";
  std::string serverName_;
  bool isTarget_ = false;
  bool stale_ = false;  // the graph is not the one the page would draw now
};
