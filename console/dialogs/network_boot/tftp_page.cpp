/*
 * Fills the page's two edits from the command's element and writes them back, using one exchange
 * function for both directions. Opening the page runs it as a load, and leaving the page runs it
 * as a save.
 */
#include "console/dialogs/network_boot/tftp_page.h"

#include <string>
#include <utility>

#include "console/dialogs/network_boot/attribute_binders.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/network_boot_templates.h"

template <NodeKind Kind>
CTFTPPage<Kind>::CTFTPPage(SharedPtr<CDhcpCommand> command)
    : ui::PropertyPage(kTemplateId, NetworkBootTemplateCaption(kTemplateId)), command_(std::move(command)) {}

template <NodeKind Kind>
CTFTPPage<Kind>::~CTFTPPage() = default;

template <NodeKind Kind>
void CTFTPPage<Kind>::DoDataExchange(AttributeExchange& exchange) {
  // Without a command or a valid element, nothing is loaded and nothing is saved.
  if (command_.Get() == nullptr) return;
  xml::XmlElement element = command_->GetElement();
  if (!element.IsValid()) return;
  DDX_TextAttribute(exchange, kServerEdit, "tftp", element);
  DDX_TextAttribute(exchange, kBootFileEdit, "bootfile", element);
}

template <NodeKind Kind>
bool CTFTPPage<Kind>::OnInitDialog() {
  ui::PropertyPage::OnInitDialog();
  AttributeExchange load{*this, false};
  DoDataExchange(load);
  SetDlgItemText(node_control::kTftpServerLabel, GetNodeText(Kind, node_control::kTftpServerLabel, false));
  SetDlgItemText(node_control::kBootFileLabel, GetNodeText(Kind, node_control::kBootFileLabel, false));
  return true;
}

template <NodeKind Kind>
bool CTFTPPage<Kind>::OnKillActive() {
  // Saves before the base class is asked, so the element holds the typed text whatever the base
  // returns.
  AttributeExchange save{*this, true};
  DoDataExchange(save);
  return ui::PropertyPage::OnKillActive();
}

// The header declares these instances extern, so a new kind needs a line there and here.
template class CTFTPPage<NodeKind::kGlobal>;
template class CTFTPPage<NodeKind::kSubnetwork>;
template class CTFTPPage<NodeKind::kIpRange>;
template class CTFTPPage<NodeKind::kStaticHost>;
