#include "console/dialogs/server/network_interface_dialog.h"

#include <utility>

#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/server_dialog_templates.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/network_interface.h"
#include "console/model/server_network_interfaces.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/text/number_text.h"
#include "platform/os/net.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"

namespace {

constexpr int kInterfaceGroup = 1201;
constexpr int kNetworkAddressLabel = 1200;
constexpr int kNetworkPortLabel = 1135;

}  // namespace

NetworkInterfaceDialog::NetworkInterfaceDialog(const HostID& server, std::string titleKey, ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), parent),
      server_(server),
      titleKey_(std::move(titleKey)) {}

NetworkInterfaceDialog::NetworkInterfaceDialog(const HostID& server, std::string titleKey,
                                               const SharedPtr<LumivaneNetworkInterface>& entry, bool enabled,
                                               bool readOnly, ui::Window* parent)
    : NetworkInterfaceDialog(server, std::move(titleKey), parent) {
  enabled_ = enabled;
  readOnly_ = readOnly;
  // An interface given empty is asked for, and checked, as a new one: the dialog never hands
  // back an address it did not check.
  if (entry.Get() != nullptr && !entry->IsEmpty()) {
    address_ = entry->GetAddress();
    port_ = entry->GetPort();
    existing_ = true;
  }
}

NetworkInterfaceDialog::~NetworkInterfaceDialog() = default;

bool NetworkInterfaceDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  Localize();
  InitControls();
  return true;
}

void NetworkInterfaceDialog::Localize() {
  SetText(DialogText(titleKey_.c_str()));
  SetDlgItemText(kNetworkAddressLabel, DialogText("IDS_DLG_EDIT_NETWORK_INTERFACE_ADDRESS_NAME"));
  SetDlgItemText(kNetworkPortLabel, DialogText("IDS_DLG_EDIT_NETWORK_INTERFACE_PORT"));
  SetDlgItemText(kInterfaceGroup, DialogText("IDS_DLG_EDIT_NETWORK_INTERFACE_GRP_INTERFACE"));
  SetDlgItemText(kEnableBox, DialogText("IDS_DLG_EDIT_NETWORK_INTERFACE_ENABLE_INTERFACE"));
  SetDlgItemText(ui::id::kOk, DialogText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_OK"));
  SetDlgItemText(ui::id::kCancel, DialogText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_CANCEL"));
}

void NetworkInterfaceDialog::InitControls() {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  if (connection.Get() != nullptr) interfaces_ = connection->GetNetworkInterfaces();
  if (interfaces_.Get() == nullptr) return;
  auto* addresses = GetControl<ui::ComboBox>(kAddressCombo);
  for (int i = 0; addresses != nullptr && i < interfaces_->GetInterfaceCount(); ++i) {
    addresses->AddString(interfaces_->GetInterface(i)->GetText());
  }
  CheckDlgButton(kEnableBox, enabled_ ? 1 : 0);
  if (!address_.IsEmpty()) {
    SetDlgItemText(kAddressCombo, address_.GetValueText());
    EnableDlgItem(kAddressCombo, false);
  }
  if (port_.IsEmpty()) {
    SetDlgItemText(kPortEdit, interfaces_->GetDefaultListenPort().GetValueText());
  } else {
    SetDlgItemText(kPortEdit, port_.GetValueText());
    EnableDlgItem(kPortEdit, false);
  }
  if (readOnly_) {
    EnableDlgItem(ui::id::kOk, false);
    EnableDlgItem(kEnableBox, false);
  }
}

bool NetworkInterfaceDialog::Refuse(const char* messageKey) {
  GetNotificationManager().ShowError(DialogText("IDS_DLG_EDIT_NETWORK_INTERFACE_ERR_DLG_TITLE"), DialogText(messageKey),
                                     this);
  return false;
}

bool NetworkInterfaceDialog::Validate() {
  if (existing_) return true;
  const std::string addressText = GetDlgItemText(kAddressCombo);
  if (addressText.empty()) return Refuse("IDS_MSG_ERR_NETWORK_INTERFACE_IPADDRESS_NOT_SET");
  // The socket library's reading: shortened forms such as "10.1" are addresses too; its
  // failure value 255.255.255.255 is refused with the texts that are none.
  const std::optional<os::Ipv4Address> parsed = os::ParseIpv4(addressText);
  const WWTIPAddress address(parsed ? os::FormatIpv4(*parsed) : std::string());
  if (address.IsEmpty()) return Refuse("IDS_MSG_ERR_NETWORK_INTERFACE_INCORRECT_IPADDRESS_FORMAT");
  address_ = address;
  const std::string portText = GetDlgItemText(kPortEdit);
  if (portText.empty()) return Refuse("IDS_MSG_ERR_NETWORK_INTERFACE_PORTNUMBER_NOT_SET");
  const int32_t port = StrToInt(portText, 0);
  if (port < 1 || port > 65535) return Refuse("IDS_MSG_ERR_NETWORK_INTERFACE_INCORRECT_PORTNUMBER_FORMAT");
  port_ = ZIZPortNumber(port);
  if (interfaces_.Get() != nullptr && interfaces_->IsActiveOrNoListenPort(address_, port_)) {
    return Refuse("IDS_MSG_ERR_NETWORK_INTERFACE_IS_ALREADY_REGISTERED");
  }
  return true;
}

void NetworkInterfaceDialog::OnOK() {
  if (!Validate()) return;
  enabled_ = IsDlgButtonChecked(kEnableBox) == 1;
  ui::Dialog::OnOK();
}
