#pragma once

#include <memory>

#include "console/dialogs/events/rule_dialogs/event_rule_action_dialog.h"
#include "console/dialogs/events/rule_dialogs/event_rule_filter_dialog.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class ServerEventRuleAction;
class ServerEventRuleDescriptor;
class ServerEventRuleFilter;
namespace ui {
class TabControl;
}

// The modal dialog that adds, modifies or sets one event notification rule of a server: a Filter
// and an Action tab over copies of the rule's filter and action (a new rule without one: an
// undefined filter and an action bound to the server's action kinds). OK checks the filter page,
// then the action page, stays open when either refuses, and otherwise writes both copies, which
// the caller reads after IDOK and sends itself; Cancel leaves the caller's rule untouched. Set
// mode needs a rule. UI thread.
class EventRuleDescriptorDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplate = 404;
  static constexpr int kTabControl = 2256;
  enum Mode { kAddRule = 0, kModifyRule = 1, kSetRule = 2 };

  EventRuleDescriptorDialog(int mode, const SharedPtr<ServerEventRuleDescriptor>& rule, const HostID& server,
                            ui::Window* parent = nullptr);
  ~EventRuleDescriptorDialog() override;

  // Copies of the edited filter and action.
  SharedPtr<ServerEventRuleFilter> GetFilter() const { return filter_; }
  SharedPtr<ServerEventRuleAction> GetAction() const;
  void Localize() override;

  ui::TabControl* tabs() const { return tabs_.get(); }
  EventRuleFilterDialog& filter_page() { return filterPage_; }
  EventRuleActionDialog& action_page() { return actionPage_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnDestroy() override;

 private:
  int mode_;
  SharedPtr<ServerEventRuleAction> action_;
  SharedPtr<ServerEventRuleFilter> filter_;
  std::unique_ptr<ui::TabControl> tabs_;
  EventRuleActionDialog actionPage_;
  EventRuleFilterDialog filterPage_;
  HostID server_;
};
