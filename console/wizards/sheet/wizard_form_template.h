#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/coded/bases/clv_property_sheet.h"

class WaitDialogThread;
class WizardPageTemplate;

// The wizard window of the console: a wizard-style property sheet that owns the wizard's
// execution context and offers its pages the controller and the services: navigation that
// skips hidden pages, the buttons, the generic parameters of all pages, the wait panel, help
// and the button captions. Every coded wizard derives from it and runs it modally; the pages
// belong to their builders and must outlive the sheet's use of them. User-interface thread.
class WizardFormTemplate : public CLVPropertySheet,
                           public IWizardExecutionController,
                           public IWizardExecutionServices,
                           public ILocalizableDescription {
 public:
  // headerMode 0 shows the product's header bitmap; another value lets the sheet paint the
  // header image it is given. `aero` asks for the Aero style, which the view options may deny.
  // The sheet's parent is the window the user works in, else the console's main window.
  WizardFormTemplate(int headerMode, bool aero);
  ~WizardFormTemplate() override;

  // --- IWizardExecutionController
  bool ValidateActivePage() override;
  int MoveToNextPage() override;
  int MoveToPreviousPage() override;
  void PrepareActivePage() override;
  void UpdateButtons() override;
  void OnExecutionStep() override {}
  void DisableNextButton() override;
  void EnableNextButton() override;
  void SetCurrentPage(IWizardPage* page) override;
  void OnPageInitialized(IWizardPage* page) override;
  bool IsInitialized() const override { return initialized_; }
  void SetInitialized(bool initialized) override { initialized_ = initialized; }
  void SetSize(int width, int height) override;
  bool IsAeroWizard() const override { return ui::PropertySheet::IsAeroWizard(); }
  // Lets the previous plug-in release the pages it built, then keeps `plugin`.
  void SetPlugin(IPlugin* plugin) override;
  ZIZType* GetGenericParameter(const std::string& name) const override;
  bool HasGenericParameter(const std::string& name) const override {
    return context_.HasGenericParameter(name);
  }
  void RegisterPageParameters(IWizardPage* page) override { RegisterParametersOf(page); }
  void UnregisterPageParameters(IWizardPage* page) override { UnregisterParametersOf(page); }
  IWizardPage* GetPage(int index) const override;
  ui::Window* GetSheet() override { return this; }
  WizardExecutionContext* GetExecutionContext() override { return &context_; }
  void SetTitle(const std::string& title) override;
  std::string GetGenericParametersXml() const override;
  int GetPageCount() const override { return ui::PropertySheet::GetPageCount(); }
  int GetPreviousPageIndex() const override { return previousIndex_; }
  int GetActiveIndex() const override;
  void RemovePageAt(int index) override;
  IWizardExecutionServices* GetServices() override { return this; }
  void SuspendActivation() override { activationSuspended_ = true; }
  void ResumeActivation() override { activationSuspended_ = false; }
  bool IsActivationEnabled() const override { return !activationSuspended_; }
  void SetNextButtonCaption(const std::string& text) override;
  void SetFinishButtonCaption(const std::string& text) override;
  bool QueryCancel() override;
  bool IsCancelRequested() const override { return cancelRequested_; }
  void SetBusy(bool busy) override { busy_ = busy; }
  bool IsBusy() const override { return busy_; }
  void Close() override;

  // --- IWizardExecutionServices
  IWizardPage* FindPage(const std::string& name) override;
  void ShowWaitPanel(const std::string& first, const std::string& second) override;
  void HideWaitPanel() override;

  // Sets the Back, Cancel and Help captions, and Next and Finish when no page is active.
  void Localize(const ILanguageDataProvider* provider) override;

  // --- what coded wizards add and override
  virtual void RemovePage(IWizardPage* page);
  virtual void AddPage(IWizardPage* page);
  virtual int GetLastPageIndex() const { return GetPageCount() - 1; }
  virtual void RegisterParametersOf(IWizardPage* page);
  virtual void UnregisterParametersOf(IWizardPage* page);
  virtual bool IsFinalPage(int) const { return false; }
  // Adds the pages the context's plug-in builds for the context's run-wizard name, but those
  // named in `hiddenPages`, each attached to the sheet with `title` as its title; the sheet
  // takes the title too. False when there is no plug-in or it builds no wizard pages.
  bool AddPluginWizardPages(const std::string& title, const std::vector<std::string>* hiddenPages);
  // The dialog template of the active page; -1 without one.
  int GetActiveTemplateId() const;
  virtual int ResolveNextStep(int) { return 0; }

  // The header picture (a product's wizard header image) stretched over the header band, down
  // to the first of the sheet's own static texts whose top lies within 200 pixels of the
  // client top (the second when the first lies lower), else as high as the picture.
  bool SetHeaderImage(std::span<const uint8_t> image);
  bool SetHeaderImage(const ui::Image& image);
  // The height the header picture is stretched to by that rule; 0 without a picture.
  int HeaderBandHeight() const;
  // The product's wizard icon in the sheet's caption.
  bool SetHeaderIcon(const ui::Image& icon) { return ui::PropertySheet::SetHeaderIcon(icon); }
  // The font of the large titles of the exterior pages: "MS Sans Serif", 18 pixels, semibold.
  static ui::Window::TextFont GetTitleFont() { return {"MS Sans Serif", 18, 600}; }
  int GetHeaderMode() const { return headerMode_; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnHelpCommand() override;
  // Sheets whose final page keeps Back and Next usable (the device-command sheet).
  void SetKeepNavigationOnFinal(bool keep) { keepNavigationOnFinal_ = keep; }
  // Runs while the active page is left, after its controls' values were stored and before its
  // validators (which may create on the server what the page describes); false keeps the
  // page. Nothing in this sheet.
  virtual bool BeforePageValidators(int /*index*/) { return true; }

 private:
  WizardPageTemplate* PageAt(int index) const;
  void FollowCurrentPage();
  void JoinWindowManager();
  void ReleasePluginPages();
  void FitHeaderPicture();

  std::unique_ptr<WaitDialogThread> waitPanel_;
  int currentIndex_ = -1;
  bool initialized_ = false;
  int previousIndex_ = -1;
  WizardExecutionContext context_;
  int headerMode_;
  bool activationSuspended_ = false;
  bool keepNavigationOnFinal_ = false;
  bool busy_ = false;
  bool cancelRequested_ = false;
  bool registered_ = false;
};

// The help topic of a page's help id (empty: the getting-started page) in the help file of the
// selected server's product, else of the backup plug-in.
std::string WizardHelpTopic(const std::string& helpId, const std::string& productHelpFile);
