#pragma once

#include <string>

#include "console/pages/access_rules/access_rights_list_ctrl.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/shell/panes/plain_page.h"
#include "platform/ui/window/window.h"

class ACLRulePropertiesDialog;
class Connection;

// The server's "Access Rights" tab (page 1152): the server's access rules in its order with
// the default rule below them, in one list that fills the page. Its list's commands add,
// modify, remove and arrange rules through the rule dialogs and the console controller, which
// sends them and reports its own failures; a success refills the list from the rules the
// controller read again. Another item of the same server leaves the list as it is. The tab
// shows only for a connected server that is no appliance. UI thread; the details view owns it.
class TargetsAccessRightsPage : public PlainPage<ui::Window>, public IConsoleContextMenuController {
 public:
  static constexpr int kPageId = 1152;
  static constexpr int kListId = 2026;

  TargetsAccessRightsPage();
  ~TargetsAccessRightsPage() override;

  // Creates the page's window (hidden, id 1152) with its list; false when a window cannot be
  // made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override { Fill(); }
  std::string GetPageTitle() const override { return caption_; }
  bool IsPageHidden() const override;
  int GetPageId() const override { return kPageId; }

  // ILocalizable: the caption, the list, and the removal question's texts.
  void Localize() override;
  // IConsoleContextMenuController: 32876 add, 32882 modify, 32880 remove, 32881 arrange;
  // others are ignored. The keyboard focus goes to the list afterwards, except after a modify
  // without a focused row.
  void OnContextMenuCommand(int command) override;

  // Refills the list from the shown server's rules (none for a server that is not connected).
  void Fill();

  AccessRightsListCtrl& list() { return list_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  void AddRule();
  // False when there was no focused row.
  bool ModifyRule();
  void RemoveRules();
  void ArrangeRules();
  // The server's targets, initiators and interface addresses as the dialog's suggestions.
  void OfferChoices(ACLRulePropertiesDialog& dialog) const;

  std::string caption_;
  std::string deletionTitle_;
  std::string singleDeletionQuestion_;
  std::string multipleDeletionQuestion_;
  AccessRightsListCtrl list_;
  SharedPtr<SnapinItem> item_;
};
