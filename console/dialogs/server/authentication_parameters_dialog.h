#pragma once

#include <string>

#include "console/services/localization/localizable.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class CHAPAuthenticationDescriptor;
class ServerAuthentication;

// How the console authenticates to a server: anonymously, with a user name and password
// (basic), with CHAP or with mutual CHAP, and the names and secrets that go with the choice. One
// class serves five uses, told apart by the mode: 0 a storage server's control interface, 1 the
// login the console keeps for a connection, 2 the Authentication page of the add-server dialog
// (a child form), 3 a backup server's interface and 4 a backup server's login (both basic only).
//
// The dialog loads the stored values (modes 0, 1, 3, 4 from the connection store and the backup
// servers' store; mode 2 from CreateEmbedded), checks the input on OK (Validate: one error
// message per rule, the dialog stays open) and hands the result back through the accessors,
// which are read after IDOK or a successful Validate. It sends nothing and stores nothing.
//
// In modes 0 and 3 the basic password fields show kUnchangedSecretPlaceholder for the stored
// password; GetLocalSecret returns the placeholder when the user left it alone, and callers
// treat it as "unchanged" (IsLocalSecretUnchanged). No secret reaches a log line. UI thread.
class AuthenticationParametersDialog : public ui::Dialog, public ILocalizable {
 public:
  enum Mode {
    kServerInterface = 0,
    kClientLogin = 1,
    kAddServerPage = 2,
    kBackupInterface = 3,
    kBackupLogin = 4,
  };
  // Kinds, the numbers of ServerAuthentication's type.
  static constexpr int kAnonymous = 0;
  static constexpr int kBasic = 1;
  static constexpr int kChap = 2;
  static constexpr int kMutualChap = 3;

  // Modes 0, 1, 3, 4 (template 284 for 0 and 3, 290 otherwise), run modally by the caller.
  AuthenticationParametersDialog(const HostID& server, std::string captionKey, int mode,
                                 ui::Window* parent = nullptr);
  // Mode 2 (template 292), made by CreateEmbedded.
  AuthenticationParametersDialog();
  ~AuthenticationParametersDialog() override;

  // Mode 2: takes the kind and, for the CHAP kinds, the secure flag and the four CHAP texts of
  // `authentication`, then creates the child form inside `parent` at `origin`.
  bool CreateEmbedded(const ServerAuthentication& authentication, ui::Window* parent,
                      ui::Point origin = {});

  // Checks the input and stores the result; false after showing the broken rule's message.
  bool Validate();

  int GetMode() const { return mode_; }
  int GetKind() const { return kind_; }
  bool IsSecureChannel() const { return secureChannel_; }
  bool UseDefaultCredentials() const { return useDefaultCredentials_; }
  std::string GetLocalName() const { return localName_; }
  std::string GetLocalSecret() const { return localSecret_; }
  std::string GetPeerName() const { return peerName_; }
  std::string GetPeerSecret() const { return peerSecret_; }
  // The local secret is the placeholder of an unchanged stored password (modes 0 and 3).
  bool IsLocalSecretUnchanged() const;

  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnSize(int width, int height) override;

 private:
  enum class Group { kBasic, kChap, kPeer };
  void LoadValues();
  void AlignLabels();
  void TakeChap(const CHAPAuthenticationDescriptor& chap);
  void FillForm();
  void OnKindChanged();
  void EnableGroup(Group group, bool on);
  void EnableItems(std::initializer_list<int> ids, bool on);
  void OnSavePasswordClicked();
  void OnBasicSecretFocus(bool gained);
  bool HasShortForm() const { return mode_ == kBackupInterface || mode_ == kBackupLogin; }
  bool Fail(const char* messageKey);
  bool ReadBasic();
  bool ReadChap(bool confirmations);

  HostID server_;
  std::string captionKey_;
  int kind_ = kAnonymous;
  std::string localName_;
  std::string localSecret_;
  std::string peerName_;
  std::string peerSecret_;
  bool secureChannel_ = false;
  int mode_;
  bool embedded_ = false;
  bool useDefaultCredentials_ = false;
};
