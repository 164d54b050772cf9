#pragma once

#include <string>
#include <vector>

#include "console/wizards/commands/wizard_command_condition.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_text.h"

class VerificationTasksListCtrl;
class VerificationTasksListCtrlRecord;
namespace ui {
class ProgressBar;
}

// The control of "tasksList": a page's verification tasks, the validators and the console
// commands its description lists ("validators", "commands"), one row each with the icon of its
// state, and a progress bar below. When the wizard leaves the page the tasks run one after
// another on the worker of a modal wait dialog; the first failure stops the run, marks its row
// failed, disables Next and keeps the wizard on the page with the failure's text. A command that
// succeeds writes its result values into the wizard's parameters; one the plug-in does not know
// is passed over. Every change of a window and every question a command asks happen on the
// user-interface thread, which owns the control; the worker reads and writes the wizard's
// parameters while that thread sits in the wait dialog.
class WizardControlVerificationTaskList : public WizardPageControl {
 public:
  static constexpr uint16_t kListBaseId = 3192;
  static constexpr int kLastListId = 3201;
  static constexpr uint16_t kProgressBaseId = 4080;
  static constexpr int kLastProgressId = 4089;
  static constexpr int kProgressHeight = 14;

  // A validator condition and whether it tests a wizard field: an `if` of another "objectType"
  // never lists its validators (the reader takes every `if` as a field's).
  struct ValidatorTasks {
    SharedPtr<WizardValidatorCondition> condition;
    bool testsField = true;
  };
  using ValidatorConditions = std::vector<ValidatorTasks>;
  using CommandConditions = std::vector<SharedPtr<WizardCommandCondition>>;

  WizardControlVerificationTaskList();
  ~WizardControlVerificationTaskList() override;
  WizardControlVerificationTaskList& operator=(const WizardControlVerificationTaskList&) = delete;

  // The base reading, then "validators" (every child but "do") and "commands" (an "if" of any
  // case is a guarded list, any other child one command).
  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement&) const override { return true; }
  WizardPageControl* Clone() const override { return new WizardControlVerificationTaskList(*this); }
  void Localize(const ILanguageDataProvider* provider) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  bool HandleEvent(int) override { return false; }
  // Going forward: enables Next and lists the tasks whose conditions hold now.
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void SetValue(const std::string& text) override { WizardPageControl::SetValue(text); }
  bool IsValueChanged() const override { return true; }
  // Runs the tasks; false with the failing task's text.
  bool Validate(std::string& errorText) override;
  void LoadFromContext() override {}
  ZIZType* GetValueObject() override { return &value_; }
  void StoreWindowValue() override {}
  void ShowValue() override {}

  // Lists the tasks whose conditions hold (all waiting) and sets the progress bar to 0 of them.
  void FillTasks();
  // Worker thread: runs the listed tasks in order; 0 with `errorText` at the first failure, else
  // 1 (also without the list or the bar).
  int RunTasks(std::string& errorText);

  VerificationTasksListCtrl* GetList() const { return list_; }
  ui::ProgressBar* GetProgressBar() const { return progress_; }
  const std::vector<VerificationTasksListCtrlRecord*>& GetTasks() const { return tasks_; }

 protected:
  WizardControlVerificationTaskList(const WizardControlVerificationTaskList& other);

 private:
  // The outcome of one row: true to go on.
  bool RunValidatorRow(VerificationTasksListCtrlRecord& row, std::string& errorText);
  bool RunCommandRow(VerificationTasksListCtrlRecord& row, std::string& errorText);
  // The row's new state, shown by the list on the user-interface thread.
  void ShowState(VerificationTasksListCtrlRecord& row, int state);
  // The failure's logging and text; disables Next.
  void Fail(VerificationTasksListCtrlRecord& row, const std::string& message, const std::string& details,
            std::string& errorText);
  void LogContextDump(bool asError) const;

  ZIZText value_;
  SharedPtr<ValidatorConditions> validators_;
  SharedPtr<CommandConditions> commands_;
  VerificationTasksListCtrl* list_ = nullptr;
  ui::ProgressBar* progress_ = nullptr;
  int progressId_ = 0;
  std::vector<VerificationTasksListCtrlRecord*> tasks_;
};
