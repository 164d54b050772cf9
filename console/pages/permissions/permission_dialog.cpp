/*
 * Lets the user enter CHAP credentials and copies them into the given permission once they pass
 * every check. OnInitDialog fills the controls, and OnOK drives the rest: Validate takes the
 * controls' contents into the members, then HasChanges and the mask checks work on those members.
 * Validate therefore has to run before them. The permission is written only at the end of OnOK, so
 * a refused or cancelled dialog leaves it untouched.
 */
#include "console/pages/permissions/permission_dialog.h"

#include "console/model/connection.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/controls/resizer.h"
#include "console/pages/permissions/permission_dialog_template.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/text/unicode_text.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/notifications.h"

namespace {

constexpr std::size_t kShortestSecret = 12;
constexpr std::size_t kLongestSecret = 16;

struct LabelledField {
  int label;
  int field;
};

// The label and edit pairs that AlignLabels hands to the resizer; a new labelled edit belongs here
// as well as in kTexts.
constexpr LabelledField kFields[] = {
    {PermissionDialog::kLabelLocalName, PermissionDialog::kEditLocalName},
    {PermissionDialog::kLabelLocalSecret, PermissionDialog::kEditLocalSecret},
    {PermissionDialog::kLabelLocalConfirm, PermissionDialog::kEditLocalConfirm},
    {PermissionDialog::kLabelPeerName, PermissionDialog::kEditPeerName},
    {PermissionDialog::kLabelPeerSecret, PermissionDialog::kEditPeerSecret},
    {PermissionDialog::kLabelPeerConfirm, PermissionDialog::kEditPeerConfirm},
};

struct ControlText {
  int id;
  const char* key;
};

constexpr ControlText kTexts[] = {
    {PermissionDialog::kGroupBox, "IDS_DLG_PERMISSION_CHAP"},
    {PermissionDialog::kLabelLocalName, "IDS_DLG_PERMISSION_LOC_NAME"},
    {PermissionDialog::kLabelLocalSecret, "IDS_DLG_PERMISSION_LOC_SECRET"},
    {PermissionDialog::kLabelLocalConfirm, "IDS_DLG_PERMISSION_LOC_SECRET_CONFIRM"},
    {PermissionDialog::kCheckMutual, "IDS_DLG_PERMISSION_MUTUAL_CHAP"},
    {PermissionDialog::kLabelPeerName, "IDS_DLG_PERMISSION_PEER_NAME"},
    {PermissionDialog::kLabelPeerSecret, "IDS_DLG_PERMISSION_PEER_SECRET"},
    {PermissionDialog::kLabelPeerConfirm, "IDS_DLG_PERMISSION_PEER_SECRET_CONFIRM"},
    {ui::id::kOk, "IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_OK"},
    {ui::id::kCancel, "IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_CANCEL"},
};

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

// Counts characters, not bytes, so a secret of 12 two-byte letters fits although it takes 24
// bytes. Both ends are included: 11 characters are refused, 12 and 16 pass, 17 are refused.
bool SecretLengthFits(const std::string& secret) {
  const std::size_t length = Utf8CharacterCount(secret);
  return length >= kShortestSecret && length <= kLongestSecret;
}

}  // namespace

// The comma expression registers the template before the base class gets its id. A call in the
// constructor's body would come after the base is built.
PermissionDialog::PermissionDialog(const SharedPtr<Permission>& permission, const SharedPtr<Connection>& connection,
                                   const SharedPtr<Target>& target, ui::Window* parent)
    : ui::Dialog((RegisterPermissionDialogTemplate(), kTemplate), parent),
      permission_(permission),
      target_(target),
      connection_(connection) {}

PermissionDialog::~PermissionDialog() = default;

// A permission without credentials counts as new, so a caller may pass a blank object to be filled
// in; this also chooses the title.
bool PermissionDialog::EditsExisting() const { return permission_.Get() != nullptr && !permission_->IsEmpty(); }

bool PermissionDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  Localize();
  const bool mutual = EditsExisting() && permission_->GetAuthenticationType() == Permission::kTypeMutualChap;
  CheckDlgButton(kCheckMutual, mutual ? 1 : 0);
  // Called directly to bring the peer controls in line with the box just set by code, whether it
  // is ticked or not.
  OnMutualClicked();
  if (EditsExisting()) {
    const CHAPAuthenticationDescriptor& chap = permission_->GetData();
    SetDlgItemText(kEditLocalName, chap.GetLocalName());
    SetDlgItemText(kEditLocalSecret, chap.GetLocalSecret());
    // The confirmation gets the stored secret too, so that an edit of the name alone is not
    // stopped by the confirmation check.
    SetDlgItemText(kEditLocalConfirm, chap.GetLocalSecret());
    if (mutual) {
      SetDlgItemText(kEditPeerName, chap.GetPeerName());
      SetDlgItemText(kEditPeerSecret, chap.GetPeerSecret());
      SetDlgItemText(kEditPeerConfirm, chap.GetPeerSecret());
    }
  }
  return true;
}

void PermissionDialog::Localize() {
  SetText(Text(EditsExisting() ? "IDS_DLG_PERMISSION_EDIT_TITLE" : "IDS_DLG_PERMISSION_NEW_TITLE"));
  for (const ControlText& text : kTexts) SetDlgItemText(text.id, Text(text.key));
  // Comes after the texts are set, because the alignment has to fit the labels in the current
  // language.
  AlignLabels();
}

void PermissionDialog::AlignLabels() {
  Resizer resizer(this);
  for (const LabelledField& pair : kFields) resizer.AddPair(pair.label, pair.field);
  resizer.Apply();
}

// Disabling leaves the typed peer entries in place, so ticking the box again brings them back;
// Validate drops them if it stays unticked.
void PermissionDialog::OnMutualClicked() {
  const bool on = IsDlgButtonChecked(kCheckMutual) == 1;
  for (const int id : {kLabelPeerName, kLabelPeerSecret, kLabelPeerConfirm, kEditPeerName, kEditPeerSecret,
                       kEditPeerConfirm}) {
    EnableDlgItem(id, on);
  }
}

bool PermissionDialog::OnCommand(int id, int code, ui::Window* control) {
  if (id == kCheckMutual && code == ui::cmd::kButtonClicked) {
    OnMutualClicked();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

// Returns false so that a check can show its message and fail in one statement.
bool PermissionDialog::Fail(const char* messageKey) {
  GetNotificationManager().ShowError(Text("IDS_DLG_PERMISSION_ERR_DLG_TITLE"), Text(messageKey), this);
  return false;
}

// The checks stop at the first broken rule, so the user sees one message at a time. The members
// keep the entries even when a check fails.
bool PermissionDialog::Validate() {
  localName_ = GetDlgItemText(kEditLocalName);
  localSecret_ = GetDlgItemText(kEditLocalSecret);
  localSecretConfirmation_ = GetDlgItemText(kEditLocalConfirm);
  peerName_ = GetDlgItemText(kEditPeerName);
  peerSecret_ = GetDlgItemText(kEditPeerSecret);
  peerSecretConfirmation_ = GetDlgItemText(kEditPeerConfirm);
  mutual_ = IsDlgButtonChecked(kCheckMutual);

  if (localName_.empty()) return Fail("IDS_DLG_PERMISSION_MSG_TARGET_NAME_NOT_SET");
  if (localSecret_.empty()) return Fail("IDS_DLG_PERMISSION_MSG_TARGET_SECRET_NOT_SET");
  if (!SecretLengthFits(localSecret_)) return Fail("IDS_DLG_PERMISSION_MSG_TARGET_SECRET_TOO_SHORT");
  if (localSecret_ != localSecretConfirmation_) return Fail("IDS_DLG_PERMISSION_MSG_TARGET_SECRET_NOT_CONFIRMED");
  if (mutual_ == 1) {
    if (peerName_.empty()) return Fail("IDS_DLG_PERMISSION_MSG_INITIATOR_NAME_NOT_SET");
    if (peerSecret_.empty()) return Fail("IDS_DLG_PERMISSION_MSG_INITIATOR_SECRET_NOT_SET");
    if (!SecretLengthFits(peerSecret_)) return Fail("IDS_DLG_PERMISSION_MSG_INITIATOR_SECRET_TOO_SHORT");
    if (peerSecret_ != peerSecretConfirmation_) return Fail("IDS_DLG_PERMISSION_MSG_INITIATOR_SECRET_NOT_CONFIRMED");
  } else {
    // Entries left in the disabled edits must not count. Clearing them also makes unticking the
    // box a change: with a stored peer name "init1", the empty name differs from it, and OnOK then
    // writes the empty peer credentials.
    peerName_.clear();
    peerSecret_.clear();
    peerSecretConfirmation_.clear();
  }
  // The permission being edited may keep its own name.
  if (EditsExisting() && permission_->MatchesLocalName(localName_)) return true;
  // Reached for a new permission or a changed name. The server's names are checked even when the
  // permission belongs to a target, so a target's permission cannot reuse one of them.
  if (connection_.Get() != nullptr && connection_->HasServerPermission(localName_)) {
    return Fail("IDS_DLG_PERMISSION_MSG_GLOBAL_PERMISSION_ALREADY_EXISTS");
  }
  if (target_.Get() != nullptr && target_->HasPermission(localName_)) {
    return Fail("IDS_DLG_PERMISSION_MSG_LOCAL_PERMISSION_ALREADY_EXISTS");
  }
  return true;
}

// Compares the members that Validate filled, not the controls. The confirmations are left out,
// since by then they equal their secrets.
bool PermissionDialog::HasChanges() const {
  if (permission_.Get() == nullptr) return true;
  const CHAPAuthenticationDescriptor& chap = permission_->GetData();
  return localName_ != chap.GetLocalName() || localSecret_ != chap.GetLocalSecret() ||
         peerName_ != chap.GetPeerName() || peerSecret_ != chap.GetPeerSecret();
}

// One kept mask is enough to refuse. If the stored local secret reads as twelve stars and only the
// name was changed, the entry still equals it and is a mask; the same holds for a peer secret left
// alone while the local one is retyped.
bool PermissionDialog::KeepsMaskedSecret() const {
  const CHAPAuthenticationDescriptor& chap = permission_->GetData();
  const auto kept = [](const std::string& entered, const std::string& stored) {
    return entered == stored && Permission::IsMaskedSecret(stored);
  };
  return kept(localSecret_, chap.GetLocalSecret()) || kept(peerSecret_, chap.GetPeerSecret());
}

void PermissionDialog::OnOK() {
  if (!Validate()) return;
  // Comes before the mask check: an existing permission opened and confirmed untouched still holds
  // its masks, and should just close instead of asking for the secrets.
  if (!HasChanges()) {
    EndDialog(ui::id::kCancel);
    return;
  }
  // A permission read back from the server carries its secrets' masks; a change that kept one
  // would send the stars as the new secret (an edit adds the new credentials, then removes the
  // old ones), so the secrets have to be typed again.
  if (KeepsMaskedSecret()) {
    Fail("IDS_DLG_PERMISSION_MSG_SECRET_NOT_RETYPED");
    return;
  }
  // Nor can a new secret be stars only: read back, it could never be told from the mask, and
  // every later change of the permission would be refused as above.
  if (Permission::IsMaskedSecret(localSecret_) || Permission::IsMaskedSecret(peerSecret_)) {
    Fail("IDS_DLG_PERMISSION_MSG_SECRET_ONLY_STARS");
    return;
  }
  CHAPAuthenticationDescriptor& chap = permission_->GetData();
  chap.SetLocalName(localName_);
  chap.SetLocalSecret(localSecret_);
  chap.SetPeerName(peerName_);
  chap.SetPeerSecret(peerSecret_);
  // Has to follow the setters, so that the type is worked out from the new credentials and not the
  // old ones.
  permission_->UpdateAuthenticationType();
  EndDialog(ui::id::kOk);
}
