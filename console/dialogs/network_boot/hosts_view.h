#pragma once

// The bottom pane of the network-boot page: the persistent address reservations (`host`
// elements) of the selected address range, else of the selected subnet, else of every subnet,
// with their name, address, MAC address (upper case) and boot path, and the Add, Edit and
// Remove links. A double click on a row edits it, elsewhere adds; Delete removes. The selected
// reservation stays selected across a refresh while it is listed. UI thread.

#include <cstdint>

#include "console/dialogs/network_boot/network_boot_view.h"

class HostsView : public NetworkBootView {
 public:
  static constexpr int kListId = 3193;
  enum Action { kAdd = 0, kEdit = 1, kRemove = 2 };

  HostsView();

  // Lists the hosts of `configuration` that the filter lets through: with both bounds set
  // those in [lower, upper] (of any subnet), else those of the subnet of `gateway`, else all.
  // Nothing without a configuration.
  void Refresh(DhcpConfiguration* configuration, const SharedPtr<SnapinItem>& server, std::uint32_t gateway,
               std::uint32_t lower, std::uint32_t upper);
  os::ErrorCode RunAction(int action) override;

 protected:
  void OnDoubleClick(const ui::ReportHitInfo& hit) override;
  void OnDeleteKey() override { RunAction(kRemove); }
  void RefreshSelf() override { Refresh(configuration_, server_, gateway_, lower_, upper_); }

 private:
  std::uint32_t gateway_ = 0;
  std::uint32_t lower_ = 0;
  std::uint32_t upper_ = 0;
};
