#pragma once

#include <string>
#include <vector>

#include "console/wizards/pages/described_layout.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/memory/shared_ptr.h"

class ILanguageDataProvider;
class WizardPageCallback;
class WizardPageCondition;
class WizardPageDescriptor;
class WizardPageParametersCollection;
class WizardValidatorCondition;

// A page of a described wizard: it takes everything it shows and does from its page
// descriptor. It clones the descriptor's controls (every open wizard has its own), shares the
// descriptor's validator groups, callbacks, parameters and conditions, lays its controls out
// once and aligns the captions of each caption group, runs "onActivate" when it is entered
// moving forward, and decides whether it may be left: control validators, then page
// validators, then the "onNextStep" operations, then (when the sheet asks for the next step)
// the callbacks; the first that fails keeps the wizard on the page. Owned by whoever built it;
// attached to its wizard when the sheet adds it. User-interface thread.
class WizardPageGeneric : public WizardPageTemplate, public IWizardPageGenericExtension {
 public:
  // The dialog resource of a page unless the wizard names another.
  static constexpr int kDefaultTemplateId = 229;
  // Caption windows are numbered from this id on.
  static constexpr uint16_t kCaptionBaseId = kDescribedCaptionBaseId;

  // `phrases` is the plug-in's language, or null (then the console's button captions, and no
  // titles); it must outlive the constructor only.
  WizardPageGeneric(const SharedPtr<WizardPageDescriptor>& descriptor,
                    const ILanguageDataProvider* phrases, int templateId);
  ~WizardPageGeneric() override;

  // --- IWizardPage and the extension
  IWizardPageGenericExtension* GetGenericExtension() override { return this; }
  void AttachController(IWizardExecutionController* controller) override;
  IWizardExecutionController* GetController() const override { return GetExecutionController(); }
  bool IsLaidOut() const override { return laidOut_; }
  void LayOutControls() override;

  // --- the page steps
  void StoreControlValues() override;
  void ShowControlValues() override;
  // Stores and validates every control in order; the first failure is shown with the page as
  // parent and keeps the page. A Cancel asked for while the wizard was busy closes it now.
  WizardStepResult ValidateControls() override;
  // The validator groups in order while the result is success; a group runs when it is
  // unconditional or its field condition holds. A failing validator with a message box shows
  // it; one that allows continuing goes on (after a Yes when it has no box); one with a
  // message shows it and keeps the page; one without a message keeps the page silently, and
  // no later validator of its group that the user accepts undoes that (the later ones still
  // run and show their messages).
  WizardStepResult RunPageValidators() override;
  // Runs the operations of every "onNextStep" condition that holds; always succeeds.
  WizardStepResult RunNextStepOperations() override;
  // Runs the operations of every "onActivate" condition that holds; always succeeds.
  WizardStepResult RunActivateOperations();
  int AllocateControlId(uint16_t baseId, ui::Window* window) override;
  int AllocateCaptionId(int controlId, ui::Window* window) override;
  void RefreshControls() override;
  void RefreshControlsOnReturn() override;
  // Runs the callbacks in order; the first failure decides by its error action.
  WizardStepResult GetNextStep() override;
  bool OnWizardFinish() override;
  // With a null provider, the language of the plug-in the wizard runs; nothing without one.
  void Localize(const ILanguageDataProvider* provider) override;

  const SharedPtr<WizardPageParametersCollection>& GetInParameters() const { return inParameters_; }
  const SharedPtr<WizardPageParametersCollection>& GetOutParameters() const { return outParameters_; }

 protected:
  bool OnInitDialog() override;

 private:
  using Conditions = std::vector<SharedPtr<WizardPageCondition>>;

  void RunConditions(const Conditions& conditions);

  SharedPtr<std::vector<SharedPtr<WizardValidatorCondition>>> validators_;
  SharedPtr<std::vector<SharedPtr<WizardPageCallback>>> callbacks_;
  SharedPtr<Conditions> nextStepConditions_;
  SharedPtr<Conditions> activateConditions_;
  SharedPtr<WizardPageParametersCollection> inParameters_;
  SharedPtr<WizardPageParametersCollection> outParameters_;
  bool laidOut_ = false;
};
