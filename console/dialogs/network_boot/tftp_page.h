#pragma once

// The "gPXE" page of a node's configuration dialog: the TFTP server and the boot file that a
// client booting over the network is told, kept in the node element's `tftp` and `bootfile`
// attributes as typed. Its values reach the element only once its window exists: when the page
// is left or OK is pressed on it (both save it); a node whose page was never opened keeps its
// attributes as they were. One class per kind of node; UI thread.

#include "console/dialogs/network_boot/node_kinds.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/wizard/property_page.h"

class CDhcpCommand;
struct AttributeExchange;

template <NodeKind Kind>
class CTFTPPage : public ui::PropertyPage {
 public:
  static constexpr int kTemplateId = 33807;
  static constexpr int kServerEdit = 3409;
  static constexpr int kBootFileEdit = 3408;

  // The page of `command`'s element, which the dialog shares.
  explicit CTFTPPage(SharedPtr<CDhcpCommand> command);
  ~CTFTPPage() override;

  // Moves the two texts between the edits and the command's element (the edited copy for an
  // Edit command), server first.
  void DoDataExchange(AttributeExchange& exchange);

 protected:
  bool OnInitDialog() override;
  bool OnKillActive() override;

 private:
  SharedPtr<CDhcpCommand> command_;
};

extern template class CTFTPPage<NodeKind::kGlobal>;
extern template class CTFTPPage<NodeKind::kSubnetwork>;
extern template class CTFTPPage<NodeKind::kIpRange>;
extern template class CTFTPPage<NodeKind::kStaticHost>;
