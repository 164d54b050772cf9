#pragma once

#include <string>

#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"

class WizardDialogGeneric;

// The controller a described dialog works with in place of a wizard sheet: a parameter store of
// its own, filled from the calling wizard when the dialog starts (AddPage), and nothing of a
// sheet's navigation, buttons or pages (those operations do nothing and answer false, 0 or
// null). Owned by its dialog; the caller and the dialog are not owned. User-interface thread.
class DialogExecutionController : public IWizardExecutionController,
                                  public IWizardExecutionServices {
 public:
  DialogExecutionController(IWizardExecutionController* caller, WizardDialogGeneric* dialog);
  ~DialogExecutionController() override;

  // Copies every parameter of the caller's context into the dialog's, registering those a
  // control of the dialog is bound to (by its exact parameter name) as the control's, and
  // takes the caller's server, device and plug-in.
  void AddPage(WizardDialogGeneric& dialog);
  IWizardExecutionController* GetCaller() const { return caller_; }
  WizardExecutionContext& GetContext() { return context_; }

  // --- IWizardExecutionController
  bool ValidateActivePage() override { return true; }
  int MoveToNextPage() override { return 0; }
  int MoveToPreviousPage() override { return 0; }
  void PrepareActivePage() override {}
  void UpdateButtons() override {}
  void OnExecutionStep() override {}
  void DisableNextButton() override {}
  void EnableNextButton() override {}
  void SetCurrentPage(IWizardPage* page) override { context_.SetCurrentPage(page); }
  void OnPageInitialized(IWizardPage*) override {}
  bool IsInitialized() const override { return false; }
  void SetInitialized(bool) override {}
  void SetSize(int, int) override {}
  bool IsAeroWizard() const override { return true; }
  void SetPlugin(IPlugin*) override {}
  ZIZType* GetGenericParameter(const std::string&) const override { return nullptr; }
  bool HasGenericParameter(const std::string&) const override { return false; }
  void RegisterPageParameters(IWizardPage*) override {}
  void UnregisterPageParameters(IWizardPage*) override {}
  IWizardPage* GetPage(int) const override { return nullptr; }
  ui::Window* GetSheet() override;
  WizardExecutionContext* GetExecutionContext() override { return &context_; }
  void SetTitle(const std::string&) override {}
  std::string GetGenericParametersXml() const override { return {}; }
  int GetPageCount() const override { return 0; }
  int GetPreviousPageIndex() const override { return 0; }
  int GetActiveIndex() const override { return -1; }
  void RemovePageAt(int) override {}
  IWizardExecutionServices* GetServices() override { return this; }
  void SuspendActivation() override {}
  void ResumeActivation() override {}
  bool IsActivationEnabled() const override { return false; }
  void SetNextButtonCaption(const std::string&) override {}
  void SetFinishButtonCaption(const std::string&) override {}
  // Refused, and remembered, while cancelling is locked (the dialog is busy).
  bool QueryCancel() override;
  bool IsCancelRequested() const override { return cancelRequested_; }
  void SetBusy(bool busy) override { cancelLocked_ = busy; }
  bool IsBusy() const override { return cancelLocked_; }
  // Asks the dialog's window to close.
  void Close() override;

  // --- IWizardExecutionServices (the dialog's window is its sheet)
  IWizardPage* FindPage(const std::string&) override { return nullptr; }
  void ShowWaitPanel(const std::string&, const std::string&) override {}
  void HideWaitPanel() override {}

 private:
  IWizardExecutionController* caller_;
  WizardExecutionContext context_;
  WizardDialogGeneric* dialog_;
  bool cancelLocked_ = false;
  bool cancelRequested_ = false;
};
