#pragma once

#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/server/docked_list_page.h"
#include "console/pages/server/tree_item_list_view.h"
#include "console/pages/server/virtual_machine_view.h"

// The details view's page of a hypervisor's virtual machines (page 3390), on a backup product's
// Hyper-V server and on an ESX server: the machines (the shown item's children) in a list, the
// first one chosen when an item is shown, and below it a docked pane with the chosen machine in a
// VirtualMachineView. A refresh or the tab's activation with a machine chosen keeps it when it is
// still listed (else the first) and the list's sort; with none chosen it changes nothing. On a
// connected ESX server the tab is hidden. UI thread; the details view owns it.
class VirtualHostsListPage : public DockedListPage,
                             public IConsoleContextMenuController,
                             public IVHostListController {
 public:
  static constexpr int kPageId = 3390;

  VirtualHostsListPage();
  ~VirtualHostsListPage() override;

  // Makes the page's window (hidden, id 3390), the list and the pane with the machine's view;
  // false when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  bool IsPageHidden() const override;

  // ILocalizable: the caption, the columns and the machine's view in the current language.
  void Localize() override;

  void OnContextMenuCommand(int) override {}
  void OnSelectionChanged(int row) override;

  CVirtualHostsListView& list() { return list_; }
  VirtualMachineView& machine() { return machine_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }

 private:
  SharedPtr<SnapinItem> item_;
  CVirtualHostsListView list_;
  VirtualMachineView machine_;
};
