#pragma once

#include <string>

#include "console/model/connection.h"
#include "console/pages/controls/markup_list_ctrl.h"
#include "console/wizards/pages/wizard_page_template.h"

// The page that chooses an existing target of the server: a markup list of the targets (alias
// over name; a target holding a mirrored device greyed and not choosable), optionally only the
// empty ones. Next refuses a missing choice and a full target, then writes the context
// parameters TargetName, TargetAlias and clustered. The attach-device and add-device wizards
// use it. UI thread.
class WizardPageAttachTargetName : public WizardPageTemplate {
 public:
  static constexpr int kMaxTargetLuns = 256;
  static constexpr int kTargetImage = 260;
  static constexpr int kMirroredTargetImage = 33970;

  WizardPageAttachTargetName();
  ~WizardPageAttachTargetName() override;

  using WizardPageTemplate::AttachToWizard;
  // Keeps the server's target list when the wizard has a connection.
  void AttachToWizard(IWizardExecutionController* controller, const std::string& title,
                      const std::string& headerTitle, const std::string& headerSubtitle) override;
  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override {}
  WizardStepResult ValidateControls() override;
  WizardStepResult RunPageValidators() override { return ValidateControls(); }
  WizardStepResult GetNextStep() override;

  // Lists the kept targets anew, with the empty-targets-only switch applied.
  void FillTargetList();
  CMarkupListCtrl& list() { return list_; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  SharedPtr<Connection> ConnectionOfWizard() const;
  std::string SelectedTargetName() const;

  CMarkupListCtrl list_;
  SharedPtr<Connection::Targets> targets_;
  bool emptyOnly_ = false;
};
