#pragma once

#include <string>
#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/images/image_manager.h"

class ACLRule;
namespace ui {
class ListView;
}

// One tab of the rule dialog: the rule's source, destination or interface entries with an icon
// each, or the single All line when there are none, and the buttons that add, change and remove
// an entry through the entry dialog. The page changes the rule's shared entry lists at once;
// nothing is sent from here. For the default rule the page shows its All line and is disabled.
// Enter and Escape inside the page close neither the page nor the rule dialog. UI thread.
class ACLRuleDescriptorsPropertiesDialog : public ui::Dialog, public ILocalizable {
 public:
  enum Kind { kSources = 0, kDestinations = 1, kInterfaces = 2 };
  static constexpr int kList = 1209, kAdd = 1214, kModify = 1215, kRemove = 1216;
  static constexpr int kAddIpAddress = 32877, kAddDnsName = 32878, kAddIqn = 32879;
  static constexpr int kAddressIcon = 315, kIqnIcon = 316, kDnsNameIcon = 314, kTargetIcon = 311, kInterfaceIcon = 331;

  explicit ACLRuleDescriptorsPropertiesDialog(int kind);
  ~ACLRuleDescriptorsPropertiesDialog() override;

  // Creates the page window as a child of `parent` (the rule dialog's tab control) at `origin`.
  bool Create(ui::Window* parent, ui::Point origin);
  // Keeps the rule and refills the list when the page exists.
  void SetRule(const SharedPtr<ACLRule>& rule);
  // The texts the entry dialog offers: initiator names on the Source page (for IQNs), target
  // names on the Destination page, interface addresses on the Interface page.
  void SetSuggestions(std::vector<std::string> suggestions) { suggestions_ = std::move(suggestions); }
  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  ui::ListView* List() const;
  void FillList();
  void OnAdd();
  void OnModify();
  void OnRemove();
  // The entry of the first selected row, as the index into the page's list; -1 after telling the
  // user that none is selected.
  int SelectedEntry();
  // Runs the entry dialog of `dialogKind`; true with `text` replaced by the entered one on OK.
  bool RunEntryDialog(int dialogKind, int mode, std::string& text);
  // The entry dialog's kind for the page's entry at `index`.
  int DialogKindOf(int index) const;
  int EntryCount() const;
  std::string EntryText(int index) const;

  int kind_;
  SharedPtr<ACLRule> rule_;
  std::vector<std::string> suggestions_;
  ui::ImageManager images_;
};
