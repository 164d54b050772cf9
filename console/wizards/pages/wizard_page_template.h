#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "console/wizards/context/wizard_page.h"
#include "console/wizards/pages/wizard_step_result.h"
#include "foundation/memory/shared_ptr.h"
#include "console/wizards/coded/bases/clv_property_page.h"

class IWizardExecutionController;
class WizardPageControl;

// The base of every wizard page, described or coded: it turns the sheet's wizard notifications
// (activation, Next, Back, Finish, Cancel) into calls of its wizard's controller, owns the
// page's controls and routes their windows' notifications to them, and gives the page steps
// (store, validate, run operations, choose the next step) that do nothing and succeed, for
// derived pages to replace. Owned by whoever builds it (a coded wizard, or a plug-in's page
// list) and attached to its wizard before the sheet can activate it. User-interface thread.
class WizardPageTemplate : public CLVPropertyPage, public IWizardPage, public ILocalizableDescription {
 public:
  using Controls = std::vector<SharedPtr<WizardPageControl>>;
  // Events the page produces from its windows' notifications.
  enum Event : int {
    kValueChanged = 1,
    kValueChanging = 2,
    kStateChanged = 3,
    kButtonClicked = 4,
    kWindowCommand = 6,
    kHeaderColumnClick = 9,
    kDropDown = 10,
  };
  // Page flags every constructor adds: title, help, header title and subtitle.
  static constexpr uint32_t kPageFlags = 0x3028;
  // The size an Aero wizard keeps.
  static constexpr int kAeroWidth = 575;
  static constexpr int kAeroHeight = 458;
  // The message with which a window names itself for event 6.
  static constexpr uint32_t kWindowCommandMessage = 0x8008;

  WizardPageTemplate(int templateId, IWizardExecutionController* controller,
                     const std::string& title, const std::string& headerTitle,
                     const std::string& headerSubtitle, const std::string& pageName);
  WizardPageTemplate(int templateId, IWizardExecutionController* controller);
  explicit WizardPageTemplate(int templateId);
  ~WizardPageTemplate() override;

  // --- the page steps
  virtual void StoreControlValues() {}
  virtual void ShowControlValues() {}
  virtual WizardStepResult ValidateControls() { return WizardStepResult::Success(); }
  virtual WizardStepResult RunPageValidators() { return WizardStepResult::Success(); }
  virtual WizardStepResult RunNextStepOperations() { return WizardStepResult::Success(); }
  // The window id for a control window under `baseId`; 0 here (coded pages number their own).
  virtual int AllocateControlId(uint16_t baseId, ui::Window* window);
  virtual int AllocateCaptionId(int controlId, ui::Window* window);
  // What AllocateControlIdWithin gives when a kind's range is full.
  static constexpr int kNoIdLeft = -1;
  // As AllocateControlId, but kNoIdLeft, and no id used, when the id would pass `lastId`: the
  // page routes the notifications of a kind's windows only within its range.
  virtual int AllocateControlIdWithin(uint16_t baseId, int lastId, ui::Window* window);
  virtual void AttachToWizard(IWizardExecutionController* controller, const std::string& title);
  virtual void AttachToWizard(IWizardExecutionController* controller, const std::string& title,
                              const std::string& headerTitle, const std::string& headerSubtitle);
  virtual int IsBackEnabled() const { return backEnabled_; }
  virtual int IsNextEnabled() const { return nextEnabled_; }
  virtual int IsCancelEnabled() const { return cancelEnabled_; }
  // For every control: EvaluateValue, LoadFromContext, ShowValue.
  virtual void RefreshControls();
  virtual void RefreshControlsOnReturn() {}
  virtual WizardStepResult GetNextStep() { return WizardStepResult::Success(); }
  virtual SharedPtr<Controls> GetControls() { return controls_; }
  // The first control whose control window has that id.
  virtual SharedPtr<WizardPageControl> FindControlById(int windowId);

  // --- IWizardPage
  IWizardPageGenericExtension* GetGenericExtension() override { return nullptr; }
  ILocalizableDescription* GetLocalizable() override { return this; }
  WizardPageTemplate* GetPropertyPage() override { return this; }
  void SetHelpTopic(const std::string& topic) override { helpTopic_ = topic; }
  SharedPtr<WizardPageControl> FindControl(const std::string& name) override;
  std::string GetPageName() const override { return pageName_; }

  IWizardExecutionController* GetExecutionController() const { return controller_; }
  ui::Window* GetSheetWindow() const;
  int GetActivePageIndex() const;
  int GetTemplateId() const { return templateId_; }
  std::string GetTitle() const { return title(); }
  std::string GetHelpTopic() const { return helpTopic_; }
  std::string GetNextCaption() const { return nextCaption_; }
  std::string GetFinishCaption() const { return finishCaption_; }
  void SetPageName(const std::string& name) { pageName_ = name; }
  // Routes a window's notification to the control that owns the window, else to the first
  // control that accepts it; 0 when none does.
  int DispatchControlEvent(int windowId, int code);

  // --- the sheet's calls
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;
  bool OnQueryCancel() override;
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;
  void SetButtonSwitches(int back, int next, int cancel) {
    backEnabled_ = back;
    nextEnabled_ = next;
    cancelEnabled_ = cancel;
  }
  void SetController(IWizardExecutionController* controller) { controller_ = controller; }
  void SetNextCaption(const std::string& text) { nextCaption_ = text; }
  void SetFinishCaption(const std::string& text) { finishCaption_ = text; }
  std::map<uint16_t, std::vector<ui::Window*>>& WindowsByBaseId() { return windowsByBaseId_; }

 private:
  intptr_t OnListNotify(ui::NotifyHeader& header);
  void Refresh(bool returning);

  int templateId_;
  IWizardExecutionController* controller_ = nullptr;
  SharedPtr<Controls> controls_;
  std::map<uint16_t, std::vector<ui::Window*>> windowsByBaseId_;
  int backEnabled_ = 1;
  int nextEnabled_ = 1;
  int cancelEnabled_ = 1;
  std::string helpTopic_;
  std::string pageName_;
  std::string nextCaption_;
  std::string finishCaption_;
};
