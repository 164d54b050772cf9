#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/services/localization/localizable.h"
#include "console/shell/panes/plain_page.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/window/window.h"

class ServerEventDescriptor;

// One event of the events list: its severity (text and icon), UID, code, date and time and
// description. The severity's text keeps the language the record was made in. UI thread.
class HostEventsListRecord : public ui::ReportRecord, public ILocalizable {
 public:
  static constexpr uint32_t kErrorIcon = 391;
  static constexpr uint32_t kWarningIcon = 392;
  static constexpr uint32_t kInformationIcon = 393;

  explicit HostEventsListRecord(const ServerEventDescriptor& event);
  void Localize() override {}

  // The severity's message key and icon (0: none): 1 information, 2 warning, 3 error, any other
  // unknown without an icon.
  static const char* SeverityKey(uint8_t severity);
  static uint32_t SeverityIcon(uint8_t severity);
};

// The list of a server's events: five sortable columns whose cells sort as text (a UID 10
// before 9), one row selected at a time. UI thread; the page owns it.
class HostEventsListCtrl : public ui::ReportControl, public ILocalizable {
 public:
  static constexpr int kControlId = 2034;

  HostEventsListCtrl();
  ~HostEventsListCtrl() override;
  bool Create(ui::Window* parent, const ui::Rect& rect);
  void Localize() override;

 private:
  ui::ImageManager images_;
};

// The "Events" tab of a storage server (page 1247): a tool bar (Refresh, the period, Previous
// Day, Today, Next Day) over the list of the events of one day, the newest on top. For today a
// load asks only for the events after the newest one shown and adds them on top, keeping the
// selected row on its event and the view where it was; another day is always read whole. The
// tab shows only while the server is logged in and its events are loaded. Nothing polls: new
// events come with Refresh or a change of day. UI thread; the details view owns it.
class HostEventsPage : public PlainPage<ui::Window>, public IConsoleContextMenuController {
 public:
  static constexpr int kPageId = 1247;
  static constexpr int kToolBarId = 33926;
  static constexpr int kRefreshCommand = 1;
  static constexpr int kTodayCommand = 2;
  static constexpr int kPreviousDayCommand = 3;
  static constexpr int kNextDayCommand = 4;
  static constexpr int kPeriodLabel = 33749;
  static constexpr uint32_t kRefreshIcon = 327;
  static constexpr uint32_t kPreviousDayIcon = 33939;
  static constexpr uint32_t kTodayIcon = 33941;
  static constexpr uint32_t kNextDayIcon = 33940;

  HostEventsPage();
  ~HostEventsPage() override;

  // Creates the page's window (hidden, id 1247) with its tool bar and list under `parent`.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem marks a reload unless the item is the same; the reload runs
  // when the tab is activated.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>&) override {}
  void OnPageActivate() override;
  std::string GetPageTitle() const override { return caption_; }
  bool IsPageHidden() const override;
  int GetPageId() const override { return kPageId; }
  void Localize() override;
  void OnContextMenuCommand(int) override {}

  // The tool bar's commands.
  void OnRefresh();
  void OnToday();
  void OnPreviousDay();
  void OnNextDay();

  // The item last given to SetItem; empty before.
  const SharedPtr<SnapinItem>& item() const { return item_; }
  int day_offset() const { return dayOffset_; }
  HostEventsListCtrl& list() { return list_; }
  ui::ToolBar& toolBar() { return toolBar_; }

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;
  void OnSize(int width, int height) override;

 private:
  // The one exchange with the server (see the class comment).
  void LoadEvents();
  void DeleteAllRows();
  void UpdateToolBar();

  std::string caption_;
  std::string periodCaption_;
  HostEventsListCtrl list_;
  SharedPtr<SnapinItem> item_;
  ui::ToolBar toolBar_;
  std::unique_ptr<ui::ImageManager> images_;
  int periodIndex_ = -1;
  int32_t dayOffset_ = 0;
  bool reloadPending_ = false;
};
