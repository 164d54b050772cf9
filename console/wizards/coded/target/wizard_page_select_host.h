#pragma once

#include <string>

#include "console/wizards/pages/wizard_page_template.h"

class HostID;
class WizardExecutionContext;

// The page on which the user names another storage server: its host, its control port and the
// login (anonymous, or basic with a user name and password). Next logs in to it when the
// console holds no working connection to it, checks that it serves targets without a missing
// initiator driver, proposes the first target name "target<n>" the server does not use, asks
// its free memory and writes all of it into the context (hostName, port, TargetName,
// TargetAlias, clustered, userName, password, authenticationType, mutualCHAP, secureChannel,
// AvailableRAMSize, needDisconnect). Back to the page logs off the connection it made. The
// password lives only in the context; the page shows it masked and never logs it. UI thread.
class WizardPageSelectHost : public WizardPageTemplate {
 public:
  // Indexes of the authentication methods in their list.
  static constexpr int kAnonymous = 0;
  static constexpr int kBasic = 1;
  // Window ids the page addresses.
  static constexpr int kHostLabel = 3395;
  static constexpr int kHost = 3396;
  static constexpr int kPortLabel = 1135;
  static constexpr int kPort = 3112;
  static constexpr int kMethodLabel = 3397;
  static constexpr int kMethod = 33758;
  static constexpr int kCredentials = 3398;
  static constexpr int kUserLabel = 3401;
  static constexpr int kUser = 1090;
  static constexpr int kPasswordLabel = 3402;
  static constexpr int kPassword = 1092;

  WizardPageSelectHost();

  void Localize(const ILanguageDataProvider* provider) override;
  WizardStepResult ValidateControls() override;
  WizardStepResult GetNextStep() override;
  void RefreshControlsOnReturn() override;

  // Whether the server serves its targets without a missing initiator driver; false with the
  // reason in `message` (empty when the command did not reach the server, which is reported as
  // a lost connection).
  bool CheckInitiatorDriver(const HostID& server, std::string& message);
  // The first name "target<n>" (with its alias) that the server has no target of; false with
  // the reason in `message` when its targets cannot be listed, so that no name counts as free
  // on a guess.
  bool ChooseFreeTargetName(const HostID& server, std::string& name, std::string& alias, std::string& message);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  WizardExecutionContext* Context() const;
  std::string ItemText(int id) const;
  void OnAuthenticationChanged();
  int Method() const;
  // Shows the failure, logs off a connection the page made, and keeps the page.
  WizardStepResult Fail(const HostID& server, bool disconnect, const std::string& text);
};
