#pragma once

#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/dialog/dialog.h"

class ACLRule;
class Connection;
namespace ui {
class ListView;
}

// The modal dialog in which the user arranges a server's ordinary access rules: their names in
// the server's order, the selected one moved a place up or down with two buttons. It changes
// nothing itself: after OK the caller hands GetOrderedRules to the controller, which moves on the
// server the rules whose place changed (the rules keep their old positions, which tells it which
// ones). The default rule takes no place in the order and is not listed. UI thread.
class ACLRulesOrderDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplate = 333;
  static constexpr int kLabel = 1224, kList = 1226, kUp = 1227, kDown = 1228;
  static constexpr int kUpIcon = 323, kDownIcon = 324;

  explicit ACLRulesOrderDialog(const SharedPtr<Connection>& connection, ui::Window* parent = nullptr);
  ~ACLRulesOrderDialog() override;

  void Localize() override;
  // The rules in the list's order; filled by OK.
  const std::vector<SharedPtr<ACLRule>>& GetOrderedRules() const { return orderedRules_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;

 private:
  ui::ListView* List() const;
  void FillList();
  // The selected rule one place up (-1) or down (+1), still selected and focused.
  void MoveSelected(int step);

  std::vector<SharedPtr<ACLRule>> orderedRules_;
  SharedPtr<Connection> connection_;
};
