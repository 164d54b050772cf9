/*
 * Fills the dialog with localized texts and a default port, then turns what the user typed into an
 * address, a port and a heartbeat flag. OK runs the checks in a fixed order, address before port,
 * and the first one that fails shows its message and ends the attempt. The three results are
 * stored together only after the last check, so a refused attempt leaves the earlier values as
 * they were.
 */
#include "console/dialogs/replication/modify_network_interface_dialog.h"

#include "console/dialogs/replication/replication_dialog_templates.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/network/address_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/controls/ip_address.h"

namespace {

constexpr int kAddressLabel = 33928;
constexpr int kPortLabel = 33929;
constexpr char kDefaultPort[] = "3260";

std::string AddInterfaceText(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

// The comma expression registers the templates before the base constructor receives the template
// id; the constructor body would run too late for that.
ModifyNetworkInterfaceDialog::ModifyNetworkInterfaceDialog(ui::Window* parent)
    : ui::Dialog((RegisterReplicationDialogTemplates(), kModifyNetworkInterfaceTemplate), parent) {}

bool ModifyNetworkInterfaceDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetText(AddInterfaceText("IDS_PAGE_ADD_INTERFACE_DLG_CAPTION"));
  SetDlgItemText(kAddressLabel, AddInterfaceText("IDS_DLG_EDIT_SRV_INTERFACE_ADDRESS"));
  SetDlgItemText(kPortLabel, AddInterfaceText("IDS_DLG_EDIT_SRV_INTERFACE_PORT"));
  SetDlgItemText(kPort, kDefaultPort);
  SetDlgItemText(kHeartbeat, AddInterfaceText("IDS_PAGE_ADD_INTERFACE_DLG_USE_AS_HB"));
  CheckDlgButton(kHeartbeat, 0);
  SetDlgItemText(ui::id::kOk, AddInterfaceText("IDS_DLG_BUTTON_OK"));
  SetDlgItemText(ui::id::kCancel, AddInterfaceText("IDS_DLG_BUTTON_CANCEL"));
  return true;
}

// The result is false in every case, so a check can show its message and fail in one return
// statement.
bool ModifyNetworkInterfaceDialog::Refuse(const char* messageKey) {
  GetNotificationManager().ShowError(AddInterfaceText("IDS_DLG_EDIT_NETWORK_INTERFACE_ERR_DLG_TITLE"),
                                     AddInterfaceText(messageKey), nullptr);
  return false;
}

bool ModifyNetworkInterfaceDialog::Validate() {
  // The address control reads a blank address as 0.0.0.0: a blank one is not set.
  const auto* field = GetControl<ui::IpAddress>(kAddress);
  // If the control is not found as an address control, its plain text is used and the checks below
  // decide.
  const std::string addressText = field != nullptr && field->IsBlank() ? std::string() : GetDlgItemText(kAddress);
  if (addressText.empty() || IsLoopbackAddress(addressText)) {
    return Refuse("IDS_MSG_ERR_NETWORK_INTERFACE_IPADDRESS_NOT_SET");
  }
  const WWTIPAddress address = WWTIPAddress::ParseIPAddress(addressText);
  if (address.IsEmpty()) return Refuse("IDS_MSG_ERR_NETWORK_INTERFACE_INCORRECT_IPADDRESS_FORMAT");
  const std::string portText = GetDlgItemText(kPort);
  if (portText.empty()) return Refuse("IDS_MSG_ERR_NETWORK_INTERFACE_PORTNUMBER_NOT_SET");
  // Text that cannot be read becomes 0 and so fails the range test with the same message as 0 or
  // 65536. The conversion to a port number relies on that test.
  const int32_t port = StrToInt(portText, 0);
  if (port < 1 || port > 65535) return Refuse("IDS_MSG_ERR_NETWORK_INTERFACE_INCORRECT_PORTNUMBER_FORMAT");
  address_ = address;
  port_ = ZIZPortNumber(port);
  heartbeat_ = IsDlgButtonChecked(kHeartbeat) == 1;
  return true;
}

// The base handler is what accepts the dialog, so it must not run after a failed check.
void ModifyNetworkInterfaceDialog::OnOK() {
  if (Validate()) ui::Dialog::OnOK();
}
