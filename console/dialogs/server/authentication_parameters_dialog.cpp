#include "console/dialogs/server/authentication_parameters_dialog.h"

#include "console/backup/model/backup_servers_storage.h"
#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/server_dialog_templates.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/model/server_control_interface.h"
#include "console/model/unchanged_secret.h"
#include "console/pages/controls/resizer.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/text/unicode_text.h"
#include "platform/ui/controls/notifications.h"

namespace {

constexpr int kTemplateServer = 284;
constexpr int kTemplateClient = 290;
constexpr int kTemplateEmbedded = 292;

// Controls of the three forms.
constexpr int kGroupBox = 1193;
constexpr int kRadioAnonymous = 1141;
constexpr int kRadioBasic = 1137;
constexpr int kRadioChap = 1139;
constexpr int kCheckMutual = 1192;
constexpr int kCheckSecure = 1194;
constexpr int kCheckDefaultCredentials = 3338;
// Basic rows of template 284.
constexpr int kLabelUser = 1052, kEditUser = 1028;
constexpr int kLabelPassword = 1054, kEditPassword = 1030;
constexpr int kLabelConfirm = 1062, kEditConfirm = 1042;
// Basic rows of template 290.
constexpr int kLabelLogin = 3363, kEditLogin = 3365;
constexpr int kLabelLoginPassword = 3364, kEditLoginPassword = 3362;
constexpr int kCheckSavePassword = 3366;
// CHAP and peer rows.
constexpr int kLabelLocalName = 1189, kEditLocalName = 1180;
constexpr int kLabelLocalSecret = 1190, kEditLocalSecret = 1183;
constexpr int kLabelLocalConfirm = 1191, kEditLocalConfirm = 1188;
constexpr int kLabelPeerName = 1055, kEditPeerName = 1033;
constexpr int kLabelPeerSecret = 1058, kEditPeerSecret = 1036;
constexpr int kLabelPeerConfirm = 1065, kEditPeerConfirm = 1046;

constexpr const char* kErrorTitleKey = "IDS_DLG_EDIT_SRV_INTERFACE_ERR_DLG_TITLE";

bool LengthWithin(const std::string& text, std::size_t low, std::size_t high) {
  const std::size_t count = Utf8CharacterCount(text);  // the fields hold UTF-8
  return count >= low && count <= high;
}

}  // namespace

AuthenticationParametersDialog::AuthenticationParametersDialog(const HostID& server, std::string captionKey,
                                                               int mode, ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(),
                  mode == kServerInterface || mode == kBackupInterface ? kTemplateServer : kTemplateClient),
                 parent),
      server_(server),
      captionKey_(std::move(captionKey)),
      mode_(mode),
      embedded_(parent != nullptr) {}

AuthenticationParametersDialog::AuthenticationParametersDialog()
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateEmbedded), nullptr), mode_(kAddServerPage) {}

AuthenticationParametersDialog::~AuthenticationParametersDialog() = default;

bool AuthenticationParametersDialog::CreateEmbedded(const ServerAuthentication& authentication,
                                                    ui::Window* parent, ui::Point origin) {
  kind_ = authentication.GetType();
  if (authentication.IsCHAP()) {
    secureChannel_ = authentication.IsSecure();
    TakeChap(authentication.GetCHAPDescriptor());
  }
  embedded_ = parent != nullptr;
  return CreateAsChild(parent, origin);
}

void AuthenticationParametersDialog::TakeChap(const CHAPAuthenticationDescriptor& chap) {
  localName_ = chap.GetLocalName();
  localSecret_ = chap.GetLocalSecret();
  peerName_ = chap.GetPeerName();
  peerSecret_ = chap.GetPeerSecret();
}

bool AuthenticationParametersDialog::IsLocalSecretUnchanged() const { return IsUnchangedSecret(localSecret_); }

bool AuthenticationParametersDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  LoadValues();
  Localize();
  AlignLabels();
  return true;
}

// The fields of each form start right of its widest translated label.
void AuthenticationParametersDialog::AlignLabels() {
  struct Pair {
    int label;
    int field;
  };
  static constexpr Pair kLoginPairs[] = {{kLabelLogin, kEditLogin}, {kLabelLoginPassword, kEditLoginPassword}};
  static constexpr Pair kChapPairs[] = {{kLabelLocalName, kEditLocalName},
                                        {kLabelLocalSecret, kEditLocalSecret},
                                        {kLabelPeerName, kEditPeerName},
                                        {kLabelPeerSecret, kEditPeerSecret}};
  static constexpr Pair kInterfacePairs[] = {{kLabelUser, kEditUser},
                                             {kLabelPassword, kEditPassword},
                                             {kLabelConfirm, kEditConfirm},
                                             {kLabelLocalConfirm, kEditLocalConfirm},
                                             {kLabelPeerConfirm, kEditPeerConfirm}};
  Resizer resizer(this);
  const auto add = [&](const auto& pairs) {
    for (const Pair& pair : pairs) resizer.AddPair(pair.label, pair.field);
  };
  if (mode_ == kClientLogin || mode_ == kBackupLogin) add(kLoginPairs);
  add(kChapPairs);
  if (mode_ == kServerInterface || mode_ == kBackupInterface) add(kInterfacePairs);
  resizer.Apply();
}

void AuthenticationParametersDialog::LoadValues() {
  if (mode_ != kAddServerPage) {
    SharedPtr<Connection> connection;
    if (GetConnectionsStorage().GetConnection(server_, connection) && connection.Get() != nullptr) {
      if (mode_ == kClientLogin) {
        const SharedPtr<ServerAuthentication> authentication = connection->GetAuthentication();
        if (authentication.Get() != nullptr) {
          kind_ = authentication->GetType();
          if (kind_ == kBasic) {
            localName_ = connection->GetLastLoginName();
            localSecret_ = connection->GetLastLoginPassword();
          } else if (authentication->IsCHAP()) {
            secureChannel_ = authentication->IsSecure();
            TakeChap(authentication->GetCHAPDescriptor());
          }
        }
      } else if (const SharedPtr<ServerControlInterface> control = connection->GetControlInterface();
                 control.Get() != nullptr) {
        kind_ = control->GetAuthMode();
        if (kind_ == kBasic) {
          localName_ = control->GetLogin();
          localSecret_ = control->GetPassword();
        } else if (kind_ == kChap || kind_ == kMutualChap) {
          secureChannel_ = control->GetCHAPFlag();
          TakeChap(control->GetCHAPDescriptor());
        }
      }
    }
    if (HasShortForm()) {
      // A backup server's login is basic only, from the backup servers' store.
      if (const SharedPtr<BackupServer> backup = GetBackupServersStorage().FindServer(server_);
          backup.Get() != nullptr) {
        localName_ = backup->GetLastLoginName();
        localSecret_ = backup->GetLastLoginPassword();
      }
      kind_ = kBasic;
    }
  }
  FillForm();
  OnKindChanged();
}

void AuthenticationParametersDialog::FillForm() {
  if (kind_ == kBasic) {
    CheckRadioButton(kRadioBasic, kRadioAnonymous, kRadioBasic);
    if (mode_ == kAddServerPage) CheckDlgButton(kCheckDefaultCredentials, 1);
    if (mode_ == kServerInterface || mode_ == kBackupInterface) {
      SetDlgItemText(kEditUser, localName_);
      SetDlgItemText(kEditPassword, kUnchangedSecretPlaceholder);
      SetDlgItemText(kEditConfirm, kUnchangedSecretPlaceholder);
    } else if (mode_ == kClientLogin || mode_ == kBackupLogin) {
      SetDlgItemText(kEditLogin, localName_);
      SetDlgItemText(kEditLoginPassword, localSecret_);
      CheckDlgButton(kCheckSavePassword, localSecret_.empty() ? 0 : 1);
    }
    if (HasShortForm()) {
      // Basic only: the other kinds go, and the form shrinks to the basic rows.
      const bool login = mode_ == kBackupLogin;
      const ui::DluRect window = login ? ui::DluRect{0, 0, 294, 145} : ui::DluRect{0, 0, 292, 157};
      const ui::Rect client = MapDialogRect(window);
      const ui::Size now = GetClientSize();
      const ui::Rect outer = GetRect();
      Resize(outer.Width() + client.Width() - now.width, outer.Height() + client.Height() - now.height);
      EnableDlgItem(kRadioAnonymous, false);
      EnableDlgItem(kRadioChap, false);
      for (const int id : {kRadioChap, kLabelLocalName, kEditLocalName}) ShowDlgItem(id, false);
      const int buttonRow = login ? 109 : 121;
      const ui::Rect group = MapDialogRect({7, 7, login ? 276 : 274, login ? 97 : 110});
      if (ui::Window* box = GetDlgItem(kGroupBox)) box->Move(group);
      if (ui::Window* ok = GetDlgItem(ui::id::kOk)) ok->Move(MapDialogRect({172, buttonRow, 50, 14}));
      if (ui::Window* cancel = GetDlgItem(ui::id::kCancel)) cancel->Move(MapDialogRect({231, buttonRow, 50, 14}));
    }
  } else if (kind_ == kChap || kind_ == kMutualChap) {
    CheckRadioButton(kRadioBasic, kRadioAnonymous, kRadioChap);
    SetDlgItemText(kEditLocalName, localName_);
    SetDlgItemText(kEditLocalSecret, localSecret_);
    if (kind_ == kMutualChap) {
      CheckDlgButton(kCheckMutual, 1);
      SetDlgItemText(kEditPeerName, peerName_);
      SetDlgItemText(kEditPeerSecret, peerSecret_);
    }
    if (secureChannel_ && GetDlgItem(kCheckSecure) != nullptr) CheckDlgButton(kCheckSecure, 1);
  } else {
    CheckRadioButton(kRadioBasic, kRadioAnonymous, kRadioAnonymous);
  }
}

void AuthenticationParametersDialog::OnKindChanged() {
  if (IsDlgButtonChecked(kRadioAnonymous) == 1) {
    CheckDlgButton(kCheckMutual, 0);
    EnableGroup(Group::kBasic, false);
    EnableGroup(Group::kChap, false);
    EnableGroup(Group::kPeer, false);
  } else if (IsDlgButtonChecked(kRadioBasic) == 1) {
    CheckDlgButton(kCheckMutual, 0);
    EnableGroup(Group::kBasic, true);
    EnableGroup(Group::kChap, false);
    EnableGroup(Group::kPeer, false);
  } else if (IsDlgButtonChecked(kRadioChap) == 1) {
    EnableGroup(Group::kChap, true);
    EnableGroup(Group::kPeer, IsDlgButtonChecked(kCheckMutual) == 1);
    EnableGroup(Group::kBasic, false);
  }
}

void AuthenticationParametersDialog::EnableItems(std::initializer_list<int> ids, bool on) {
  for (const int id : ids) EnableDlgItem(id, on);
}

void AuthenticationParametersDialog::EnableGroup(Group group, bool on) {
  switch (group) {
    case Group::kBasic:
      if (mode_ == kServerInterface) {
        EnableItems({kLabelUser, kEditUser, kLabelPassword, kEditPassword, kLabelConfirm, kEditConfirm}, on);
      } else if (mode_ == kClientLogin) {
        EnableItems({kEditLogin, kEditLoginPassword, kCheckSavePassword}, on);
        // The password is typed only to be saved.
        EnableDlgItem(kEditLoginPassword,
                      on && IsDlgButtonChecked(kCheckSavePassword) == 1 && !localSecret_.empty());
        if (localSecret_.empty()) CheckDlgButton(kCheckSavePassword, 0);
      }
      break;
    case Group::kChap:
      EnableItems({kLabelLocalName, kLabelLocalSecret, kEditLocalName, kEditLocalSecret, kCheckMutual}, on);
      if (mode_ == kServerInterface || mode_ == kBackupInterface) {
        EnableItems({kLabelLocalConfirm, kEditLocalConfirm}, on);
      } else {
        EnableDlgItem(kCheckSecure, on);
      }
      break;
    case Group::kPeer:
      EnableItems({kLabelPeerName, kLabelPeerSecret, kEditPeerName, kEditPeerSecret}, on);
      if (mode_ == kServerInterface) EnableItems({kLabelPeerConfirm, kEditPeerConfirm}, on);
      break;
  }
}

void AuthenticationParametersDialog::OnSavePasswordClicked() {
  if (IsDlgButtonChecked(kCheckSavePassword) == 1) {
    const int answer = GetNotificationManager().AskYesNo(DialogText("IDS_APP_TITLE"), DialogText("IDS_MSG_ON_SAVE_PASSWORD"), this);
    const bool yes = answer == ui::id::kYes;
    EnableDlgItem(kEditLoginPassword, yes);
    if (!yes) CheckDlgButton(kCheckSavePassword, 0);
    return;
  }
  EnableDlgItem(kEditLoginPassword, false);
  SetDlgItemText(kEditLoginPassword, "");
  localSecret_.clear();
}

void AuthenticationParametersDialog::OnBasicSecretFocus(bool gained) {
  const std::string password = GetDlgItemText(kEditPassword);
  const std::string confirmation = GetDlgItemText(kEditConfirm);
  if (gained) {
    if (IsUnchangedSecret(password) && IsUnchangedSecret(confirmation)) {
      SetDlgItemText(kEditPassword, "");
      SetDlgItemText(kEditConfirm, "");
    }
    return;
  }
  // Both left empty: the stored password stays.
  if (mode_ != kBackupInterface && password == confirmation && confirmation.empty()) {
    SetDlgItemText(kEditPassword, kUnchangedSecretPlaceholder);
    SetDlgItemText(kEditConfirm, kUnchangedSecretPlaceholder);
  }
}

bool AuthenticationParametersDialog::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kRadioAnonymous:
    case kRadioBasic:
    case kRadioChap:
    case kCheckMutual:
      if (code == ui::cmd::kButtonClicked) OnKindChanged();
      return true;
    case kCheckSavePassword:
      if (code == ui::cmd::kButtonClicked && (mode_ == kClientLogin || mode_ == kBackupLogin)) {
        OnSavePasswordClicked();
      }
      return true;
    case kEditPassword:
    case kEditConfirm:
      if (mode_ == kServerInterface || mode_ == kBackupInterface) {
        if (code == ui::cmd::kEditSetFocus) OnBasicSecretFocus(true);
        if (code == ui::cmd::kEditKillFocus) OnBasicSecretFocus(false);
      }
      return ui::Dialog::OnCommand(id, code, control);
    default:
      return ui::Dialog::OnCommand(id, code, control);
  }
}

bool AuthenticationParametersDialog::Fail(const char* messageKey) {
  GetNotificationManager().ShowError(DialogText(kErrorTitleKey), DialogText(messageKey), this);
  return false;
}

bool AuthenticationParametersDialog::ReadBasic() {
  if (mode_ == kServerInterface || mode_ == kBackupInterface) {
    localName_ = GetDlgItemText(kEditUser);
    if (!LengthWithin(localName_, 1, 12)) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_WRONG_USER_NAME_LEN");
    localSecret_ = GetDlgItemText(kEditPassword);
    const std::string confirmation = mode_ == kServerInterface ? GetDlgItemText(kEditConfirm) : localSecret_;
    if (mode_ == kServerInterface && !IsUnchangedSecret(localSecret_) && !LengthWithin(localSecret_, 3, 16)) {
      return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_WRONG_PWD_LEN");
    }
    if (localSecret_ != confirmation) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_PWD_NOT_CONFIRMED");
    return true;
  }
  if (mode_ == kClientLogin || mode_ == kBackupLogin) {
    localName_ = GetDlgItemText(kEditLogin);
    if (!LengthWithin(localName_, 1, 12)) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_WRONG_USER_NAME_LEN");
    if (IsDlgButtonChecked(kCheckSavePassword) == 1) {
      localSecret_ = GetDlgItemText(kEditLoginPassword);
      if (!LengthWithin(localSecret_, 3, 16)) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_WRONG_PWD_LEN");
    }
  }
  return true;
}

bool AuthenticationParametersDialog::ReadChap(bool mutual) {
  const bool confirmations = mode_ == kServerInterface;
  localName_ = GetDlgItemText(kEditLocalName);
  if (!LengthWithin(localName_, 1, 128)) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_WRONG_CHAP_USER_NAME_LEN");
  localSecret_ = GetDlgItemText(kEditLocalSecret);
  const std::string localConfirmation = confirmations ? GetDlgItemText(kEditLocalConfirm) : localSecret_;
  if (!LengthWithin(localSecret_, 12, 128)) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_WRONG_CHAP_PWD_LEN");
  if (localSecret_ != localConfirmation) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_CHAP_PWD_NOT_CONFIRMED");
  if (!mutual) return true;
  peerName_ = GetDlgItemText(kEditPeerName);
  if (!LengthWithin(peerName_, 1, 128)) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_WRONG_CHAP_PEER_NAME_LEN");
  peerSecret_ = GetDlgItemText(kEditPeerSecret);
  const std::string peerConfirmation = confirmations ? GetDlgItemText(kEditPeerConfirm) : peerSecret_;
  if (!LengthWithin(peerSecret_, 12, 128)) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_WRONG_CHAP_PEER_SECRET_LEN");
  if (peerSecret_ != peerConfirmation) return Fail("IDS_DLG_EDIT_SRV_INTERFACE_ERR_MSG_CHAP_PEER_SECRET_NOT_CONFIRMED");
  return true;
}

bool AuthenticationParametersDialog::Validate() {
  int kind = kAnonymous;
  if (IsDlgButtonChecked(kCheckMutual) == 1 && IsDlgButtonChecked(kRadioChap) == 1) {
    kind = kMutualChap;
  } else if (IsDlgButtonChecked(kRadioBasic) == 1) {
    kind = kBasic;
  } else if (IsDlgButtonChecked(kRadioChap) == 1) {
    kind = kChap;
  }
  // Every field the kind does not read ends empty.
  localName_.clear();
  localSecret_.clear();
  peerName_.clear();
  peerSecret_.clear();
  if (mode_ == kAddServerPage) useDefaultCredentials_ = kind == kBasic && IsDlgButtonChecked(kCheckDefaultCredentials) == 1;
  if (kind == kBasic && !ReadBasic()) return false;
  if ((kind == kChap || kind == kMutualChap) && !ReadChap(kind == kMutualChap)) return false;
  kind_ = kind;
  if (mode_ == kClientLogin || mode_ == kAddServerPage || mode_ == kBackupLogin) {
    secureChannel_ = (kind == kChap || kind == kMutualChap) && IsDlgButtonChecked(kCheckSecure) == 1;
  }
  return true;
}

void AuthenticationParametersDialog::OnOK() {
  if (embedded_) return;
  if (Validate()) EndDialog(ui::id::kOk);
}

void AuthenticationParametersDialog::OnCancel() {
  if (!embedded_) EndDialog(ui::id::kCancel);
}

void AuthenticationParametersDialog::OnSize(int width, int height) {
  ui::Dialog::OnSize(width, height);
  if (mode_ != kAddServerPage || width <= 0) return;
  ui::Window* box = GetDlgItem(kGroupBox);
  if (box == nullptr) return;
  ui::Rect group = box->GetRect();
  group = ui::Rect::FromSize(group.left, group.top, width - 24, group.Height());
  box->Move(group);
  for (const int id : {kEditLocalName, kEditLocalSecret, kEditPeerName, kEditPeerSecret}) {
    ui::Window* edit = GetDlgItem(id);
    if (edit == nullptr) continue;
    const ui::Rect rect = edit->GetRect();
    edit->Move(ui::Rect::FromSize(rect.left, rect.top, group.right - 9 - rect.left, rect.Height()));
  }
}

void AuthenticationParametersDialog::Localize() {
  LocalizationManager& texts = GetLocalizationManager();
  if (mode_ != kAddServerPage && !captionKey_.empty()) SetText(texts.GetText(captionKey_));
  const bool serverForm = mode_ == kServerInterface || mode_ == kBackupInterface;
  struct Entry {
    int id;
    const char* key;
    bool shown;
  };
  const Entry entries[] = {
      {kGroupBox, "IDS_DLG_EDIT_SRV_INTERFACE_GRP_AUTHENTICATION", true},
      {kRadioAnonymous, "IDS_DLG_EDIT_SRV_INTERFACE_USE_ANONIMOUS_AUTH", true},
      {kRadioBasic, "IDS_DLG_EDIT_SRV_INTERFACE_USE_BASIC_AUTH", true},
      {kRadioChap, "IDS_DLG_EDIT_SRV_INTERFACE_USE_CHAP_AUTH", true},
      {kCheckMutual, "IDS_DLG_EDIT_SRV_INTERFACE_USE_MUTUALCHAP_AUTH", true},
      {kLabelUser, "IDS_DLG_EDIT_SRV_INTERFACE_BASIC_LOCAL_NAME", true},
      {kLabelPassword, "IDS_DLG_EDIT_SRV_INTERFACE_BASIC_LOCAL_PWD", serverForm},
      {kLabelConfirm, "IDS_DLG_EDIT_SRV_INTERFACE_BASIC_LOCAL_PWD_CONFIRM", serverForm},
      {kLabelLogin, "IDS_DLG_EDIT_CLIENT_LOGIN_NAME", true},
      {kLabelLoginPassword, "IDS_DLG_EDIT_CLIENT_LOGIN_PASSWORD", true},
      {kCheckSavePassword, "IDS_DLG_EDIT_CLIENT_SAVE_PASSWORD", true},
      {kLabelLocalName, "IDS_DLG_EDIT_SRV_INTERFACE_CHAP_LOCAL_NAME", true},
      {kLabelLocalSecret, "IDS_DLG_EDIT_SRV_INTERFACE_CHAP_LOCAL_PWD", true},
      {kLabelPeerName, "IDS_DLG_EDIT_SRV_INTERFACE_MCHAP_LOCAL_NAME", true},
      {kLabelPeerSecret, "IDS_DLG_EDIT_SRV_INTERFACE_MCHAP_LOCAL_PWD", true},
      {kCheckSecure, "IDS_WIZARD_HOST_AUT_USE_CHANNEL_ENCRYPT", mode_ != kServerInterface},
      {kLabelLocalConfirm, "IDS_DLG_EDIT_SRV_INTERFACE_CHAP_LOCAL_PWD_CONFIRM", mode_ == kServerInterface},
      {kLabelPeerConfirm, "IDS_DLG_EDIT_SRV_INTERFACE_MCHAP_LOCAL_PWD_CONFIRM", mode_ == kServerInterface},
      {kCheckDefaultCredentials, "IDS_DLG_EDIT_SRV_INTERFACE_USE_DEFAULT_CREDENTIALS", mode_ == kAddServerPage},
      {ui::id::kOk, "IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_OK", true},
      {ui::id::kCancel, "IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_CANCEL", true},
  };
  for (const Entry& entry : entries) {
    if (entry.shown && GetDlgItem(entry.id) != nullptr) SetDlgItemText(entry.id, texts.GetText(entry.key));
  }
}
