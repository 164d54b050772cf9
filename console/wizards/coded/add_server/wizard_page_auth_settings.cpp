/*
 * Collects the credentials for the wizard's current connection and tries them on the server. The
 * selected kind decides which boxes are visible and enabled, and LoginOfKind turns the boxes into
 * one login record. Next tests that record before anything is saved, then stores it on the
 * connection, connects and passes the connection to Admit. The connection comes from the shared
 * wizard state, so an earlier page must have set it.
 */
#include "console/wizards/coded/add_server/wizard_page_auth_settings.h"

#include <span>

#include "console/controller/host_login_data.h"
#include "console/model/connection.h"
#include "console/model/server_authentication.h"
#include "console/wizards/coded/add_server/add_server_templates.h"
#include "console/wizards/coded/add_server/add_server_wizard_state.h"
#include "console/wizards/coded/add_server/server_admission.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/wizard/sheet_constants.h"

using namespace add_server_id;

namespace {

constexpr int kGroupMargin = 8;
// These four keys fill the list and later identify the selected entry, so OnInitDialog and
// SelectedKind must use the same set.
constexpr char kDefaultKey[] = "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_USE_DEF_CREDENTIALS";
constexpr char kBasicKey[] = "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_BASIC_CONNECTION";
constexpr char kAnonymousKey[] = "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_ANONYMOUS_CONNECTION";
constexpr char kChapKey[] = "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_CHAP_CONNECTION";
// The controls only a CHAP login shows.
constexpr int kChapOnly[] = {kMutualChap, kPeerNameLabel, kPeerSecretLabel, kPeerName, kPeerSecret, kSecureChannel};
// Shown for every kind except anonymous; the name and password boxes serve as the local CHAP name
// and secret too.
constexpr int kCredentials[] = {kNameLabel, kSecretLabel, kName, kSecret, kCredentialsGroup};
// All of these are in kChapOnly as well: the kind decides whether they are visible, the mutual
// CHAP box whether they are enabled.
constexpr int kMutualParts[] = {kPeerName, kPeerSecret, kSecureChannel};

}  // namespace

WizardPageAuthSettings::WizardPageAuthSettings()
    : AddServerPage(add_server_template::kAuthSettings, "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUTH_SETTINGS_PAGE_HEADER") {}

bool WizardPageAuthSettings::OnInitDialog() {
  if (!AddServerPage::OnInitDialog()) return false;
  if (auto* kinds = GetControl<ui::ComboBox>(kList)) {
    for (const char* key : {kDefaultKey, kBasicKey, kAnonymousKey, kChapKey}) kinds->AddString(Text(key));
    kinds->SetCurSel(1);
  }
  // Brings the boxes in line with the entry selected above, before the user has changed anything.
  OnAuthTypeSelChange();
  SetDlgItemText(kNameLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_USERNAME"));
  SetDlgItemText(kSecretLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_PASSWORD"));
  SetDlgItemText(kMutualChap, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_MUT_CHAP_AUTHENTICATION"));
  SetDlgItemText(kPeerNameLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_PEER_NAME"));
  SetDlgItemText(kPeerSecretLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_PEER_SECRET"));
  SetDlgItemText(kSecureChannel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_USE_CHANNEL_ENCRYPT"));
  return true;
}

bool WizardPageAuthSettings::OnSetActive() {
  Activate(ui::pswizb::kBack | ui::pswizb::kNext, false);
  return AddServerPage::OnSetActive();
}

bool WizardPageAuthSettings::OnCommand(int id, int code, ui::Window* control) {
  if (id == kList && code == ui::cmd::kComboSelChange) {
    OnAuthTypeSelChange();
    return true;
  }
  if (id == kMutualChap && code == ui::cmd::kButtonClicked) {
    OnMutualChapClicked();
    return true;
  }
  return AddServerPage::OnCommand(id, code, control);
}

WizardPageAuthSettings::Kind WizardPageAuthSettings::SelectedKind() const {
  const auto* kinds = GetControl<ui::ComboBox>(kList);
  // No list or no selection gives kNone, on which OnAuthTypeSelChange leaves the boxes alone and
  // OnWizardNext stays on the page.
  if (kinds == nullptr || kinds->GetCurSel() < 0) return Kind::kNone;
  // The entry is known by its text, as the list sorts the kinds.
  const std::string text = kinds->GetLBText(kinds->GetCurSel());
  if (text == Text(kDefaultKey)) return Kind::kDefault;
  if (text == Text(kBasicKey)) return Kind::kBasic;
  if (text == Text(kAnonymousKey)) return Kind::kAnonymous;
  if (text == Text(kChapKey)) return Kind::kChap;
  return Kind::kNone;
}

// Moves only the bottom edge of the group frame, to kGroupMargin below the given control: a
// control ending at 200 puts the frame's bottom at 208.
void WizardPageAuthSettings::FitGroupBelow(int id) {
  ui::Window* group = GetDlgItem(kCredentialsGroup);
  const ui::Window* last = GetDlgItem(id);
  if (group == nullptr || last == nullptr) return;
  ui::Rect rect = group->GetRect();
  rect.bottom = last->GetRect().bottom + kGroupMargin;
  group->Move(rect);
}

void WizardPageAuthSettings::OnAuthTypeSelChange() {
  const Kind kind = SelectedKind();
  if (kind == Kind::kNone) return;
  const auto show = [this](std::span<const int> ids, bool shown) {
    for (const int id : ids) ShowDlgItem(id, shown);
  };
  // The hidden boxes keep their texts; that does no harm to the login, as LoginOfKind does not
  // read them for this kind.
  if (kind == Kind::kAnonymous) {
    show(kCredentials, false);
    show(kChapOnly, false);
    return;
  }
  show(kCredentials, true);
  show(kChapOnly, kind == Kind::kChap);
  if (kind == Kind::kChap) {
    SetDlgItemText(kNameLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_LOCAL_NAME"));
    SetDlgItemText(kSecretLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_LOCAL_SECRET"));
    SetDlgItemText(kMutualChap, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_MUT_CHAP_AUTHENTICATION"));
    SetDlgItemText(kSecureChannel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_USE_CHANNEL_ENCRYPT"));
    // The boxes are shared between the kinds, so a name and password left from another kind are
    // cleared before they could pass for a CHAP secret.
    SetDlgItemText(kName, "");
    SetDlgItemText(kSecret, "");
    for (const int id : {kName, kSecret, kCredentialsGroup}) EnableDlgItem(id, true);
    // The mutual box keeps its mark while another kind is selected, so the peer controls are set
    // from it again.
    OnMutualChapClicked();
    FitGroupBelow(kSecureChannel);
    return;
  }
  SetDlgItemText(kNameLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_USERNAME"));
  SetDlgItemText(kSecretLabel, Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_AUT_PASSWORD"));
  const bool fixed = kind == Kind::kDefault;
  // The default login is the connection options' setting; its boxes show it read-only.
  const HostLoginData login = fixed ? DefaultLogin() : HostLoginData();
  // For basic the record is empty, which also wipes the default login when the user switches over
  // from the default kind.
  SetDlgItemText(kName, login.name);
  SetDlgItemText(kSecret, login.secret);
  for (const int id : {kName, kSecret, kCredentialsGroup}) EnableDlgItem(id, !fixed);
  // The CHAP controls are hidden here, so the frame ends below the password box.
  FitGroupBelow(kSecret);
}

void WizardPageAuthSettings::OnMutualChapClicked() {
  const bool mutual = IsDlgButtonChecked(kMutualChap) != 0;
  for (const int id : kMutualParts) EnableDlgItem(id, mutual);
}

// Builds the login from the boxes as they stand. Default and basic take the same path, since
// OnAuthTypeSelChange has put the default login into the boxes; anonymous returns the untouched
// record.
HostLoginData WizardPageAuthSettings::LoginOfKind(Kind kind) const {
  HostLoginData login;
  if (kind == Kind::kAnonymous) return login;
  login.name = ItemText(kName);
  login.secret = ItemText(kSecret);
  if (kind != Kind::kChap) return login;
  login.useChap = true;
  // Without mutual CHAP the peer's part is not sent, whatever its disabled boxes hold.
  login.flag = IsDlgButtonChecked(kMutualChap) != 0;
  // `flag` marks mutual CHAP. When it is false, the secure channel and peer fields keep the
  // record's initial values.
  if (login.flag) {
    login.secureChannel = IsDlgButtonChecked(kSecureChannel) != 0;
    login.peerName = ItemText(kPeerName);
    login.peerSecret = ItemText(kPeerSecret);
  }
  return login;
}

// Runs in a fixed order: test, store, connect, admit. Each step that fails returns before the
// next, so a login the server refused never overwrites the saved one.
int WizardPageAuthSettings::OnWizardNext() {
  const SharedPtr<Connection> connection = State().GetConnection();
  const Kind kind = SelectedKind();
  if (kind == Kind::kNone || connection.Get() == nullptr) return -1;
  const HostLoginData login = LoginOfKind(kind);
  const int test = TestLogin(connection, login);
  if (test == 2) return Refuse(Text("IDS_MSG_ERR_HOST_WRONG_LOGIN_DATA"));
  // The server was not reached, which says nothing about the credentials, so no wrong-login
  // message is shown.
  if (test != 0) return -1;
  // A connection that is already up is not touched: the tested login is then neither stored nor
  // used to connect again.
  if (connection->GetState() != Connection::kConnected) {
    // The connect logs in the way the saved authentication says: the tested kind is stored
    // first, so a CHAP secret is never sent as a plain password.
    SharedPtr<ServerAuthentication> authentication = connection->GetAuthentication();
    if (authentication.Get() != nullptr) {
      // The order of the tests matters. CHAP with the mutual box clear has useChap true and flag
      // false and ends at kChap; the default kind has useChap false and is stored as kBasic.
      const int type = kind == Kind::kAnonymous ? ServerAuthentication::kAnonymous
                       : !login.useChap         ? ServerAuthentication::kBasic
                       : login.flag             ? ServerAuthentication::kMutualChap
                                                : ServerAuthentication::kChap;
      authentication->Set(type, login.secureChannel, false, login.name, login.secret, login.peerName,
                          login.peerSecret);
    }
    // A CHAP secret is kept in the authentication only, never as the saved password.
    connection->SetLastLogin(login.name, login.useChap ? std::string() : login.secret);
    // ConnectSaved takes only the connection, so the login must be stored on it by now. It stays
    // stored if the connect fails.
    if (!ConnectSaved(connection)) return -1;
  }
  switch (Admit(connection)) {
    case Admission::kChooseNetworks: return add_server_template::kNetworks;
    case Admission::kAdded:
      // The server is a node now: the wizard closes without its finish page.
      State().SetServerAdded(true);
      State().CloseAsCancelled();
      break;
    case Admission::kRefused: break;
  }
  return -1;
}
