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
// dialog, sends the new list and reads it back. UI thread; the page owns it.
class ISNSServersListCtrl : public CListViewEx, public ILocalizable {
 public:
  static constexpr int kServerIcon = 303;

  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  // Refills the rows from the list of `server`'s connection (none when the store has none).
  void Fill(const HostID& server);
  // The entry of the first selected row; empty without a selection.
  SharedPtr<iSNSServerDescriptor> GetSelectedServer() const;
  void OnLButtonDblClk(ConsoleFrontController& controller);

  void Localize() override;

 private:
  HostID server_;
  std::map<int, SharedPtr<iSNSServerDescriptor>> rows_;
};
