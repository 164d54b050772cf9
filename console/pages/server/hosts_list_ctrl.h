#pragma once

#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_control.h"

class SnapinItem;

// The report list of the server list page: one row per server item, in eight sortable columns
// whose headers follow the language. The list keeps the items it shows; a row finds its item
// through its record, so sorting never mixes them up. UI thread; the page owns it.
class HostsListCtrl : public ui::ReportControl, public ILocalizable {
 public:
  static constexpr int kColumnCount = 8;
  static constexpr int kHostColumn = 3;

  HostsListCtrl();

  // Appends a row for `item`'s server, numbered after the rows already there; shown after
  // Populate.
  void AddHost(const SharedPtr<SnapinItem>& item);
  // The item added at `index`; empty outside the list.
  SharedPtr<SnapinItem> GetHostAt(std::size_t index) const;
  // The item of the shown row `row`; empty for none.
  SharedPtr<SnapinItem> GetHostOfRow(int row) const;
  void RemoveAllHosts();

  // The column headers and the empty-list text in the current language.
  void Localize() override;

 private:
  std::vector<SharedPtr<SnapinItem>> items_;
};
