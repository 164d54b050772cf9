#pragma once

#include <string>

#include "console/wizards/controls/partners/host_parameters.h"
#include "platform/ui/resizable/resize_dialog.h"

class WizardControlHostsList;
class WizardPageTemplate;

// The dialog in which the user enters or edits one partner host of the partner hosts list: its
// name or address (with the console's history of them), its control port and how the console
// logs in to it (the connection options' default login, basic, anonymous or CHAP with mutual
// CHAP and the secure channel). OK checks the entries, remembers the host name, and accepts
// the host only when the list does not cover it yet, the console logs in to it, and it is
// another server than the wizard's; then the parameter set holds the host's thirteen values
// (the list's own set when editing). Cancel changes nothing. Runs modally without a parent;
// user-interface thread, which the checks block behind the wait cursor. No secret reaches a
// log line.
class HostsParametersDialog : public ui::ResizeDialog {
 public:
  static constexpr int kTemplateId = 1249;
  // Window ids of the template.
  static constexpr int kHostLabel = 3395;
  static constexpr int kHostCombo = 3396;
  static constexpr int kPortLabel = 1135;
  static constexpr int kPortEdit = 3112;
  static constexpr int kAuthenticationLabel = 3397;
  static constexpr int kAuthenticationCombo = 33758;
  static constexpr int kCredentialsGroup = 3398;
  static constexpr int kNameLabel = 3401;
  static constexpr int kNameEdit = 1090;
  static constexpr int kSecretLabel = 3402;
  static constexpr int kSecretEdit = 1092;
  static constexpr int kMutualChapBox = 33757;
  static constexpr int kPeerNameLabel = 3403;
  static constexpr int kPeerNameEdit = 1091;
  static constexpr int kPeerSecretLabel = 3404;
  static constexpr int kPeerSecretEdit = 1093;
  static constexpr int kSecureChannelBox = 3405;
  static constexpr int kSeparator = 3399;
  // The authentication choices in their combo order.
  enum Choice : int { kDefaultCredentials = 0, kBasic = 1, kAnonymous = 2, kChap = 3 };
  // The console's history of partner host names.
  static constexpr char kHistoryKey[] = "hostHistory";

  // `page` gives the wizard (its server and texts); `parameters` is the row's set when editing,
  // empty when adding.
  HostsParametersDialog(WizardPageTemplate* page, WizardControlHostsList& list,
                        const SharedHostParameters& parameters);
  ~HostsParametersDialog() override;

  // The set the dialog wrote on OK (the one it was given when editing).
  SharedHostParameters GetParameters() const { return parameters_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnDestroy() override;

 private:
  std::string Text(const std::string& key) const;
  void Localize();
  void AlignLabels();
  void ShowChapOptions(bool show);
  void ShowCredentialFields(bool show);
  void EnablePeerFields(bool enable);
  void EnableCredentialFields(bool enable);
  void SetCredentialCaptions(bool chap);
  void FillDefaultCredentials();
  void ResizeGroup(int height);
  void OnAuthTypeChanged();
  // The entries as the thirteen values; empty with `error` set to the message key of the first
  // entry that is missing.
  bool ReadEntries(HostParameters& entries, std::string& error) const;
  // Empty when the host may be a partner, else the message key that says why not.
  std::string CheckPartner(HostParameters& entries) const;
  bool IsOtherServer(const std::string& hostName, const std::string& hostAddress) const;
  void ShowError(const std::string& key);

  WizardPageTemplate* page_;
  WizardControlHostsList& list_;
  SharedHostParameters parameters_;
  bool editing_;
  std::string nameOnEntry_;
  bool defaultCredentials_;
};
