#pragma once

// The dialog in which the administrator creates, edits or confirms the removal of one node of a
// server's DHCP configuration: a property sheet with the node's "DHCP" and "gPXE" pages over
// one command. OK (or Apply) saves the page shown and sends the command; a refusal keeps the
// dialog open with what was typed, so OK sends it again; Cancel sends nothing. A Remove command
// is sent as soon as the dialog opens, which then closes without showing a page. When the
// server took a change the console could not copy into its document, the configuration is
// loaded again. The caller resets the command after the run. One class per kind of node; UI
// thread, modal (Apply blocks for the control connection's time-out at most).

#include "console/dialogs/network_boot/dhcp_page.h"
#include "console/dialogs/network_boot/node_kinds.h"
#include "console/dialogs/network_boot/page_navigator.h"
#include "console/dialogs/network_boot/tftp_page.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/os/error.h"
#include "platform/ui/wizard/property_sheet.h"

class CDhcpCommand;
class SnapinItem;

template <NodeKind Kind>
class CNodeConfigDlg : public ui::PropertySheet {
 public:
  CNodeConfigDlg(SharedPtr<CDhcpCommand> command, SharedPtr<SnapinItem> server, ui::Window* parent);
  ~CNodeConfigDlg() override;

  // Sends the command and judges the reply: 0, or the step's Windows error code or the server's
  // status (the failure is shown).
  os::ErrorCode Apply();

  CDHCPPage<Kind>& dhcp_page() { return dhcpPage_; }
  CTFTPPage<Kind>& tftp_page() { return tftpPage_; }
  CPageNavigator& navigator() { return navigator_; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void AddPages();
  void SaveActivePage();

  SharedPtr<CDhcpCommand> command_;
  SharedPtr<SnapinItem> server_;
  CPageNavigator navigator_;
  CDHCPPage<Kind> dhcpPage_;
  CTFTPPage<Kind> tftpPage_;
};

extern template class CNodeConfigDlg<NodeKind::kGlobal>;
extern template class CNodeConfigDlg<NodeKind::kSubnetwork>;
extern template class CNodeConfigDlg<NodeKind::kIpRange>;
extern template class CNodeConfigDlg<NodeKind::kStaticHost>;
