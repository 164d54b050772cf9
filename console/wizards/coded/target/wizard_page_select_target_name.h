#pragma once

#include <string>

#include "console/wizards/pages/wizard_page_template.h"

class WizardExecutionContext;

// The page for a new target: its alias, its name (an IQN made from the alias and the server
// unless the user types one) and whether it allows several concurrent iSCSI connections. Next
// checks them, refuses the name of an existing target or, with the existing-target mode on,
// accepts it after a question unless that target holds a mirrored device or is full, and writes
// the context parameters TargetName, TargetAlias and clustered. UI thread.
class WizardPageSelectTargetName : public WizardPageTemplate {
 public:
  // The most devices a target holds.
  static constexpr int kMaxTargetLuns = 256;

  WizardPageSelectTargetName();

  void SetAllowExistingTarget(bool allow) { allowExisting_ = allow; }

  using WizardPageTemplate::AttachToWizard;
  void AttachToWizard(IWizardExecutionController* controller, const std::string& title,
                      const std::string& headerTitle, const std::string& headerSubtitle) override;
  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  WizardStepResult ValidateControls() override;
  WizardStepResult GetNextStep() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  WizardExecutionContext* Context() const;
  std::string ItemText(int id) const;
  bool IsManualName() const;
  void OnAliasChanged();
  WizardStepResult Refuse(const std::string& text);
  // With "RunWizardStandalone" "yes", the server "hostName":"port" must have no target of
  // exactly that name; a server that cannot be asked keeps the page as a lost connection.
  WizardStepResult CheckStandaloneServer(const std::string& name);
  // Without a connection, no device of the wizard's server may name that target (any case);
  // a list that cannot be read keeps the page as a connection failure.
  WizardStepResult CheckServerDevices(const std::string& name);

  std::string serverPart_;
  bool allowExisting_ = false;
};
