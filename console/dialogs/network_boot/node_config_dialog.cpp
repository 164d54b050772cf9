/*
 * Ties the two pages, the link navigator and one command into a property sheet. Both pages hold
 * the same command, so input saved from the page shown goes out when that command is prepared,
 * executed and judged. A click on OK or Apply runs save and send before the base class sees it; a
 * removal is sent straight from dialog initialization.
 */
#include "console/dialogs/network_boot/node_config_dialog.h"

#include <utility>

#include "console/dialogs/network_boot/attribute_binders.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "platform/ui/controls/button.h"

namespace {

bool IsCreate(const SharedPtr<CDhcpCommand>& command) {
  return command.Get() != nullptr && command->GetKind() == DhcpCommandKind::kCreate;
}

}  // namespace

// The caption is worked out from the parameter because the base is built before the move empties
// it. The pages take the members instead, so command_ and server_ must stay declared ahead of
// them.
template <NodeKind Kind>
CNodeConfigDlg<Kind>::CNodeConfigDlg(SharedPtr<CDhcpCommand> command, SharedPtr<SnapinItem> server,
                                     ui::Window* parent)
    : ui::PropertySheet(GetNodeText(Kind, node_control::kCaption, IsCreate(command)), parent, 0),
      command_(std::move(command)),
      server_(std::move(server)),
      navigator_(*this),
      dhcpPage_(command_, server_),
      tftpPage_(command_) {
  AddPages();
}

template <NodeKind Kind>
CNodeConfigDlg<Kind>::~CNodeConfigDlg() {
  // Runs while the pages and navigator still exist; they are destroyed before the base destructor
  // starts.
  Destroy();
}

template <NodeKind Kind>
void CNodeConfigDlg<Kind>::AddPages() {
  // The pages' titles name their tabs; the dialog's caption stays the node's.
  dhcpPage_.SetFlags(dhcpPage_.flags() & ~ui::psp::kUseTitle);
  tftpPage_.SetFlags(tftpPage_.flags() & ~ui::psp::kUseTitle);
  AddPage(&dhcpPage_);
  AddPage(&tftpPage_);
  // Registration asks the sheet for the page's index, so it has to follow AddPage. Unadded pages
  // would both get -1, and the second would be dropped.
  navigator_.RegisterPage(&dhcpPage_);
  navigator_.RegisterPage(&tftpPage_);
}

template <NodeKind Kind>
os::ErrorCode CNodeConfigDlg<Kind>::Apply() {
  if (command_.Get() == nullptr) return os::kErrorInvalidState;
  command_->Prepare();
  command_->Execute();
  const os::ErrorCode result = command_->ProcessResult();
  // The server took the change but the console's copy of it failed: show the server's state.
  if (result == os::kErrorInvalidData && command_->GetOwner() != nullptr) command_->GetOwner()->Load(server_);
  return result;
}

template <NodeKind Kind>
bool CNodeConfigDlg<Kind>::OnInitDialog() {
  if (command_.Get() != nullptr && command_->GetKind() == DhcpCommandKind::kRemove) {
    // A removal asks nothing: it is sent at once and no page is shown.
    Apply();
    EndDialog(ui::id::kOk);
    return true;
  }
  ui::PropertySheet::OnInitDialog();
  return true;
}

template <NodeKind Kind>
void CNodeConfigDlg<Kind>::SaveActivePage() {
  ui::PropertyPage* active = GetActivePage();
  if (active == nullptr || !active->IsCreated()) return;
  // The true selects saving, from controls to attributes.
  AttributeExchange save{*active, true};
  if (active == &dhcpPage_) dhcpPage_.DoDataExchange(save);
  if (active == &tftpPage_) tftpPage_.DoDataExchange(save);
}

template <NodeKind Kind>
bool CNodeConfigDlg<Kind>::OnCommand(int id, int code, ui::Window* control) {
  // The cast also turns away a null control, which then goes to the base class.
  if (code == ui::cmd::kButtonClicked && (id == ui::id::kOk || id == ui::sheet_id::kApplyNow) &&
      dynamic_cast<ui::Button*>(control) != nullptr) {
    SaveActivePage();
    // A refusal keeps the dialog open with the administrator's input.
    if (Apply() != 0) return true;
  }
  return ui::PropertySheet::OnCommand(id, code, control);
}

// The member bodies live here, so a new kind needs a line here and an extern line in the header.
template class CNodeConfigDlg<NodeKind::kGlobal>;
template class CNodeConfigDlg<NodeKind::kSubnetwork>;
template class CNodeConfigDlg<NodeKind::kIpRange>;
template class CNodeConfigDlg<NodeKind::kStaticHost>;
