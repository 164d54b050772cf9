#pragma once

// The top pane of the network-boot page: the server as the root row, with the global boot path,
// and one row below it per subnet with its name, gateway, network mask and boot path; the
// Add, Edit and Remove links. A row's gateway is its subnet's key: selecting a row shows that
// subnet's ranges in the ranges pane (the root row, or none, every subnet's). A double click on
// a subnet edits it, on the root row edits the global boot path, elsewhere adds; Delete
// removes. UI thread.

#include <cstdint>

#include "console/dialogs/network_boot/network_boot_view.h"

class IPRangesView;

class SubnetsView : public NetworkBootView {
 public:
  static constexpr int kListId = 3194;
  enum Action { kAdd = 0, kEdit = 1, kRemove = 2, kGlobalBootPath = 3 };

  SubnetsView();

  // The pane it filters; none by default.
  void SetRangesPane(IPRangesView* ranges) { ranges_ = ranges; }
  // Rebuilds the rows from `configuration` (none without a document) and refreshes the ranges
  // pane; the selected subnet stays selected while it is listed. Nothing without a
  // configuration.
  void Refresh(DhcpConfiguration* configuration, const SharedPtr<SnapinItem>& server);
  os::ErrorCode RunAction(int action) override;
  // The gateway of the selected row: 0 on the root row or without a selection.
  std::uint32_t SelectedSubnet() const { return SelectedAddress(1); }

 protected:
  void OnDoubleClick(const ui::ReportHitInfo& hit) override;
  void OnDeleteKey() override { RunAction(kRemove); }
  void OnSelectionChanged() override;
  void RefreshSelf() override { Refresh(configuration_, server_); }

 private:
  IPRangesView* ranges_ = nullptr;
};
