/*
 * Turns a typed host and port, or servers ticked on the discovery page, into a checked server
 * identity, a list of found servers and login settings for the caller. OnInitDialog builds the two
 * pages inside a tab control, and UpdateLayout shows them or folds them away. A selection on the
 * discovery page goes through OnServerSelected into the same two edit fields that typing fills. OK
 * runs ApplyInput, which validates the text, refuses servers already held, looks up the others and
 * copies the login last. server_, results_ and authentication_ carry the outcome.
 */
#include "console/dialogs/server/host_new_add.h"

#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/dialogs/server/authentication_parameters_dialog.h"
#include "console/dialogs/server/dialog_select_host.h"
#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/server_dialog_templates.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/server_authentication.h"
#include "console/pages/controls/console_context_help_btn.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_connections.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/logging/execution_time_tracer.h"
#include "foundation/network/iqn_names.h"
#include "platform/os/net.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/desktop/help.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/tabs/tab_control.h"

namespace {

constexpr int kHostLabel = 1013;
constexpr uint32_t kWindowIcon = 345;
constexpr int kSmallIconSize = 16;
constexpr int kColon = -31398;
constexpr int kHostTextLimit = 256;
constexpr int kColonWidth = 3;
// Pixels: the tab control's frame, the client heights and the buttons' bottom margin.
constexpr int kTabLeft = 11, kTabTop = 45, kTabBottom = 383, kTabMargin = 11;
constexpr int kExpandedHeight = 421;
// A client area of 83 pixels still reaches below kTabTop (45), so the tab control has to be hidden
// in the collapsed form; shrinking the window alone would leave a strip of it visible.
constexpr int kCollapsedHeight = 83;
constexpr int kButtonMargin = 11;
// Between the tab control's frame and its pages.
constexpr int kPageInset = 4;
// Only the text of the error message. The test itself is IsValidHostName, so a change here does
// not alter which names are accepted.
constexpr const char* kIllegalSymbols = "\\ / : < > | , ~ ! # $ % ^ &";
constexpr const char* kHelpTopic = "::/addlumivaneserver.htm";

// The last IPv4 answer for the upper-cased name; empty when there is none.
std::string ResolveHostName(const std::string& hostText) {
  // HostID is used here only to bring the name into the form that server identities hold, so the
  // lookup asks for the same spelling.
  HostID upperCased;
  upperCased.SetHostName(hostText);
  std::vector<os::Ipv4Address> addresses;
  os::ResolveIpv4(upperCased.GetHostName(), &addresses);
  return addresses.empty() ? "" : os::FormatIpv4(addresses.back());
}

std::string ResolveHostAddress(const WWTIPAddress& address) { return os::ReverseLookup(address.GetAddress()); }

}  // namespace

// The comma expression registers the dialog templates before the base class receives kTemplateId.
// Modes 1 and 2 share the second caption and go without the authentication page.
CHostNewAdd::CHostNewAdd(bool expanded, int mode, bool advancedShown, ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), parent),
      help_(std::make_unique<ConsoleContextHelpBtn>(kHelpButton, true)),
      expanded_(expanded),
      advancedShown_(advancedShown),
      authentication_(new ServerAuthentication()),
      captionKey_(mode == kStorageServers ? "IDS_ADD_HOST_DIALOG_CAPTION" : "IDS_ADD_STORAGE_SERVER_DIALOG_CAPTION"),
      noAuthenticationPage_(mode != kStorageServers),
      mode_(mode) {
  const OptionsConnections& options = GetConfigurationManager().GetConnectionsOptions();
  server_.SetIPAddress(options.GetDefaultServerAddress());
  server_.SetPort(options.GetDefaultServerPort());
}

CHostNewAdd::CHostNewAdd(const HostID& server, const ServerAuthentication& authentication, std::string captionKey,
                         bool noAuthenticationPage, bool expanded, bool advancedShown, int mode, ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), parent),
      help_(std::make_unique<ConsoleContextHelpBtn>(kHelpButton, true)),
      expanded_(expanded),
      advancedShown_(advancedShown),
      server_(server),
      authentication_(new ServerAuthentication()),
      captionKey_(std::move(captionKey)),
      noAuthenticationPage_(noAuthenticationPage),
      mode_(mode) {
  // The settings are copied value by value into the dialog's own object, so a later OK writes
  // there and leaves the caller's `authentication` as it was.
  authentication_->Set(authentication.GetType(), authentication.IsSecure(), authentication.UsesDefaultLogin(),
                       authentication.GetCHAPDescriptor().GetLocalName(),
                       authentication.GetCHAPDescriptor().GetLocalSecret(),
                       authentication.GetCHAPDescriptor().GetPeerName(),
                       authentication.GetCHAPDescriptor().GetPeerSecret());
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
CHostNewAdd::~CHostNewAdd() = default;

// Fills the line with the host and port, then builds the pages, then sets texts and layout. The
// members keep their values between openings, but the results of an earlier run are dropped.
bool CHostNewAdd::OnInitDialog() {
  ui::SetWindowIcon(*this, ui::WindowIconSize::kSmall, LoadAppIcon(kWindowIcon, kSmallIconSize, kSmallIconSize));
  ui::Dialog::OnInitDialog();
  results_.clear();
  SetDlgItemText(kHostEdit, server_.GetHostName().empty() ? server_.GetIPAddressText() : server_.GetHostName());
  SetDlgItemText(kPortEdit, server_.GetPort().GetValueText());
  if (auto* host = GetControl<ui::Edit>(kHostEdit)) host->SetLimitText(kHostTextLimit);
  if (ui::Window* colon = GetDlgItem(kColon)) {
    const ui::Rect rect = colon->GetRect();
    colon->Move(ui::Rect::FromSize(rect.left, rect.top, kColonWidth, rect.Height()));
  }
  ShowDlgItem(kAdvancedButton, advancedShown_);
  // For backup servers the port cannot be typed, yet ApplyInput still reads and checks this field,
  // so it must hold a valid port.
  if (mode_ == kBackupServers) EnableDlgItem(kPortEdit, false);

  tabs_ = std::make_unique<ui::TabControl>();
  const ui::Size client = GetClientSize();
  tabs_->Create(this, kTabControl, "",
                ui::Rect{kTabLeft, kTabTop, client.width - kTabMargin, kTabBottom}, ui::cs::kTabStop);
  // The mode is a setting of the class, not of one page object, so it is put in place before the
  // page is constructed.
  CDialogSelectHost::SetDiscoveryMode(mode_);
  discovery_ = std::make_unique<CDialogSelectHost>();
  discovery_->Create(tabs_.get(), {});
  authenticationPage_ = std::make_unique<AuthenticationParametersDialog>();
  authenticationPage_->CreateEmbedded(*authentication_, tabs_.get());
  tabs_->InsertItem(0, "", discovery_.get());
  // The authentication page is created in every mode, but becomes tab 1 only when it is wanted;
  // otherwise it stays hidden. Code that touches tab 1 must test noAuthenticationPage_ first, as
  // Localize does.
  if (!noAuthenticationPage_) {
    tabs_->InsertItem(1, "", authenticationPage_.get());
  } else {
    authenticationPage_->Show(false);
  }
  tabs_->SetCurSel(0);
  // Both pages fit the tab control's page area, whatever the template's font makes of them.
  const ui::Size tabsSize = tabs_->GetClientSize();
  // The room left under the tab strip, less the inset on both sides. A client area of 400 by 330
  // with a strip ending at 22 gives pages of 392 by 300.
  const int pageWidth = tabsSize.width - 2 * kPageInset;
  const int pageHeight = tabsSize.height - tabs_->GetItemRect(0).bottom - 2 * kPageInset;
  discovery_->Resize(pageWidth, pageHeight);
  authenticationPage_->Resize(pageWidth, pageHeight);
  OnMessage(CDialogSelectHost::kServerSelected, [this](uintptr_t, intptr_t) {
    OnServerSelected();
    return 0;
  });
  // Localize needs the inserted tabs to name them, and UpdateLayout needs the two button texts
  // that Localize loads, so this order matters.
  Localize();
  UpdateLayout();
  help_->Install(*this);
  return true;
}

// From here on both page pointers are null again, which is why the methods that use them test for
// null. The caller reads the outcome from the dialog's own members, not from the pages.
void CHostNewAdd::OnDestroy() {
  // The pages go with their windows, before the tab control that holds them.
  discovery_.reset();
  authenticationPage_.reset();
  ui::Dialog::OnDestroy();
}

void CHostNewAdd::Localize() {
  advancedOnText_ = DialogText("IDS_ADD_HOST_DIALOG_BUTTON_ADVANCED_ON");
  advancedOffText_ = DialogText("IDS_ADD_HOST_DIALOG_BUTTON_ADVANCED_OFF");
  SetDlgItemText(kAdvancedButton, advancedOffText_);
  SetDlgItemText(ui::id::kOk, DialogText("IDS_ADD_HOST_DIALOG_BUTTON_OK"));
  SetDlgItemText(ui::id::kCancel, DialogText("IDS_ADD_HOST_DIALOG_BUTTON_CANCEL"));
  SetDlgItemText(kHelpButton, DialogText("IDS_ADD_HOST_DIALOG_BUTTON_HELP"));
  SetText(GetLocalizationManager().GetText(captionKey_));
  SetDlgItemText(kHostLabel, DialogText("IDS_WIZARD_IP_ADDRESS"));
  // The tab control exists only once OnInitDialog has created it; the texts above do not depend on
  // it.
  if (tabs_ == nullptr) return;
  if (!noAuthenticationPage_ && authenticationPage_ != nullptr) {
    authenticationPage_->Localize();
    tabs_->SetItemText(1, DialogText("IDS_ADD_HOST_DIALOG_TAB_AUTH"));
  }
  if (discovery_ != nullptr) discovery_->Localize();
  tabs_->SetItemText(0, DialogText("IDS_ADD_HOST_DIALOG_TAB_DISCOVERY"));
}

// Applies expanded_ to the window: its height, the visibility of the pages, the row of buttons and
// the caption of the Advanced button. Call it after each change of expanded_.
void CHostNewAdd::UpdateLayout() {
  const ui::Size client = GetClientSize();
  const int height = expanded_ ? kExpandedHeight : kCollapsedHeight;
  const ui::Rect window = GetRect();
  // The frame is kept by adding just the difference in client height. With a window of 460 and a
  // client area of 421, collapsing gives 460 + 83 - 421 = 122, which is again 39 more than the
  // client area.
  Resize(window.Width(), window.Height() + height - client.height);
  if (tabs_ != nullptr) tabs_->Show(expanded_);
  // The button is the fallback for context help: it appears only in the expanded form, and only
  // when help_ is not installed.
  ShowDlgItem(kHelpButton, expanded_ && !help_->IsInstalled());
  for (const int id : {kAdvancedButton, ui::id::kCancel, ui::id::kOk, kHelpButton}) {
    ui::Window* button = GetDlgItem(id);
    if (button == nullptr) continue;
    const ui::Rect rect = button->GetRect();
    // Buttons are placed from the bottom edge and keep their horizontal position. One 23 pixels
    // high lands at 83 - 11 - 23 = 49 when collapsed and at 387 when expanded, just below the tab
    // control's bottom at 383.
    button->Move(ui::Rect::FromSize(rect.left, height - kButtonMargin - rect.Height(), rect.Width(), rect.Height()));
  }
  SetDlgItemText(kAdvancedButton, expanded_ ? advancedOnText_ : advancedOffText_);
}

// Takes over the whole identity, but shows its address rather than its name. ApplyInput later
// compares the fields with server_ and keeps this identity if neither address nor port was edited.
void CHostNewAdd::OnServerSelected() {
  if (discovery_ == nullptr) return;
  server_ = discovery_->GetHostID();
  SetDlgItemText(kHostEdit, server_.GetIPAddressText());
  SetDlgItemText(kPortEdit, server_.GetPort().GetValueText());
}

void CHostNewAdd::ShowHelp() {
  const ConfigurationManager& configuration = GetConfigurationManager();
  // The three parts are joined without a separator, so the folder or the file name has to bring
  // the one between them. The topic starts with "::/", the HTML Help notation for a page inside a
  // help file.
  ui::ShowHelpTopic(std::string(configuration.GetHelpFolder())
                        .append(ConfigurationManager::GetHelpFileName())
                        .append(kHelpTopic));
}

bool CHostNewAdd::OnCommand(int id, int code, ui::Window* control) {
  if (id == kAdvancedButton && code == ui::cmd::kButtonClicked) {
    expanded_ = !expanded_;
    UpdateLayout();
    return true;
  }
  if (id == kHelpButton && code == ui::cmd::kButtonClicked) {
    ShowHelp();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

// Ends the dialog itself instead of calling the base OnOK, so that refused input leaves it open
// for correction.
void CHostNewAdd::OnOK() {
  if (ApplyInput()) EndDialog(ui::id::kOk);
}

// Which storage counts depends on the mode: connections in mode 0, backup servers in mode 1, both
// in mode 2. A server known only as a connection can therefore still be added as a backup server,
// but is refused from the configuration page.
bool CHostNewAdd::IsHeld(const HostID& server) const {
  if (mode_ == kStorageServers) return GetConnectionsStorage().IsConnectionExist(server);
  if (GetBackupServersStorage().ContainsHostID(server)) return true;
  return mode_ == kConfigurationPage && GetConnectionsStorage().IsConnectionExist(server);
}

void CHostNewAdd::ShowAlreadyExists(const HostID& server) const {
  // The cast is needed because this method is const while the message wants a parent window it may
  // change.
  GetNotificationManager().ShowError(server.GetValueText(), DialogText("IDS_ERR_MSG_HOST_ALREADY_EXISTS"),
                                     const_cast<CHostNewAdd*>(this));
}

// True means that the user has already seen the message, so callers just stop.
bool CHostNewAdd::IsHostAlreadyAdded(const HostID& server) const {
  if (!IsHeld(server)) return false;
  ShowAlreadyExists(server);
  return true;
}

// Returns one entry per server in the given order, including those that did not answer. Only mode
// 0 contacts the servers, one after another, so the time adds up. It changes no member, which lets
// it run on the wait dialog's worker.
std::vector<CHostNewAdd::HostInfo> CHostNewAdd::CollectHostInfo(const std::vector<HostID>& servers) const {
  std::vector<HostInfo> collected;
  for (const HostID& server : servers) {
    HostInfo info{server, {}};
    if (mode_ == kStorageServers) {
      CLVResponse response;
      std::string identification;
      LumivaneFacade::ConnectAndCheck(server, &response, &identification);
      // A server that did not answer has no identification, and so no product.
      if (!identification.empty()) info.product = LumivaneProductDescriptor::ParseIdentification(identification);
    }
    collected.push_back(std::move(info));
  }
  return collected;
}

// Runs on the worker and writes through `server`, which is the dialog's server_. A name that does
// not resolve is no error: it gets the all-zero address and still yields an entry.
std::vector<CHostNewAdd::HostInfo> CHostNewAdd::AddByName(HostID& server, const std::string& hostText,
                                                          const std::string& portText) const {
  const std::string addressText = ResolveHostName(hostText);
  server.SetHostName(hostText);
  server.SetPort(ZIZPortNumber(portText));
  server.SetIPAddress(WWTIPAddress(addressText.empty() ? "0.0.0.0" : addressText));
  return CollectHostInfo({server});
}

// Fills in only the name, by reverse lookup; ApplyInput has already put the address and port into
// `server`.
std::vector<CHostNewAdd::HostInfo> CHostNewAdd::AddByAddress(HostID& server, const WWTIPAddress& address) const {
  server.SetHostName(ResolveHostAddress(address));
  return CollectHostInfo({server});
}

// The work refers to local variables of ApplyInput, so this must not return before the work has
// ended. The active window is preferred as parent, with this dialog as the fallback.
void CHostNewAdd::RunBehindWait(const std::function<void()>& work) {
  ExecutionTimeTracer trace("GenericWaitDlg");
  ui::Window* active = ui::Window::GetActiveWindow();
  GenericWaitDlg wait(DialogText("IDS_RETRIEVING_HOST_INFORMATION"), active != nullptr ? active : this);
  wait.AddDelegate(work, "");
  wait.DoModal();
}

// Ticked servers take precedence over the typed host, though the typed text must be valid even
// then. A return of false can leave server_ and results_ already changed; the next attempt clears
// results_ once the text has passed.
bool CHostNewAdd::ApplyInput() {
  const std::string hostText = GetDlgItemText(kHostEdit);
  const std::string portText = GetDlgItemText(kPortEdit);
  if (!IsValidHostName(hostText)) {
    GetNotificationManager().ShowError("", GetLocalizationManager().FormatText("IDS_ERR_MSG_HOST_CONTAINE_FAILED_SYMBLS", kIllegalSymbols), this);
    return false;
  }
  // The first test refuses text such as "80x"; the second refuses what ParsePort turns into 0.
  if (portText.find_first_not_of("0123456789") != std::string::npos || ZIZPortNumber::ParsePort(portText) == 0) {
    // A port outside 1..65535 would be cut to 16 bits, and one with more after its digits
    // read as those digits: a server the user did not name would be asked.
    GetNotificationManager().ShowError("", GetLocalizationManager().GetText("IDS_GLOBAL_ERR_MESSAGE_INVALID_PORT_NUMBER"), this);
    return false;
  }
  // An empty typedAddress means that the text is no IPv4 address and is treated as a name below.
  const WWTIPAddress typedAddress(hostText);
  const ZIZPortNumber typedPort(portText);
  results_.clear();
  const std::vector<HostID> ticked = discovery_ != nullptr ? discovery_->GetCheckedHosts() : std::vector<HostID>();
  if (!ticked.empty()) {
    std::vector<HostID> fresh;
    // A held server is reported and left out while the others go on: of three ticked with one
    // held, two are collected. If all are held, the list stays empty and OK can still succeed, so
    // callers must cope with no entries. server_ is not touched on this path.
    for (const HostID& server : ticked) {
      if (IsHeld(server)) {
        ShowAlreadyExists(server);
      } else {
        fresh.push_back(server);
      }
    }
    results_ = CollectHostInfo(fresh);
  } else if (typedAddress.IsEmpty()) {
    std::vector<HostInfo> found;
    HostID& server = server_;
    RunBehindWait([this, &found, &server, &hostText, &portText] { found = AddByName(server, hostText, portText); });
    results_ = std::move(found);
    // For a name this check comes after the lookup, because the address belongs to the identity
    // and is not known earlier.
    if (IsHostAlreadyAdded(server_)) return false;
  } else {
    // An unchanged address and port keep the identity from the discovery page or the caller. Any
    // edit replaces it with one that has no name, so that the old name does not stick to another
    // server.
    if (!server_.GetIPAddress().IsEqual(typedAddress) || server_.GetPort().GetPort() != typedPort.GetPort()) {
      server_ = HostID(std::string_view(), typedAddress, typedPort);
    }
    // Address and port are already known here, so a held server is refused before time is spent on
    // the lookup.
    if (IsHostAlreadyAdded(server_)) return false;
    std::vector<HostInfo> found;
    HostID& server = server_;
    RunBehindWait([this, &found, &server, typedAddress] { found = AddByAddress(server, typedAddress); });
    results_ = std::move(found);
  }
  if (!noAuthenticationPage_ && authenticationPage_ != nullptr) {
    // The login is copied only once the page has accepted it. A refusal keeps the dialog open, and
    // the next OK goes through the host checks and lookups again.
    if (!authenticationPage_->Validate()) return false;
    authentication_->Set(authenticationPage_->GetKind(), authenticationPage_->IsSecureChannel(),
                         authenticationPage_->UseDefaultCredentials(), authenticationPage_->GetLocalName(),
                         authenticationPage_->GetLocalSecret(), authenticationPage_->GetPeerName(),
                         authenticationPage_->GetPeerSecret());
  }
  return true;
}
