#pragma once

#include <string>
#include <vector>

#include "console/shell/panes/titled_page.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/window/window.h"

class TargetViewPage;

// The page of a server's targets folder (page 1148): the server's targets in the folder's
// columns, and below them the page of the selected target (TargetViewPage), which follows
// every change of the list's selection. The details view reads the selected targets and, for
// the devices of the target below, the embedded page. UI thread; the details view owns it.
class TargetsListPage : public TitledPage<ui::Window, 1148> {
 public:
  static constexpr int kListId = 1149;

  TargetsListPage();
  ~TargetsListPage() override;

  // Creates the page's window (hidden, id 1148) with its list and the embedded page; false
  // when a window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  SharedPtr<SnapinItem> GetSelectedItem() const override;
  SharedPtr<IConsoleSnapInView> GetChildView() const override;
  SharedPtr<ItemList> GetSelectedItems() const override;

  // ILocalizable: the caption, the columns and the embedded page.
  void Localize() override;

  ui::ReportControl& list() { return list_; }
  TargetViewPage& embedded_page();

 protected:
  void OnSize(int width, int height) override;

 private:
  // The rows again from the folder's targets, the row of the target selected before selected
  // again (the first row when it is gone); then the embedded page for the selection.
  void Fill();
  void ShowSelectedTarget();
  SharedPtr<SnapinItem> ItemOfRow(int row) const;

  std::vector<std::string> columnKeys_;
  ui::ReportControl list_;
  SharedPtr<IConsoleSnapInView> embedded_;
  SharedPtr<SnapinItem> item_;
};
