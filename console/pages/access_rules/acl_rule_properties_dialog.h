#pragma once

#include <string>
#include <vector>

#include "console/pages/access_rules/acl_rule_descriptors_page.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/resizable/resize_dialog.h"
#include "platform/ui/tabs/tab_control.h"

class ACLRule;

// The modal dialog in which the user creates an access rule or changes one, the default rule
// included: its name, an allow box and the Source, Destination and Interface tabs whose pages
// edit the rule's entries. It edits the rule in memory only; after OK the caller sends it with
// the controller. The default rule keeps its name and has no entries: only its action changes.
// A new name must not be another rule's name on the server, in any case. The user may make it
// larger: the name box widens, the tabs grow both ways, the allow box moves down and the buttons
// follow the lower right corner. UI thread.
class ACLRulePropertiesDialog : public ui::ResizeDialog, public ILocalizable {
 public:
  enum Mode { kNewRule = 0, kExistingRule = 1, kDefaultRule = 2 };
  static constexpr int kTemplate = 1177;
  static constexpr int kNameLabel = 1207, kName = 1116, kTabs = 1208, kAllow = 1206;

  // A new rule: deny, no name, no entries.
  ACLRulePropertiesDialog(HostID server, int mode, ui::Window* parent = nullptr);
  // `rule` is the caller's deep clone of the rule to change.
  ACLRulePropertiesDialog(HostID server, const SharedPtr<ACLRule>& rule, int mode, ui::Window* parent = nullptr);
  ~ACLRulePropertiesDialog() override;

  // The suggestions of the entry dialogs: initiator names for IQNs, target names, interface
  // addresses.
  void SetInitiators(std::vector<std::string> names) { sources_.SetSuggestions(std::move(names)); }
  void SetTargets(std::vector<std::string> names) { destinations_.SetSuggestions(std::move(names)); }
  void SetInterfaces(std::vector<std::string> addresses) { interfaces_.SetSuggestions(std::move(addresses)); }
  const SharedPtr<ACLRule>& GetRule() const { return rule_; }
  ui::TabControl& GetTabs() { return tabs_; }
  ACLRuleDescriptorsPropertiesDialog& GetPage(int kind);

  void Localize() override;
  // False after showing the first broken check's message.
  bool Validate();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  bool Fail(const char* messageKey);

  ui::TabControl tabs_;
  ACLRuleDescriptorsPropertiesDialog sources_{ACLRuleDescriptorsPropertiesDialog::kSources};
  ACLRuleDescriptorsPropertiesDialog destinations_{ACLRuleDescriptorsPropertiesDialog::kDestinations};
  ACLRuleDescriptorsPropertiesDialog interfaces_{ACLRuleDescriptorsPropertiesDialog::kInterfaces};
  int mode_;
  SharedPtr<ACLRule> rule_;
  HostID server_;
};
