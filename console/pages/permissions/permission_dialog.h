#pragma once

#include <string>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/dialog/dialog.h"

class Connection;
class Permission;
class Target;

// The modal dialog in which the user enters or changes the CHAP credentials of one permission:
// the target CHAP name and secret, and with mutual CHAP the initiator's. It checks the entries
// (secrets of 12 to 16 characters, confirmed exactly; a name the server, or the target, does not
// use yet, ignoring case), writes them into the permission it was given, and ends with IDOK only
// when something changed; OK without a change ends with IDCANCEL. A changed permission whose
// secret entry still holds the server's mask of the stored secret ("*" per character) is refused
// until the secret is typed again. Sending is the page's work.
// The secret edits have the password style: no secret shows in clear. UI thread.
class PermissionDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplate = 264;
  static constexpr int kGroupBox = 1050;
  static constexpr int kLabelLocalName = 1052, kEditLocalName = 1028;
  static constexpr int kLabelLocalSecret = 1054, kEditLocalSecret = 1030;
  static constexpr int kLabelLocalConfirm = 1062, kEditLocalConfirm = 1042;
  static constexpr int kCheckMutual = 1047;
  static constexpr int kLabelPeerName = 1055, kEditPeerName = 1033;
  static constexpr int kLabelPeerSecret = 1058, kEditPeerSecret = 1036;
  static constexpr int kLabelPeerConfirm = 1065, kEditPeerConfirm = 1046;

  // `target` is empty for a permission of the whole server.
  PermissionDialog(const SharedPtr<Permission>& permission, const SharedPtr<Connection>& connection,
                   const SharedPtr<Target>& target, ui::Window* parent = nullptr);
  ~PermissionDialog() override;

  // The title, the control texts, then the labels aligned to them.
  void Localize() override;
  // Takes the entries; false after showing the first broken rule's message.
  bool Validate();
  // No permission, or an entry differs from its credentials.
  bool HasChanges() const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void OnMutualClicked();
  void AlignLabels();
  bool Fail(const char* messageKey);
  bool EditsExisting() const;
  // An entered secret is still the server's mask of the stored one.
  bool KeepsMaskedSecret() const;

  std::string localName_;
  std::string localSecret_;
  std::string localSecretConfirmation_;
  std::string peerName_;
  std::string peerSecret_;
  std::string peerSecretConfirmation_;
  int mutual_ = 0;
  SharedPtr<Permission> permission_;
  SharedPtr<Target> target_;
  SharedPtr<Connection> connection_;
};
