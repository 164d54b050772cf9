#pragma once

// The middle pane of the network-boot page: the address ranges (`pool` elements) of the subnet
// selected in the subnets pane, or of every subnet when none is, with their type, bounds and
// boot path, and the Add and Remove links. Each row keeps its own `pool` element, so Remove
// takes out the range the row shows. Selecting a range shows the reservations inside it in the
// reservations pane; clearing the selection shows the subnet's. A double click outside the rows
// adds; Delete removes. UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "console/dialogs/network_boot/network_boot_view.h"
#include "foundation/xml/element.h"

class HostsView;

class IPRangesView : public NetworkBootView {
 public:
  static constexpr int kListId = 3195;
  enum Action { kAdd = 0, kRemove = 1 };

  IPRangesView();

  // The pane it filters; none by default.
  void SetHostsPane(HostsView* hosts) { hosts_ = hosts; }
  // Lists the ranges of the subnet of `gateway` (every subnet's for 0 or 0xFFFFFFFF) and
  // refreshes the reservations pane; a range stays selected while the same subnet is shown
  // and a row of its type and bounds is listed. Nothing without a configuration.
  void Refresh(DhcpConfiguration* configuration, const SharedPtr<SnapinItem>& server, std::uint32_t gateway);
  os::ErrorCode RunAction(int action) override;
  std::uint32_t shown_subnet() const { return gateway_; }

 protected:
  void OnDoubleClick(const ui::ReportHitInfo& hit) override;
  void OnDeleteKey() override { RunAction(kRemove); }
  void OnSelectionChanged() override;
  void RefreshSelf() override { Refresh(configuration_, server_, gateway_); }

 private:
  // The type text and bounds of the selected row; false without one.
  bool SelectedRange(std::string& type, std::uint32_t& lower, std::uint32_t& upper) const;
  // The `pool` element of the selected row; empty without one.
  xml::XmlElement SelectedPool() const;
  void RefreshHosts(std::uint32_t lower, std::uint32_t upper);

  HostsView* hosts_ = nullptr;
  std::uint32_t gateway_ = 0;
  // The rows' own elements, by the index each row's record carries.
  std::vector<xml::XmlElement> pools_;
};
