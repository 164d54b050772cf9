/*
 * Asks for one iSNS server and checks it against the list its storage server already has.
 * LoadValues fetches that list and chooses the starting text, Validate tests the controls, and
 * OnOK moves them into the members only after that. GetServer then builds a new descriptor from a
 * name or an address, whichever was entered.
 */
#include "console/dialogs/server/isns_parameters_dialog.h"

#include <utility>

#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/server_dialog_templates.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_connections.h"
#include "foundation/text/number_text.h"

namespace {

constexpr int kIsnsGroupBox = 1199;
constexpr int kIsnsAddressLabel = 1200;
constexpr int kIsnsPortLabel = 1135;


}  // namespace

iSNSParametersDialog::iSNSParametersDialog(const HostID& server, std::string captionKey, ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), parent),
      server_(server),
      captionKey_(std::move(captionKey)) {}

// Delegates to the form for adding and then fills in the entry's values; LoadValues sees from them
// that it should not offer the defaults.
iSNSParametersDialog::iSNSParametersDialog(const HostID& server, const iSNSServerDescriptor& entry,
                                           std::string captionKey, ui::Window* parent)
    : iSNSParametersDialog(server, std::move(captionKey), parent) {
  port_ = entry.GetPort();
  address_ = entry.GetAddress();
  name_ = entry.GetName();
}

iSNSParametersDialog::~iSNSParametersDialog() = default;

bool iSNSParametersDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  Localize();
  LoadValues();
  return true;
}

void iSNSParametersDialog::Localize() {
  SetText(DialogText(captionKey_.c_str()));
  SetDlgItemText(kIsnsGroupBox, DialogText("IDS_DLG_GRP_NETWORK_INTERFACE_PARAMETERS"));
  SetDlgItemText(kIsnsAddressLabel, DialogText("IDS_DLG_EDIT_ISNS_ADDRESS_NAME"));
  SetDlgItemText(kIsnsPortLabel, DialogText("IDS_DLG_EDIT_ISNS_PORT"));
  SetDlgItemText(ui::id::kOk, DialogText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_OK"));
  SetDlgItemText(ui::id::kCancel, DialogText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_CANCEL"));
}

void iSNSParametersDialog::LoadValues() {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  // Without a connection servers_ stays null, and Validate then skips the search for duplicates.
  if (connection.Get() != nullptr) servers_ = connection->GetISNSServers();
  const OptionsConnections& options = GetConfigurationManager().GetConnectionsOptions();
  std::string address = name_;
  // A name wins over an address, and the console's default is used only when the entry has
  // neither. The port falls back to its own default independently.
  if (address.empty()) {
    address = address_.IsEmpty() ? options.GetDefaultIsnsAddress().GetValueText() : address_.GetValueText();
  }
  SetDlgItemText(kAddressEdit, address);
  SetDlgItemText(kPortEdit, port_.IsEmpty() ? options.GetDefaultIsnsPort().GetValueText() : port_.GetValueText());
}

// Reads the controls, not the members, and stops at the first failing rule, so each OK shows one
// message at most.
bool iSNSParametersDialog::Validate() {
  const std::string address = GetDlgItemText(kAddressEdit);
  const std::string port = GetDlgItemText(kPortEdit);
  const char* refusal = nullptr;
  if (address.empty()) {
    refusal = "IDS_MSG_ERR_iSNS_SERVER_IS_EMPTY";
  } else if (port.empty()) {
    refusal = "IDS_MSG_ERR_iSNS_PORT_IS_EMPTY";
  } else if (const int32_t number = StrToInt(port, 0); number < 1 || number > 65535) {
    // Both ends are refused: 0 and 65536 land here, while 1 and 65535 pass.
    refusal = "IDS_MSG_ERR_iSNS_PORT_IS_WRONG";
  } else if (address.find_first_of(",:\"") != std::string::npos || HoldsControlCharacter(address)) {
    // The list travels as "name:port" pieces joined by ",", in double quotes on one command
    // line: such a name would split it, or the server would refuse the whole list unseen.
    refusal = "IDS_MSG_ERR_iSNS_SERVER_HAS_SEPARATOR";
  } else if (servers_.Get() != nullptr) {
    // Compares with the list as it was when the dialog opened; entries that are null are passed
    // over.
    for (const SharedPtr<iSNSServerDescriptor>& entry : *servers_) {
      if (entry.Get() != nullptr && entry->Matches(address, port)) refusal = "IDS_MSG_ERR_iSNS_SERVER_ALREADY_REGISTERED";
    }
  }
  if (refusal == nullptr) return true;
  GetNotificationManager().ShowError("", DialogText(refusal), this);
  return false;
}

void iSNSParametersDialog::OnOK() {
  if (!Validate()) return;
  const std::string address = GetDlgItemText(kAddressEdit);
  address_ = WWTIPAddress(address);
  // Just one of the two is kept. Typing an address over a former name must clear name_, since
  // GetServer prefers the name and would otherwise return the old server.
  name_ = address_.IsEmpty() ? address : std::string();
  port_.SetFromText(GetDlgItemText(kPortEdit));
  ui::Dialog::OnOK();
}

// Each call creates a new descriptor, so the caller may put it into a list without sharing it with
// this dialog.
SharedPtr<iSNSServerDescriptor> iSNSParametersDialog::GetServer() const {
  if (!name_.empty()) return SharedPtr<iSNSServerDescriptor>(new iSNSServerDescriptor(name_, port_));
  return SharedPtr<iSNSServerDescriptor>(new iSNSServerDescriptor(address_, port_));
}
