#pragma once

#include <string>

class IPlugin;
class IWizardExecutionServices;
class IWizardPage;
class WizardExecutionContext;
class ZIZType;
namespace ui {
class Window;
}

// The running wizard as its pages, controls, conditions and operations see it: navigation with
// hidden pages skipped, the wizard buttons, the generic parameters and the sheet. The wizard
// sheet implements it, and the described dialogs do too. Pages are counted from 0 in sheet
// order. User-interface thread only.
class IWizardExecutionController {
 public:
  virtual ~IWizardExecutionController() = default;
  // Runs the active page's leave checks; true when the page may be left or there is none.
  virtual bool ValidateActivePage() = 0;
  // What a page's Next handler returns: 0 the next page, -1 stay, or a page's template id.
  virtual int MoveToNextPage() = 0;
  // What a page's Back handler returns: 0 the previous page, -1 when it moved itself.
  virtual int MoveToPreviousPage() = 0;
  virtual void PrepareActivePage() = 0;
  virtual void UpdateButtons() = 0;
  // The wizard's work when Finish is pressed.
  virtual void OnExecutionStep() = 0;
  virtual void DisableNextButton() = 0;
  virtual void EnableNextButton() = 0;
  virtual void SetCurrentPage(IWizardPage* page) = 0;
  virtual void OnPageInitialized(IWizardPage* page) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetInitialized(bool initialized) = 0;
  virtual void SetSize(int width, int height) = 0;
  virtual bool IsAeroWizard() const = 0;
  virtual void SetPlugin(IPlugin* plugin) = 0;
  // The typed value of the control registered under `name`; null for an empty name or none.
  virtual ZIZType* GetGenericParameter(const std::string& name) const = 0;
  virtual bool HasGenericParameter(const std::string& name) const = 0;
  virtual void RegisterPageParameters(IWizardPage* page) = 0;
  virtual void UnregisterPageParameters(IWizardPage* page) = 0;
  // The page at `index`; null at or past the page count.
  virtual IWizardPage* GetPage(int index) const = 0;
  virtual ui::Window* GetSheet() = 0;
  virtual WizardExecutionContext* GetExecutionContext() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // The actual, non-local generic parameters as an XML document "parameters".
  virtual std::string GetGenericParametersXml() const = 0;
  virtual int GetPageCount() const = 0;
  virtual int GetPreviousPageIndex() const = 0;
  virtual int GetActiveIndex() const = 0;
  virtual void RemovePageAt(int index) = 0;
  virtual IWizardExecutionServices* GetServices() = 0;
  virtual void SuspendActivation() = 0;
  virtual void ResumeActivation() = 0;
  virtual bool IsActivationEnabled() const = 0;
  virtual void SetNextButtonCaption(const std::string& text) = 0;
  virtual void SetFinishButtonCaption(const std::string& text) = 0;
  // False, remembering the request, while the wizard is busy; else true.
  virtual bool QueryCancel() = 0;
  virtual bool IsCancelRequested() const = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual bool IsBusy() const = 0;
  virtual void Close() = 0;
};

// What validators and page operations ask of the wizard besides the controller.
class IWizardExecutionServices {
 public:
  virtual ~IWizardExecutionServices() = default;
  virtual WizardExecutionContext* GetExecutionContext() = 0;
  virtual ui::Window* GetSheet() = 0;
  // The first page (sheet order) whose name equals `name` without regard to case; null for an
  // empty name or none.
  virtual IWizardPage* FindPage(const std::string& name) = 0;
  virtual void ShowWaitPanel(const std::string& first, const std::string& second) = 0;
  virtual void HideWaitPanel() = 0;
};
