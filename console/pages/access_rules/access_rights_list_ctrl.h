#pragma once

#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/report/report_control.h"

class ACLRule;
class IConsoleContextMenuController;

// The list of a server's access rules on its access-rights page: one row per rule in the
// server's order, then the default rule's row, which has no number and always stays under the
// rules. A rule's sources (addresses first, then host names, then IQNs), destinations,
// interfaces and action show as small markup documents with an icon per line; rule names and
// entries are escaped before they enter the markup. The list changes no rule: its menu, Enter,
// Insert, Delete and a double click hand the page the commands Add, Modify, Remove and Arrange.
// UI thread; the page owns it.
class AccessRightsListCtrl : public ui::ReportControl, public ILocalizable {
 public:
  static constexpr int kAddRuleCommand = 32876;
  static constexpr int kModifyRuleCommand = 32882;
  static constexpr int kRemoveRuleCommand = 32880;
  static constexpr int kArrangeRulesCommand = 32881;
  static constexpr int kAddressIcon = 315, kDnsNameIcon = 314, kIqnIcon = 316, kTargetIcon = 311,
                       kInterfaceIcon = 331, kAllowIcon = 312, kDenyIcon = 313;
  enum Column { kNumberColumn, kNameColumn, kSourceColumn, kDestinationColumn, kInterfaceColumn, kActionColumn };

  AccessRightsListCtrl();
  ~AccessRightsListCtrl() override;

  // Creates the list and takes its own clicks and keys from the parent's notifications.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  // The page that gets the commands (not owned); none: the commands go nowhere.
  void SetCommandTarget(IConsoleContextMenuController* target) { commandTarget_ = target; }

  // Removes every row; the default rule is kept until the next SetDefaultRule.
  void Clear();
  // A row for an ordinary rule, after the others.
  void AddRule(const SharedPtr<ACLRule>& rule);
  // The default rule's row, under every rule.
  void SetDefaultRule(const SharedPtr<ACLRule>& rule);
  // Rebuilds the rows from the records.
  void Refresh() { Populate(); }

  // The rules of the selected rows in selection order, the default rule included.
  std::vector<SharedPtr<ACLRule>> GetSelectedRules() const;
  // The focused row's rule; empty without one.
  SharedPtr<ACLRule> GetFocusedRule() const;
  const SharedPtr<ACLRule>& GetDefaultRule() const { return defaultRule_; }
  // The commands of the context menu for the selection and the row under `point` (client
  // pixels), as it would open there: their ids with their captions, Arrange greyed out while at
  // most one rule is listed.
  ui::Menu MenuAt(ui::Point point) const;

  void Localize() override;

 private:
  void AddRecordOf(const SharedPtr<ACLRule>& rule);
  SharedPtr<ACLRule> RuleOfRow(int row) const;
  intptr_t OnRightClick(const ui::NotifyReport& notice);
  intptr_t OnKeyDown(const ui::NotifyReport& notice);
  void SendCommand(int commandId) const;

  ui::ImageManager icons_;
  std::vector<SharedPtr<ACLRule>> rules_;
  SharedPtr<ACLRule> defaultRule_;
  IConsoleContextMenuController* commandTarget_ = nullptr;
};
