/*
 * Turns an address, picked from the list or typed, into a connected server in the wizard state.
 * Next looks for a connection in three places, in this order: the entries listed when the page was
 * built, the store, and finally a newly created connection. A connection that is not up yet is
 * tried with the default login, and a refusal leads on to the login page. A connected server goes
 * to Admit, whose answer picks the next page.
 */
#include "console/wizards/coded/add_server/wizard_page_host_address.h"

#include "console/controller/host_login_data.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/wizards/coded/add_server/add_server_templates.h"
#include "console/wizards/coded/add_server/add_server_wizard_state.h"
#include "console/wizards/coded/add_server/server_admission.h"
#include "foundation/network/address_text.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/spin.h"
#include "platform/ui/wizard/sheet_constants.h"

using namespace add_server_id;

namespace {

constexpr char kDefaultPort[] = "3261";
constexpr int kLowestPort = 1000;
constexpr int kHighestPort = 9999;
// Must match the number of digits in kHighestPort, since it limits what can be typed in the port
// box.
constexpr int kPortDigits = 4;

// The text an entry is listed under and found by: the IP address, or the host name when there is
// no address.
std::string EntryText(const HostID& host) {
  const std::string address = host.GetIPAddressText();
  return address.empty() ? host.GetHostName() : address;
}

// The saved connection of that server when no cluster holds it; empty otherwise.
SharedPtr<Connection> SavedOutsideClusters(const std::string& address, const std::string& port) {
  const SharedPtr<Connection> saved = GetConnectionsStorage().FindConnection(HostID(address, port));
  // Connections that are not persistent count as not saved.
  if (saved.Get() == nullptr || !saved->IsPersistent()) return {};
  if (GetClustersStorage().FindClusterByConnection(saved).Get() != nullptr) return {};
  return saved;
}

}  // namespace

WizardPageHostAddress::WizardPageHostAddress()
    : AddServerPage(add_server_template::kHostAddress, "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_ADDRESS_PAGE_HEADER") {}

bool WizardPageHostAddress::OnInitDialog() {
  if (!AddServerPage::OnInitDialog()) return false;
  auto* box = GetControl<ui::ComboBox>(kList);
  const SharedPtr<Connection> current = State().GetConnection();
  const ConnectionsStorage& connections = GetConnectionsStorage();
  const ClustersStorage& clusters = GetClustersStorage();
  std::string selected;
  // Maps each entry's text to its connection, so that Next can find the connection from the text
  // in the box.
  listed_.clear();
  for (int index = 0; index < connections.GetCount(); ++index) {
    const SharedPtr<Connection> connection = connections.GetConnectionAt(index);
    // A server that is a node of any cluster is not offered.
    if (connection.Get() == nullptr || clusters.FindClusterByConnection(connection).Get() != nullptr) continue;
    const std::string text = EntryText(connection->GetHostID());
    // Connections with the same text share one entry, and the assignment below makes it stand for
    // the last of them.
    if (box != nullptr && listed_.count(text) == 0) box->AddString(text);
    listed_[text] = connection;
    // Remembers the server chosen earlier in this run, so that it is selected again when the page
    // is rebuilt.
    if (current.Get() != nullptr && current->GetHostID().IsEqual(connection->GetHostID())) selected = text;
  }
  if (box != nullptr) {
    // Falls back to the first entry when there is no earlier server or its text is not found; an
    // empty list gets no selection.
    const int at = selected.empty() ? 0 : box->FindStringExact(-1, selected);
    if (box->GetCount() > 0) box->SetCurSel(at >= 0 ? at : 0);
  }
  if (auto* spin = GetControl<ui::Spin>(kPortSpin)) {
    spin->SetBuddy(GetDlgItem(kPort));
    spin->SetRange(kLowestPort, kHighestPort);
  }
  if (auto* port = GetControl<ui::Edit>(kPort)) {
    port->SetLimitText(kPortDigits);
    port->SetText(kDefaultPort);
  }
  SetDlgItemText(kAddressLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_SERVER_ADDRESS_LABEL"));
  SetDlgItemText(kPortLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_SERVER_PORT_LABEL"));
  return true;
}

bool WizardPageHostAddress::OnSetActive() {
  Activate(ui::pswizb::kBack | ui::pswizb::kNext, true);
  return AddServerPage::OnSetActive();
}

// Creates a connection with the default login, saves it and connects. The result is either a
// connected connection or an empty pointer, and a connection that was added but could not connect
// is taken out again.
SharedPtr<Connection> WizardPageHostAddress::AddNewServer(const std::string& address, const std::string& port) {
  const HostID host(address, port);
  const SharedPtr<ServerAuthentication> authentication(new ServerAuthentication());
  // The authentication gets the basic kind with empty fields; the default name and password go
  // into the last login below.
  authentication->Set(ServerAuthentication::kBasic, false, false, "", "", "", "");
  const SharedPtr<Connection> connection(new Connection(host, authentication, "", {}, true));
  const HostLoginData login = DefaultLogin();
  connection->SetLastLogin(login.name, login.secret);
  // The store keeps one connection per server: a server it holds already (a node of a
  // cluster) is not taken again, and its saved connection stays as it was.
  const bool taken = GetConnectionsStorage().Add(connection);
  // Only a connection the store accepted is put into the general group, so the undo below has to
  // cover both places.
  if (taken) GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection);
  if (taken && ConnectSaved(connection)) return connection;
  if (taken) {
    // Undoes the two additions in reverse order, so the failed server does not stay behind as a
    // saved one.
    GetConnectionsGroupsManager().RemoveConnectionFromGroups(connection);
    GetConnectionsStorage().RemoveConnection(host);
  }
  return {};
}

// Connects a server that is already saved. `needsLogin` becomes true only when the server refused
// the default login; false with `needsLogin` false means the connect itself failed.
bool WizardPageHostAddress::ConnectListed(const SharedPtr<Connection>& connection, bool& needsLogin) {
  needsLogin = false;
  const HostLoginData login = DefaultLogin();
  const int test = TestLogin(connection, login);
  // Returns before anything is changed, so the saved credentials survive until the login page has
  // tested new ones.
  if (test == 2) {
    needsLogin = true;
    return false;
  }
  // The default login replaces the saved one only when the server took it: a server that was
  // not reached keeps its saved credentials for the connect attempt.
  if (test == 0) {
    connection->SetLastLogin(login.name, login.secret);
    if (const SharedPtr<ServerAuthentication> authentication = connection->GetAuthentication();
        authentication.Get() != nullptr) {
      // The kind is reset along with the login: a connection saved for CHAP would otherwise not
      // log in with the plain default password that was just tested.
      authentication->Set(ServerAuthentication::kBasic, false, false, "", "", "", "");
    }
  }
  return ConnectSaved(connection);
}

int WizardPageHostAddress::OnWizardNext() {
  const std::string port = ItemText(kPort);
  const std::string address = ItemText(kList);
  if (address.empty()) return Refuse(Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_ERR_MSG_HOST_ADDRESS_IS_EMPTY"));
  // Checked before any lookup, so a malformed address never reaches the store or a new connection.
  if (!IsIPv4AddressStrict(address)) return Refuse(Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_ERR_MSG_ADDRESS_IS_INVALID"));
  SharedPtr<Connection> connection;
  if (const auto found = listed_.find(address); found != listed_.end()) {
    // A listed server is its saved connection, whatever port was typed.
    connection = found->second;
  } else if (const SharedPtr<Connection> saved = SavedOutsideClusters(address, port); saved.Get() != nullptr) {
    // Saved since the list was made (this run's new server, seen again after Back): the same
    // connection, not a second one the store would refuse.
    connection = saved;
  } else {
    connection = AddNewServer(address, port);
    if (connection.Get() == nullptr) return -1;
  }
  // Set before the login attempt, because the login page takes its connection from the wizard
  // state.
  State().SetConnection(connection);
  // A connection from AddNewServer is already up and skips this step; a listed or saved one may
  // still need it.
  if (connection->GetState() != Connection::kConnected) {
    bool needsLogin = false;
    // 0 moves on to the next page, where the login is entered; -1 stays here.
    if (!ConnectListed(connection, needsLogin)) return needsLogin ? 0 : -1;
  }
  // Depending on the answer, the user chooses networks next, goes straight to the finish page, or
  // stays here.
  switch (Admit(connection)) {
    case Admission::kChooseNetworks: return add_server_template::kNetworks;
    case Admission::kAdded: return add_server_template::kFinish;
    case Admission::kRefused: break;
  }
  return -1;
}
