#pragma once

#include <string>

#include "console/pages/controls/list_view_ex.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"

class SnapinItem;

// The network interfaces of a storage appliance, read-only: a row per interface of the server's
// appliance model with its device name, address, network mask, network, whether it takes its
// address by DHCP, and its hardware address. A server that is no appliance shows no rows. The
// translation sets the headers and the yes and no texts and fills the list again. UI thread;
// the page owns it.
class TESSELetworkInterfacesListCtrl : public CListViewEx, public ILocalizable {
 public:
  static constexpr int kControlId = 2032;

  // Creates the list at `origin` with an empty size (the page sizes it) and its six columns.
  bool Create(ui::Window* parent, ui::Point origin);
  // Keeps the item and fills the rows from its server's appliance model.
  void Fill(const SharedPtr<SnapinItem>& serverItem);
  void Localize() override;

 private:
  SharedPtr<SnapinItem> item_;
  std::string yes_;
  std::string no_;
};
