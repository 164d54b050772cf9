#pragma once

#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/server/docked_list_page.h"
#include "console/pages/server/hyperv_properties_ctrl.h"
#include "console/pages/server/tree_item_list_view.h"

// The details view's page of the backup product's Hyper-V servers (page 4009): the servers (the
// shown item's children) in a list, and below it a docked pane, 250 pixels high at first, with
// the chosen server's properties and the links of its wizards. A refresh or the tab's
// activation keeps the chosen server when it is still listed (else the first) and the list's
// sort, and draws its properties again. UI thread; the details view owns it.
class HypervisorsPage : public DockedListPage,
                        public IConsoleContextMenuController,
                        public IHypervisorsPageController {
 public:
  static constexpr int kPageId = 4009;
  static constexpr int kPaneHeight = 250;

  HypervisorsPage();
  ~HypervisorsPage() override;

  // Makes the page's window (hidden, id 4009), the list and the pane; false when the page's
  // window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;

  // ILocalizable: the caption, the columns and the pane in the current language.
  void Localize() override;

  void OnContextMenuCommand(int) override {}
  void OnSelectionChanged(int row) override;

  HypervisorsListView& list() { return list_; }
  HyperVPropertiesCtrl& properties() { return properties_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }

 private:
  SharedPtr<SnapinItem> item_;
  HypervisorsListView list_;
  HyperVPropertiesCtrl properties_;
};
