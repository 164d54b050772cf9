#pragma once

#include <map>

#include "console/model/isns_server_descriptor.h"
#include "console/pages/controls/list_view_ex.h"
#include "console/services/localization/localizable.h"
#include "foundation/values/host_id/host_id.h"

class ConsoleFrontController;

// The iSNS servers of one storage server, a row per entry of its connection's list with the
// host name (or address) and the port. A double click on a row (OnLButtonDblClk, which the
// hosting page calls on the list's double-click notification) modifies the entry in the iSNS
// dialog, sends the new list and reads it back; a click on a column header (OnColumnClick, on
// the column-click notification) sorts the rows by that column's texts, each further click on
// it the other way. Its header tells of clicks under the id kHeaderId. UI thread; the page owns it.
class ISNSServersListCtrl : public CListViewEx, public ILocalizable {
 public:
  static constexpr int kServerIcon = 303;
  // The id its header's notices carry.
  static constexpr int kHeaderId = 2013;

  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  // Refills the rows from the list of `server`'s connection (none when the store has none).
  void Fill(const HostID& server);
  // The entry of the first selected row; empty without a selection.
  SharedPtr<iSNSServerDescriptor> GetSelectedServer() const;
  void OnLButtonDblClk(ConsoleFrontController& controller);
  // The first click on a column sorts ascending, the next one on it descending, and so on.
  void OnColumnClick(int column);
  // Orders the rows by the texts of `column`, rows of equal texts in their order; each row keeps
  // its entry. Nothing for a column the list does not have.
  void SortByColumn(int column, bool ascending);

  void Localize() override;

 private:
  HostID server_;
  std::map<int, SharedPtr<iSNSServerDescriptor>> rows_;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
};
