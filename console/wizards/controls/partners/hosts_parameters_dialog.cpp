/*
 * Shows one partner host's parameters for adding or editing, and accepts them only after a test
 * login to that host. OnInitDialog fills the controls from the shared set, and OnAuthTypeChanged
 * rearranges them whenever another login type is chosen. On OK, ReadEntries gathers the controls
 * into a local set, CheckPartner resolves and tries the host, and only a set that passes replaces
 * the shared one. Errors travel between these steps as text keys, with an empty key meaning
 * success. The name resolution and the test login run inside the OK handler, so the dialog waits
 * for them.
 */
#include "console/wizards/controls/partners/hosts_parameters_dialog.h"

#include <mutex>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/window_manager.h"
#include "console/model/configuration_manager.h"
#include "console/model/network_interface_address.h"
#include "console/pages/controls/resizer.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_connections.h"
#include "console/services/options/options_history.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/partners/wizard_control_hosts_list.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/network/address_text.h"
#include "foundation/network/name_resolution.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/app/wait_cursor.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

namespace hp = host_parameters;
using Dialog = HostsParametersDialog;

// Captions and texts here are placeholders: the dialog sets its texts from the wizard's
// language when it opens.
constexpr const char* kTemplate = R"(<dialogs>
  <dialog id="1249" width="338" height="192" font="MS Shell Dlg" size="8" caption="Host parameters">
    <control type="static" id="3395" text="Host:" x="21" y="9" width="18" height="8"/>
    <control type="combobox" id="3396" x="46" y="7" width="141" height="30" style="tabstop"/>
    <control type="static" id="1135" text="Port:" x="192" y="9" width="17" height="8"/>
    <control type="edit" id="3112" x="213" y="7" width="106" height="13" style="tabstop number"/>
    <control type="static" id="3397" text="Authentification:" x="21" y="27" width="54" height="8"/>
    <control type="combobox" id="33758" x="79" y="25" width="240" height="30" style="tabstop dropdownlist"/>
    <control type="groupbox" id="3398" x="21" y="40" width="298" height="50"/>
    <control type="static" id="3401" text="Username:" x="31" y="51" width="43" height="8"/>
    <control type="edit" id="1090" x="79" y="49" width="229" height="13" style="tabstop"/>
    <control type="static" id="3402" text="Password:" x="31" y="70" width="43" height="8"/>
    <control type="edit" id="1092" x="79" y="68" width="229" height="13" style="tabstop password"/>
    <control type="checkbox" id="33757" text="Mutual CHAP" x="30" y="90" width="289" height="10" style="tabstop"/>
    <control type="static" id="3403" text="Peer name:" x="30" y="107" width="38" height="8"/>
    <control type="edit" id="1091" x="78" y="105" width="229" height="13" style="tabstop"/>
    <control type="static" id="3404" text="Peer secret:" x="30" y="125" width="40" height="8"/>
    <control type="edit" id="1093" x="78" y="124" width="229" height="13" style="tabstop password"/>
    <control type="checkbox" id="3405" text="Use secure channel" x="30" y="143" width="276" height="10" style="tabstop hidden"/>
    <control type="static" id="3399" x="3" y="161" width="331" height="1" style="etchedline hidden"/>
    <control type="button" id="1" text="OK" x="229" y="169" width="50" height="14" style="tabstop default hidden"/>
    <control type="button" id="2" text="Cancel" x="281" y="169" width="50" height="14" style="tabstop hidden"/>
  </dialog>
</dialogs>)";

// Runs the load once per process, however many dialogs are built. A failed load is logged and not
// tried again, because the once flag is set as soon as the lambda returns normally.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplate, &error)) {
      GetLogManager().LogError(0, "HostsParametersDialog>>%s", error.c_str());
    }
  });
}

// The order matters: the captions are added to the combo box in this sequence, and
// kDefaultCredentials, kBasic, kAnonymous and kChap are used as its selection indexes. Moving a
// caption without its constant would make the dialog store another login type than the one
// displayed.
constexpr const char* kChoiceCaptions[] = {
    "IDS_PARTNER_HOST_AUTH_USE_DEF_CREDENTIALS", "IDS_PARTNER_HOST_AUTH_BASIC",
    "IDS_PARTNER_HOST_AUTH_ANONYMUS", "IDS_PARTNER_HOST_AUTH_CHAP"};
// The label and field pairs aligned by their labels' texts.
constexpr int kAlignedPairs[][2] = {{Dialog::kNameLabel, Dialog::kNameEdit},
                                    {Dialog::kSecretLabel, Dialog::kSecretEdit},
                                    {Dialog::kPeerNameLabel, Dialog::kPeerNameEdit},
                                    {Dialog::kPeerSecretLabel, Dialog::kPeerSecretEdit}};
// Everything hidden for the choices other than CHAP, including the mutual CHAP box itself.
constexpr int kChapOptions[] = {Dialog::kMutualChapBox,   Dialog::kPeerNameLabel,
                                Dialog::kPeerNameEdit,    Dialog::kPeerSecretLabel,
                                Dialog::kPeerSecretEdit,  Dialog::kSecureChannelBox};
// What the mutual CHAP box switches on and off. The box is left out on purpose: disabled together
// with its fields, it could not be ticked again.
constexpr int kPeerFields[] = {Dialog::kPeerNameLabel, Dialog::kPeerNameEdit,
                               Dialog::kPeerSecretLabel, Dialog::kPeerSecretEdit,
                               Dialog::kSecureChannelBox};
// One pair of fields serves both the basic and the CHAP login; only the captions and the keys they
// are saved under differ.
constexpr int kCredentialFields[] = {Dialog::kNameLabel, Dialog::kNameEdit, Dialog::kSecretLabel,
                                     Dialog::kSecretEdit};
// The group box's heights in pixels: around the two credential fields, and with the CHAP
// options below them.
constexpr int kGroupWidth = 447;
constexpr int kBasicGroupHeight = 80;
constexpr int kChapGroupHeight = 190;
constexpr int kChapGroupHeightOnEntry = 200;

// What the controller says of a test login that failed.
constexpr int kLoginRefused = 2;

}  // namespace

// The comma expression registers the template before the base class is built with its id. A null
// set means a new host: the dialog starts on an empty set of its own and proposes the default
// credentials. Otherwise it holds the caller's set itself, not a copy, so an accepted edit shows
// up there. The defaultCredentials_ initialiser reads editing_ and parameters_, so both must stay
// declared before it in the class.
HostsParametersDialog::HostsParametersDialog(WizardPageTemplate* page, WizardControlHostsList& list,
                                             const SharedHostParameters& parameters)
    : ui::ResizeDialog((RegisterTemplate(), kTemplateId)),
      page_(page),
      list_(list),
      parameters_(parameters.Get() != nullptr ? parameters : SharedHostParameters(new HostParameters())),
      editing_(parameters.Get() != nullptr),
      defaultCredentials_(!editing_ ||
                          ParseBool(hp::ValueOf(*parameters_, hp::kDefaultCredentials), false)) {
  // Remembers which host is being edited, by address if it has no name, so that CheckPartner does
  // not report the host as a duplicate of itself. For a new host this stays empty.
  if (editing_) {
    nameOnEntry_ = hp::ValueOf(*parameters_, hp::kHostName);
    if (nameOnEntry_.empty()) nameOnEntry_ = hp::ValueOf(*parameters_, hp::kHostIP);
  }
}

// Destroys the window while this class is still whole; from a base class destructor, virtual calls
// would no longer reach the overrides here, such as OnDestroy.
HostsParametersDialog::~HostsParametersDialog() { Destroy(); }

// Looks the key up in the wizard's own language texts. If the page, the controller, the context or
// its provider is missing, the console's texts are used, so the dialog also works without a wizard
// page.
std::string HostsParametersDialog::Text(const std::string& key) const {
  IWizardExecutionController* wizard = page_ != nullptr ? page_->GetExecutionController() : nullptr;
  const WizardExecutionContext* context = wizard != nullptr ? wizard->GetExecutionContext() : nullptr;
  const ILanguageDataProvider* texts =
      context != nullptr ? context->GetLanguageDataProvider() : nullptr;
  return texts != nullptr ? texts->GetText(key) : GetLocalizationManager().GetText(key);
}

bool HostsParametersDialog::OnInitDialog() {
  ui::ResizeDialog::OnInitDialog();
  GetWindowManager().RegisterWindow(this);
  auto* hosts = GetControl<ui::ComboBox>(kHostCombo);
  if (hosts != nullptr) {
    hosts->ResetContent();
    const SharedPtr<std::vector<std::string>> history =
        GetConfigurationManager().GetHistoryOptions().GetHistory(kHistoryKey);
    if (history.Get() == nullptr || history->empty()) {
      hosts->AddString("");
    } else {
      for (const std::string& name : *history) hosts->AddString(name);
    }
  }
  // The template declares these three hidden, so without this loop the dialog would have no
  // visible OK or Cancel.
  for (int id : {kSeparator, static_cast<int>(ui::id::kOk), static_cast<int>(ui::id::kCancel)}) {
    ShowDlgItem(id, true);
  }
  // The texts come before the alignment, because the labels are aligned by the captions they hold
  // at that moment.
  Localize();
  AlignLabels();
  SetDlgItemText(kHostCombo, hp::ValueOf(*parameters_, hp::kHostName));
  const std::string port = hp::ValueOf(*parameters_, hp::kPort);
  SetDlgItemText(kPortEdit, port.empty() ? hp::kDefaultPort : port);

  auto* choices = GetControl<ui::ComboBox>(kAuthenticationCombo);
  if (choices != nullptr) {
    for (const char* caption : kChoiceCaptions) choices->AddString(Text(caption));
  }
  const std::string type = hp::ValueOf(*parameters_, hp::kAuthenticationType);
  // Picks the starting choice. A new host has no type and takes the else branch. So does a host
  // saved with default credentials: its set holds type "1" along with defaultCredentials "true",
  // and testing the flag here keeps it from being shown as an ordinary basic login. Type "3" is
  // treated like an empty one.
  if (type != "3" && !type.empty() && !defaultCredentials_) {
    if (type == hp::kAnonymous) {
      if (choices != nullptr) choices->SetCurSel(kAnonymous);
      SetDlgItemText(kNameEdit, "");
      SetDlgItemText(kSecretEdit, "");
      ShowCredentialFields(false);
      ShowChapOptions(false);
    } else if (type == hp::kBasic) {
      if (choices != nullptr) choices->SetCurSel(kBasic);
      SetDlgItemText(kNameEdit, hp::ValueOf(*parameters_, hp::kUserName));
      SetDlgItemText(kSecretEdit, hp::ValueOf(*parameters_, hp::kPassword));
      // The credential fields need no call here, since the template leaves them visible and
      // enabled.
      ShowChapOptions(false);
    } else if (type == hp::kChap) {
      if (choices != nullptr) choices->SetCurSel(kChap);
      ShowCredentialFields(true);
      ShowChapOptions(true);
      SetCredentialCaptions(true);
      SetDlgItemText(kNameEdit, hp::ValueOf(*parameters_, hp::kChapName));
      SetDlgItemText(kSecretEdit, hp::ValueOf(*parameters_, hp::kChapSecret));
      const bool mutual = ParseBool(hp::ValueOf(*parameters_, hp::kMutualChap), false);
      CheckDlgButton(kMutualChapBox, mutual ? 1 : 0);
      CheckDlgButton(kSecureChannelBox,
                     ParseBool(hp::ValueOf(*parameters_, hp::kSecureChannel), false) ? 1 : 0);
      // The peer fields follow the stored flag from the start; later, OnCommand keeps them in step
      // with the box.
      EnablePeerFields(mutual);
      SetDlgItemText(kPeerNameEdit, hp::ValueOf(*parameters_, hp::kPeerName));
      SetDlgItemText(kPeerSecretEdit, hp::ValueOf(*parameters_, hp::kPeerSecret));
      ResizeGroup(kChapGroupHeightOnEntry);
    }
  } else {
    if (choices != nullptr) choices->SetCurSel(kDefaultCredentials);
    ShowChapOptions(false);
    // Shows the console's current default login, not the name and password stored with the host,
    // so a default changed since then is picked up when the host is edited and accepted again.
    FillDefaultCredentials();
    EnableCredentialFields(false);
  }
  return true;
}

// Undoes the registration made in OnInitDialog, before the base class finishes its own part.
void HostsParametersDialog::OnDestroy() {
  GetWindowManager().UnregisterWindow(this);
  ui::ResizeDialog::OnDestroy();
}

void HostsParametersDialog::Localize() {
  SetText(Text("IDS_HA_HOSTS_PAGE_HOST_PAREMETERS_DLG_CAPTION"));
  SetDlgItemText(kHostLabel, Text("IDS_PARTNER_HOST_NAME"));
  SetDlgItemText(kPortLabel, Text("IDS_PARTNER_PORT_NUMBER_CAPTION"));
  SetDlgItemText(kAuthenticationLabel, Text("IDS_PARTNER_HOST_AUTH_TYPE_LABEL"));
  // Starts with the basic login's captions; OnInitDialog replaces them if the stored type is CHAP.
  SetCredentialCaptions(false);
  SetDlgItemText(kMutualChapBox, Text("IDS_CHAP_AUTH_USE_MUTUAL"));
  SetDlgItemText(kPeerNameLabel, Text("IDS_CHAP_AUTH_PEER_NAME_LABEL"));
  SetDlgItemText(kPeerSecretLabel, Text("IDS_CHAP_AUTH_PEER_SECRET_LABEL"));
  SetDlgItemText(kSecureChannelBox, Text("IDS_CHAP_AUTH_USE_SECURE_CHANNEL"));
  // The two buttons take their texts from the console's language, unlike the rest of the dialog,
  // which goes through Text.
  LocalizationManager& console = GetLocalizationManager();
  SetDlgItemText(ui::id::kOk, console.GetText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_OK"));
  SetDlgItemText(ui::id::kCancel, console.GetText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_CANCEL"));
}

// Aligns the authentication row in a pass of its own, apart from the four name and secret pairs.
// It has to run again after captions change, as OnAuthTypeChanged does.
void HostsParametersDialog::AlignLabels() {
  Resizer authentication(this);
  authentication.AddPair(kAuthenticationLabel, kAuthenticationCombo);
  authentication.Apply();
  Resizer fields(this);
  for (const auto& pair : kAlignedPairs) fields.AddPair(pair[0], pair[1]);
  fields.Apply();
}

void HostsParametersDialog::SetCredentialCaptions(bool chap) {
  SetDlgItemText(kNameLabel, Text(chap ? "IDS_CHAP_AUTH_USER_NAME_LABEL" : "IDS_BASIC_AUTH_USER_NAME_LABEL"));
  SetDlgItemText(kSecretLabel,
                 Text(chap ? "IDS_CAHP_AUTH_PASSWORD_LABEL" : "IDS_BASIC_AUTH_USER_PASSWORD_LABEL"));
}

void HostsParametersDialog::ShowChapOptions(bool show) {
  for (int id : kChapOptions) ShowDlgItem(id, show);
}

void HostsParametersDialog::ShowCredentialFields(bool show) {
  for (int id : kCredentialFields) ShowDlgItem(id, show);
  ShowDlgItem(kCredentialsGroup, show);
}

void HostsParametersDialog::EnablePeerFields(bool enable) {
  for (int id : kPeerFields) EnableDlgItem(id, enable);
}

void HostsParametersDialog::EnableCredentialFields(bool enable) {
  for (int id : kCredentialFields) EnableDlgItem(id, enable);
}

// Puts the default login into the ordinary fields, from where ReadEntries later reads it like
// typed text. The callers disable the fields as well, so that the user cannot alter a login
// labelled as the default.
void HostsParametersDialog::FillDefaultCredentials() {
  const OptionsConnections& options = GetConfigurationManager().GetConnectionsOptions();
  SetDlgItemText(kNameEdit, options.GetDefaultLoginName());
  SetDlgItemText(kSecretEdit, options.GetDefaultPassword());
}

void HostsParametersDialog::ResizeGroup(int height) {
  if (ui::Window* group = GetDlgItem(kCredentialsGroup)) group->Resize(kGroupWidth, height);
}

// Rebuilds the fields for a choice the user has just made. It clears or overwrites the name and
// secret, which is why OnInitDialog sets up stored hosts by itself instead of calling this.
void HostsParametersDialog::OnAuthTypeChanged() {
  const auto* choices = GetControl<ui::ComboBox>(kAuthenticationCombo);
  switch (choices != nullptr ? choices->GetCurSel() : -1) {
    case kDefaultCredentials:
      ShowChapOptions(false);
      ShowCredentialFields(true);
      SetCredentialCaptions(false);
      FillDefaultCredentials();
      EnableCredentialFields(false);
      ResizeGroup(kBasicGroupHeight);
      break;
    case kBasic:
      ShowChapOptions(false);
      ShowCredentialFields(true);
      SetCredentialCaptions(false);
      ResizeGroup(kBasicGroupHeight);
      // Empties what the previous choice left behind. Coming from the default credentials, the
      // fields would otherwise still hold the console's default name and password, now open to
      // editing.
      SetDlgItemText(kNameEdit, "");
      SetDlgItemText(kSecretEdit, "");
      EnableCredentialFields(true);
      break;
    case kAnonymous:
      ShowCredentialFields(false);
      ShowChapOptions(false);
      break;
    case kChap:
      ShowCredentialFields(true);
      ShowChapOptions(true);
      EnableCredentialFields(true);
      SetDlgItemText(kNameEdit, "");
      SetDlgItemText(kSecretEdit, "");
      SetCredentialCaptions(true);
      // CHAP starts as one-way: both boxes are cleared and the peer fields disabled until mutual
      // CHAP is ticked.
      CheckDlgButton(kMutualChapBox, 0);
      CheckDlgButton(kSecureChannelBox, 0);
      EnablePeerFields(false);
      ResizeGroup(kChapGroupHeight);
      break;
    default:
      break;
  }
  // The name and secret captions may have changed between basic and CHAP wording, so the fields
  // are aligned afresh.
  AlignLabels();
}

// Handles the two controls whose changes affect others and passes the remaining commands to the
// base class.
bool HostsParametersDialog::OnCommand(int id, int code, ui::Window* control) {
  if (id == kAuthenticationCombo && code == ui::cmd::kComboSelChange) {
    OnAuthTypeChanged();
    return true;
  }
  if (id == kMutualChapBox && code == ui::cmd::kButtonClicked) {
    EnablePeerFields(IsDlgButtonChecked(kMutualChapBox) == 1);
    return true;
  }
  return ui::ResizeDialog::OnCommand(id, code, control);
}

// Fills a complete set from the controls. On a missing field it returns false, with the text key
// of the first one in `error`; the set is then only partly filled and must not be used.
bool HostsParametersDialog::ReadEntries(HostParameters& entries, std::string& error) const {
  // Every key is written first, so that nothing of an earlier login type survives. A host changed
  // from CHAP to anonymous ends with empty CHAP names and secrets, because OnOK replaces the whole
  // set. The address stays empty until CheckPartner resolves it.
  for (const char* key : {hp::kHostName, hp::kPort, hp::kAuthenticationType, hp::kChapName,
                          hp::kChapSecret, hp::kPeerName, hp::kPeerSecret, hp::kUserName,
                          hp::kPassword, hp::kHostIP}) {
    entries[key] = "";
  }
  entries[hp::kMutualChap] = "false";
  entries[hp::kSecureChannel] = "false";
  const auto* choices = GetControl<ui::ComboBox>(kAuthenticationCombo);
  const int choice = choices != nullptr ? choices->GetCurSel() : -1;
  entries[hp::kDefaultCredentials] = choice == kDefaultCredentials ? "true" : "false";
  // Copies one field and reports whether it was filled. Only the host is trimmed: "  node1 " is
  // saved as "node1", while a password ending in a blank keeps it. The calls are joined by || or
  // &&, so the check stops at the first empty field and the user sees one message at a time.
  const auto required = [&](int id, const char* key, const char* missing) {
    // Blanks around the host are no part of it: a host of blanks is not specified, and the
    // name the list writes for the wizard's later steps is the host's own.
    entries[key] = id == kHostCombo ? TrimWhiteSpace(GetDlgItemText(id)) : GetDlgItemText(id);
    if (entries[key].empty() && error.empty()) error = missing;
    return error.empty();
  };
  error.clear();
  if (!required(kHostCombo, hp::kHostName, "IDS_ERR_MSG_PARTNER_HOST_NOT_SPECIFIED") ||
      !required(kPortEdit, hp::kPort, "IDS_ERR_MSG_PARTNER_PORT_NOT_SPECIFIED")) {
    return false;
  }
  switch (choice) {
    case kAnonymous:
      entries[hp::kAuthenticationType] = hp::kAnonymous;
      return true;
    case kChap: {
      entries[hp::kAuthenticationType] = hp::kChap;
      if (!required(kNameEdit, hp::kChapName, "IDS_ERR_MSG_CHAP_AUTH_USER_NAME_NOT_SPECIFIED") ||
          !required(kSecretEdit, hp::kChapSecret, "IDS_ERR_MSG_CHAP_AUTH_PASSWORD_NOT_SPECIFIED")) {
        return false;
      }
      // Without mutual CHAP the peer fields are not read, even if they still contain text, and the
      // set keeps the "false" and empty values given above.
      if (IsDlgButtonChecked(kMutualChapBox) != 1) return true;
      entries[hp::kMutualChap] = "true";
      if (!required(kPeerNameEdit, hp::kPeerName, "IDS_ERR_MSG_CHAP_AUTH_PEER_NAME_NOT_SPECIFIED") ||
          !required(kPeerSecretEdit, hp::kPeerSecret,
                    "IDS_ERR_MSG_CHAP_AUTH_PEER_SECRET_NOT_SPECIFIED")) {
        return false;
      }
      entries[hp::kSecureChannel] = IsDlgButtonChecked(kSecureChannelBox) == 1 ? "true" : "false";
      return true;
    }
    // Default credentials are saved as a basic login with the actual name and password, so LoginOf
    // needs no special case for them. Only the defaultCredentials flag tells the two apart when
    // the host is edited again. An empty default password is reported as missing, just like a
    // typed one.
    case kDefaultCredentials:
    case kBasic:
      entries[hp::kAuthenticationType] = hp::kBasic;
      return required(kNameEdit, hp::kUserName,
                      "IDS_ERR_MSG_PARTNER_BASIC_AUTH_USER_NAME_NOT_SPECIFIED") &&
             required(kSecretEdit, hp::kPassword, "IDS_ERR_MSG_PARTNER_BASIC_AUTH_INCORRECT_PASSWORD");
    // With nothing chosen the type stays empty; this passes here, but CheckPartner then refuses
    // the host without trying a connection.
    default:
      return true;
  }
}

void HostsParametersDialog::OnOK() {
  // Works on a local set, so that a refused entry or a later Cancel leaves the shared set as it
  // was.
  HostParameters entries;
  std::string error;
  if (!ReadEntries(entries, error)) {
    ShowError(error);
    return;
  }
  // The host enters the history before it is checked, so a name that turns out to be unreachable
  // is offered again next time.
  GetConfigurationManager().GetHistoryOptions().AddHistoryValue(kHistoryKey,
                                                                entries[hp::kHostName]);
  error = CheckPartner(entries);
  if (!error.empty()) {
    ShowError(error);
    return;
  }
  *parameters_ = entries;
  // The base class handler comes last: the early returns above skip it, and the user can correct
  // the entries after an error.
  ui::ResizeDialog::OnOK();
}

void HostsParametersDialog::ShowError(const std::string& key) {
  GetNotificationManager().ShowErrorEx("", Text(key), "", false, this);
}

// Returns an empty text if the host can be used, else the key of the message. The duplicate test
// comes first because it needs no login, and the test for the wizard's own server comes after a
// successful one. Along the way the resolved address is written into `entries`. The references
// into the map stay valid, since inserting into a std::map moves no element.
std::string HostsParametersDialog::CheckPartner(HostParameters& entries) const {
  ui::WaitCursor wait;
  const std::string& name = entries[hp::kHostName];
  entries[hp::kHostIP] = ResolveHostAddress(name);
  const std::string& address = entries[hp::kHostIP];
  // Changing only the case of the edited host's name, say "NodeA" to "nodea", skips this test. Any
  // other name is looked up as typed and by its address, so a listed host is also found under an
  // alias. An address that could not be resolved is left out of the search.
  if (!EqualsIgnoringCase(name, nameOnEntry_) &&
      (list_.HasHost(name) || (!address.empty() && list_.HasHost(address)))) {
    return "IDS_ERR_MSG_HOST_ALREADY_EXIST";
  }
  // Stays 0 if no connection is tried, for want of a login type or a controller, and the host is
  // then reported as not accessible.
  int failure = 0;
  ConsoleFrontController* controller = GetFrontController();
  const bool reached = !entries[hp::kAuthenticationType].empty() && controller != nullptr &&
                       controller->TestHostConnection(HostID(name, entries[hp::kPort]),
                                                      hp::LoginOf(entries), failure);
  if (reached) {
    return IsOtherServer(name, address) ? std::string() : "IDS_ERR_MSG_PARTNER_HOST_CANNOT_BE_USED";
  }
  return failure == kLoginRefused ? "IDS_ERR_MSG_PARTNER_AUTH_INCORRECT_PASSWORD_OR_USER_NAME"
                                  : "IDS_ERR_MSG_PARTNER_HOST_NOT_ACCESSIBLE";
}

// Tells whether the host is a machine other than the server the wizard works with, so that a
// server cannot become its own partner. The cheap comparisons come first, and the interfaces are
// requested only if those find no match.
bool HostsParametersDialog::IsOtherServer(const std::string& hostName,
                                          const std::string& hostAddress) const {
  IWizardExecutionController* wizard = page_ != nullptr ? page_->GetExecutionController() : nullptr;
  const WizardExecutionContext* context = wizard != nullptr ? wizard->GetExecutionContext() : nullptr;
  const HostID server = context != nullptr ? context->GetHostID() : HostID();
  // The wizard's server by its name, its address, and loopback, whether or not its interfaces
  // can be read: a server that cannot list them is still not its own partner.
  if ((!server.GetHostName().empty() && EqualsIgnoringCase(hostName, server.GetHostName())) ||
      hostName == server.GetIPAddressText() ||
      (!hostAddress.empty() && EqualsIgnoringCase(hostAddress, server.GetIPAddressText())) ||
      IsLoopbackAddress(hostAddress)) {
    return false;
  }
  // Stays empty if there is no controller or the interfaces cannot be read; the loop then finds
  // nothing and the host counts as another server.
  NetworkInterfaceAddresses interfaces;
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->GetHostNetworkInterfaces(server, nullptr, interfaces);
  }
  for (const auto& [address, entry] : interfaces) {
    if (hostName == address || (!hostAddress.empty() && EqualsIgnoringCase(hostAddress, address))) {
      return false;
    }
  }
  return true;
}
