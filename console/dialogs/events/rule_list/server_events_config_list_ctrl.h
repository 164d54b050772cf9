#pragma once

#include <cstdint>
#include <string>

#include "console/model/events/rules/server_event_rule_descriptor.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_control.h"

class IConsoleContextMenuController;
class SnapinItem;

// One row of the event rules list: its rule and the three cells built from it as markup (what
// the rule takes, the kind of its action with the kind's icon, the action's settings). Every
// server value is escaped before it enters a cell. A cell whose part of the rule is missing is
// empty. UI thread.
class ServerEventsConfigListRecord : public ui::ReportRecord, public ILocalizable {
 public:
  enum Column { kFilterColumn, kActionTypeColumn, kActionColumn };

  // A record without rule and without cells.
  ServerEventsConfigListRecord() = default;
  explicit ServerEventsConfigListRecord(const SharedPtr<ServerEventRuleDescriptor>& rule);

  const SharedPtr<ServerEventRuleDescriptor>& GetRule() const { return rule_; }
  // Rebuilds the three cells in column order through the console's texts.
  void Localize() override;
  // The row's pixels: 20 at least, the filter cell's 48, and the action's detailed summary.
  int GetHeight() const;

  // The cells' markup, as the record shows it.
  static std::string FilterMarkup(const ServerEventRuleFilter* filter);
  static std::string ActionTypeMarkup(const ServerEventRuleAction* action);
  static std::string ActionMarkup(const ServerEventRuleAction* action);

 private:
  SharedPtr<ServerEventRuleDescriptor> rule_;
};

// The list of one server's event rules on its configuration page, one row per rule in the
// server's order, three markup columns. It changes no rule itself: Insert, Enter, Delete (a held
// key only once), a double click on a row and its context menu (menu 413) hand the page the
// commands add, modify and remove; the page reads the selected rule and calls SetServerItem
// again after each change. UI thread; the page owns it.
class ServerEventsConfigListCtrl : public ui::ReportControl, public ILocalizable {
 public:
  static constexpr int kControlId = 2034;
  static constexpr int kContextMenu = 413;
  static constexpr int kAddRuleCommand = 33067;
  static constexpr int kModifyRuleCommand = 33068;
  static constexpr int kRemoveRuleCommand = 33069;
  static constexpr uint32_t kErrorIcon = 391;
  static constexpr uint32_t kWarningIcon = 392;
  static constexpr uint32_t kInformationIcon = 393;
  static constexpr int kPlainRowHeight = 20;
  static constexpr int kFilterCellHeight = 48;
  static constexpr int kHeaderHeight = 40;

  ServerEventsConfigListCtrl();
  ~ServerEventsConfigListCtrl() override;

  // Creates the list with zero size at `origin` (the page sizes and shows it); the three columns
  // and the row heights come with it.
  bool Create(ui::Window* parent, ui::Point origin);
  // The page that gets the commands (not owned); none: the commands go nowhere.
  void SetCommandTarget(IConsoleContextMenuController* target) { commandTarget_ = target; }
  // Shows the rules of the item's connection, which the list keeps; no connection or no rules:
  // an empty list.
  void SetServerItem(const SharedPtr<SnapinItem>& item);
  // The first selected row's record and rule; null and empty without a selection.
  ServerEventsConfigListRecord* GetSelectedRecord() const;
  SharedPtr<ServerEventRuleDescriptor> GetSelectedRule() const;
  // The column captions and every row through the console's texts, then a repaint.
  void Localize() override;

 private:
  intptr_t OnRightClick(const ui::NotifyReport& notice);
  intptr_t OnKeyDown(const ui::NotifyReport& notice);
  intptr_t OnDoubleClick(const ui::NotifyReport& notice);
  void SendCommand(int commandId) const;

  IConsoleContextMenuController* commandTarget_ = nullptr;
  SharedPtr<SnapinItem> serverItem_;
};
