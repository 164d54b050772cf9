/*
 * Shows one server's events for one day at a time under a tool bar that moves between days.
 * SetItem only marks that a reload is due, and OnPageActivate clears the rows and calls
 * LoadEvents, where every query to the server is made. The tool bar's commands change dayOffset_
 * (0 for today, negative for earlier days), drop rows that would belong to another day, load, and
 * then update the buttons. For today the first record's UID tells the server where to go on, so
 * the order of the records and the clearing of rows before a change of day both matter.
 */
#include "console/pages/server/host_events_page.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/events/server_event_descriptor.h"
#include "console/model/events/server_events_reader.h"
#include "console/model/server_events.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "platform/ui/app/wait_cursor.h"
#include "platform/ui/images/icon_resources.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/window/command_update.h"

namespace {

// createdCaption heads the column until Localize replaces it with the text of captionKey.
struct EventColumn {
  const char* createdCaption;
  int width;
  const char* captionKey;
};

// The order here is the order in which HostEventsListRecord adds its cells, since each column
// takes its position as item_index. A column moved here must be moved there too, and kUidColumn
// with it.
constexpr EventColumn kEventColumns[] = {
    {"Severity", 120, "IDS_CONSOLE_PAGE_HOST_EVENTS_COLUMN_SEVERITY_CAPTION"},
    {"UID", 120, "IDS_CONSOLE_PAGE_HOST_EVENTS_COLUMN_UID_CAPTION"},
    {"Code", 120, "IDS_CONSOLE_PAGE_HOST_EVENTS_COLUMN_CODE_CAPTION"},
    {"Date/Time", 175, "IDS_CONSOLE_PAGE_HOST_EVENTS_COLUMN_DATE_TIME_CAPTION"},
    {"Description", 600, "IDS_CONSOLE_PAGE_HOST_EVENTS_COLUMN_DESCRIPTION_CAPTION"},
};
constexpr int kUidColumn = 1;
constexpr const char* kNoItemsText = "There are no items to show.";

struct EventButton {
  int id;
  uint32_t icon;
  const char* captionKey;
};

// After the period label, left to right.
constexpr EventButton kDayButtons[] = {
    {HostEventsPage::kPreviousDayCommand, HostEventsPage::kPreviousDayIcon, "IDS_EVENTS_HEADER_ACTION_GOTO_PREV_DAY"},
    {HostEventsPage::kTodayCommand, HostEventsPage::kTodayIcon, "IDS_EVENTS_HEADER_ACTION_GOTO_TODAY"},
    {HostEventsPage::kNextDayCommand, HostEventsPage::kNextDayIcon, "IDS_EVENTS_HEADER_ACTION_GOTO_NEXT_DAY"},
};
// Kept apart from kDayButtons because it stands before the period label, whose place in the bar is
// taken between the two.
constexpr EventButton kRefreshButton{HostEventsPage::kRefreshCommand, HostEventsPage::kRefreshIcon,
                                     "IDS_EVENTS_HEADER_ACTION_REFRESH"};
constexpr int kEventsBarHeight = 26;
constexpr size_t kDateLength = 10;

std::string EventsText(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

const char* HostEventsListRecord::SeverityKey(uint8_t severity) {
  switch (severity) {
    case 1: return "IDS_CONSOLE_PAGE_HOST_EVENTS_SEVERITY_VALUE_INFO";
    case 2: return "IDS_CONSOLE_PAGE_HOST_EVENTS_SEVERITY_VALUE_WARNING";
    case 3: return "IDS_CONSOLE_PAGE_HOST_EVENTS_SEVERITY_VALUE_ERROR";
    default: return "IDS_CONSOLE_PAGE_HOST_EVENTS_SEVERITY_VALUE_UNKNOWN";
  }
}

uint32_t HostEventsListRecord::SeverityIcon(uint8_t severity) {
  switch (severity) {
    case 1: return kInformationIcon;
    case 2: return kWarningIcon;
    case 3: return kErrorIcon;
    default: return 0;
  }
}

// Cell n is shown by column n of kEventColumns. The UID must stay plain decimal digits, because
// LoadEvents parses that cell back into a number.
HostEventsListRecord::HostEventsListRecord(const ServerEventDescriptor& event) {
  AddItem(EventsText(SeverityKey(event.GetSeverity()))).icon = SeverityIcon(event.GetSeverity());
  AddItem(std::to_string(event.GetUID()));
  AddItem(std::to_string(event.GetCode()));
  AddItem(event.GetTime());
  AddItem(event.GetMessage());
}

// The columns are made with the object, before there is a window. The image manager is handed over
// while still empty; Create puts the icons in.
HostEventsListCtrl::HostEventsListCtrl() {
  int index = 0;
  for (const EventColumn& column : kEventColumns) {
    ui::ReportColumn shown;
    shown.item_index = index++;
    shown.caption = column.createdCaption;
    shown.width = column.width;
    AddColumn(shown);
  }
  SetBackgroundColor(FromColorRef(GetConfigurationManager().GetViewOptions().GetListBackgroundColor()));
  SetHeaderStyle(GetConfigurationManager().GetViewOptions().GetReportHeaderStyle());
  SetNoItemsText(kNoItemsText);
  SetImageManager(&images_);
}

// Destroys the window here, while images_, which the list points to, still exists.
HostEventsListCtrl::~HostEventsListCtrl() { Destroy(); }

// False means the list window was not made, and then neither icons nor the right-click handler are
// set up. The handler is registered with the parent and keeps `this`, so the list has to live as
// long as the parent can still notify it.
bool HostEventsListCtrl::Create(ui::Window* parent, const ui::Rect& rect) {
  if (!ui::ReportControl::Create(parent, kControlId, "HostEventsList", rect)) return false;
  for (const uint32_t icon : {HostEventsListRecord::kErrorIcon, HostEventsListRecord::kWarningIcon,
                              HostEventsListRecord::kInformationIcon}) {
    images_.SetIcon(icon, ui::ResourceIcons().Get(icon, 16));
  }
  // The list has no menu; a right click only moves the selection to the row under it.
  parent->OnNotifyRange(kControlId, kControlId, ui::rn::kRightClick, [this](ui::NotifyHeader& header) {
    const ui::ReportHitInfo hit = HitTest(reinterpret_cast<const ui::NotifyReport&>(header).point);
    if (hit.area == ui::ReportHitArea::kRow) SetFocusedRow(hit.row);
    return intptr_t{0};
  });
  return true;
}

// Renews the captions only; rows already loaded keep the severity text they were made with until
// they are read again.
void HostEventsListCtrl::Localize() {
  int index = 0;
  for (const EventColumn& column : kEventColumns) SetColumnCaption(index++, EventsText(column.captionKey));
  SetNoItemsText(kNoItemsText);
  RedrawRows();
}

// Neither the list nor the tool bar is created yet, so this Localize only fills caption_ and
// periodCaption_.
HostEventsPage::HostEventsPage() : images_(new ui::ImageManager()) { Localize(); }

HostEventsPage::~HostEventsPage() { Destroy(); }

bool HostEventsPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "HostEventsPage", "HostEventsPage", ui::Rect{0, 0, 10, 10}, 0)) return false;
  for (const uint32_t icon : {kRefreshIcon, kPreviousDayIcon, kTodayIcon, kNextDayIcon}) {
    images_->SetIcon(icon, ui::ResourceIcons().Get(icon, 16));
  }
  if (toolBar_.CreateIn(this, kToolBarId, ui::Rect{0, 0, 10, kEventsBarHeight}, images_.get())) {
    toolBar_.AddButton(kRefreshButton.id, EventsText(kRefreshButton.captionKey), kRefreshButton.icon,
                       ui::ButtonStyle::kIconAndCaption);
    // The label has no command id, so its position is kept for SetCaptionAt; the text given here
    // lasts until the Localize below.
    periodIndex_ = toolBar_.AddLabel("Period:");
    for (const EventButton& button : kDayButtons) {
      toolBar_.AddButton(button.id, EventsText(button.captionKey), button.icon, ui::ButtonStyle::kIconAndCaption);
    }
  }
  list_.Create(this, ui::Rect{-1, kEventsBarHeight, -1, kEventsBarHeight});
  // Runs again now that the controls exist, to give the list its translated column captions and
  // the label its period caption.
  Localize();
  UpdateToolBar();
  return true;
}

void HostEventsPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  // An item equal to the current one leaves the mark as it was, so a reload still waiting for
  // activation is not lost. An empty item on either side marks a reload as well.
  if (item_.Get() == nullptr || item.Get() == nullptr || !item_->IsEqual(item)) reloadPending_ = true;
  item_ = item;
}

void HostEventsPage::OnPageActivate() {
  if (!reloadPending_) return;
  // Cleared before the load, so a load that brings nothing is not repeated at the next activation;
  // Refresh asks again. The rows go first because LoadEvents would otherwise take the former
  // server's newest UID as its starting point.
  reloadPending_ = false;
  DeleteAllRows();
  LoadEvents();
}

bool HostEventsPage::IsPageHidden() const {
  const SharedPtr<Connection> connection =
      item_.Get() != nullptr ? GetConnectionsStorage().FindConnection(item_->GetHostID()) : SharedPtr<Connection>();
  // The order matters: each test relies on the pointer checked before it.
  return connection.Get() == nullptr || connection->GetState() != Connection::kConnected ||
         connection->GetServerEvents().Get() == nullptr || !connection->GetServerEvents()->IsLoaded();
}

void HostEventsPage::Localize() {
  caption_ = EventsText("IDS_CONSOLE_PAGE_HOST_EVENTS_CAPTION");
  periodCaption_ = EventsText("IDS_EVENTS_HEADER_CAPTION");
  if (list_.IsCreated()) list_.Localize();
  if (!toolBar_.IsCreated()) return;
  toolBar_.SetCaption(kRefreshButton.id, EventsText(kRefreshButton.captionKey));
  for (const EventButton& button : kDayButtons) toolBar_.SetCaption(button.id, EventsText(button.captionKey));
  // This writes the caption without a date; the next load that is carried out adds the date again.
  toolBar_.SetCaptionAt(periodIndex_, periodCaption_);
}

void HostEventsPage::DeleteAllRows() {
  list_.records().RemoveAll();
  list_.Populate();
}

// Without a connected server whose events are loaded nothing is asked, and the rows present stay.
// The selection and top row are read before records are inserted, because both are positions that
// the insertion shifts.
void HostEventsPage::LoadEvents() {
  ui::WaitCursor wait;
  int received = 0;
  const std::vector<int> selection = list_.GetSelectedRows();
  const int selected = selection.empty() ? -1 : selection.front();
  const int top = list_.GetTopRow();
  const SharedPtr<Connection> connection = item_.Get() != nullptr ? item_->GetConnection() : SharedPtr<Connection>();
  const SharedPtr<ServerEvents> events =
      connection.Get() != nullptr ? connection->GetServerEvents() : SharedPtr<ServerEvents>();
  if (events.Get() != nullptr && connection->GetState() == Connection::kConnected && events->IsLoaded()) {
    // Today asks from the newest event shown on (the one inserted last, which sorting leaves
    // first among the records); another day is asked for by how far back it lies.
    uint32_t newest = 0;
    if (dayOffset_ == 0 && list_.records().GetCount() > 0) {
      // With no rows, newest stays 0, and the check for a repeated event below is then off.
      newest = static_cast<uint32_t>(std::strtoul(list_.records().GetAt(0)->GetItem(kUidColumn)->text.c_str(), nullptr, 10));
    }
    const bool carried = dayOffset_ != 0 ? events->QueryDay(connection->GetHostID(), dayOffset_, true)
                                         : events->Query(connection->GetHostID(), newest, true);
    if (carried && events->GetReader() != nullptr) {
      const IServerEventsReader& reader = *events->GetReader();
      std::string date = reader.GetIntervalBegin();
      // Keeps at most the first ten characters. The min matters for a shorter text, which resize
      // would otherwise lengthen with null characters.
      if (!date.empty()) date.resize(std::min(date.size(), kDateLength));
      if (toolBar_.IsCreated()) toolBar_.SetCaptionAt(periodIndex_, periodCaption_ + " " + date);
      received = reader.GetEventCount();
      // Each event goes before the ones received before it; inserted one by one, every
      // insertion would move all the rows behind it.
      std::vector<std::unique_ptr<ui::ReportRecord>> newestFirst;
      // Walks from the reader's last event to its first, so the last one becomes record 0, where
      // the next load for today looks for the newest UID. Events 0, 1, 2 are inserted as 2, 1, 0.
      for (int i = received - 1; i >= 0; --i) {
        ServerEventDescriptor event;
        if (!reader.GetEvent(static_cast<uint32_t>(i), event)) continue;
        // The server repeats the newest event already shown.
        if (newest != 0 && event.GetUID() == newest) continue;
        newestFirst.push_back(std::make_unique<HostEventsListRecord>(event));
      }
      list_.records().InsertAll(0, std::move(newestFirst));
    }
  }
  list_.Populate();
  // The reply counts the repeated event, which adds no row, hence the minus one. With 3 received,
  // 2 rows are new, and a selection on row 4 moves to row 6. With nothing received the position
  // stays.
  if (selected >= 0) list_.SetFocusedRow(received < 1 ? selected : selected + received - 1);
  if (top >= 0) list_.SetTopRow(received < 1 ? top : top + received - 1);
}

void HostEventsPage::OnRefresh() {
  // Another day is read whole, so its rows must go first or they would appear twice. Today's rows
  // stay, as the load continues from them.
  if (dayOffset_ != 0) DeleteAllRows();
  LoadEvents();
}

void HostEventsPage::OnToday() {
  // Coming from another day, the rows must go before the load, or that day's newest UID would be
  // used for today's query. When today is already shown, this acts as Refresh.
  if (dayOffset_ != 0) {
    DeleteAllRows();
    dayOffset_ = 0;
  }
  LoadEvents();
  UpdateToolBar();
}

void HostEventsPage::OnPreviousDay() {
  DeleteAllRows();
  // Changed before LoadEvents, which reads dayOffset_ to choose the query; -1 is yesterday. No
  // lower limit is kept here.
  --dayOffset_;
  LoadEvents();
  UpdateToolBar();
}

void HostEventsPage::OnNextDay() {
  // Keeps dayOffset_ from rising above 0, whatever state the button is in.
  if (dayOffset_ >= 0) return;
  DeleteAllRows();
  ++dayOffset_;
  LoadEvents();
  UpdateToolBar();
}

bool HostEventsPage::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kRefreshCommand: OnRefresh(); return true;
    case kTodayCommand: OnToday(); return true;
    case kPreviousDayCommand: OnPreviousDay(); return true;
    case kNextDayCommand: OnNextDay(); return true;
    default: return PlainPage<ui::Window>::OnCommand(id, code, control);
  }
}

// Today is checked and Next Day disabled exactly when dayOffset_ is 0.
void HostEventsPage::OnUpdateCommand(ui::CommandUpdate& update) {
  if (update.id() == kTodayCommand) update.SetCheck(dayOffset_ == 0 ? 1 : 0);
  if (update.id() == kNextDayCommand) update.Enable(dayOffset_ != 0);
}

// Passes the two buttons that depend on the day through OnUpdateCommand, so their rules stand in
// one place. It has to run after each change of dayOffset_.
void HostEventsPage::UpdateToolBar() {
  if (!toolBar_.IsCreated()) return;
  for (const int id : {kTodayCommand, kNextDayCommand}) {
    ui::CommandUpdate update(id);
    OnUpdateCommand(update);
    toolBar_.ApplyUpdate(update);
  }
}

void HostEventsPage::OnSize(int width, int height) {
  ui::Window::OnSize(width, height);
  if (toolBar_.IsCreated()) toolBar_.Move(ui::Rect{0, 0, width, kEventsBarHeight});
  // The list reaches one pixel past the page on both sides. On a page lower than the bar, say 10
  // high, max gives a bottom of 26 and so a height of 0 instead of a negative one.
  if (list_.IsCreated()) list_.Move(ui::Rect{-1, kEventsBarHeight, width + 1, std::max(kEventsBarHeight, height)});
}
