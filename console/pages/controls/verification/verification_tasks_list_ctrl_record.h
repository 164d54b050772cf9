#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_record.h"

class WizardCommandDescriptor;
class WizardPageValidator;

// One task of a wizard's verification step: a check (a validator) or a command, shown as one
// row with the icon of its state and the running task in bold. The states are
// kWaiting -> kRunning -> kSucceeded or kFailed. The task runner changes the state on its own
// thread; what the row shows follows only when the list handles its redraw message on the UI
// thread (ShowState), so the runner never touches what is being painted.
class VerificationTasksListCtrlRecord : public ui::ReportRecord {
 public:
  static constexpr int kWaiting = 0;
  static constexpr int kRunning = 1;
  static constexpr int kSucceeded = 2;
  static constexpr int kFailed = 3;
  // The icon of each state, in state order (the list's image manager holds them).
  static constexpr uint32_t kStateIcons[] = {33881, 33883, 33879, 33880};

  // An empty row without a task.
  VerificationTasksListCtrlRecord();
  // A row for a check, captioned with its description.
  VerificationTasksListCtrlRecord(const SharedPtr<WizardPageValidator>& task, int state);
  // A row for a command, captioned with its description.
  VerificationTasksListCtrlRecord(const SharedPtr<WizardCommandDescriptor>& task, int state);
  ~VerificationTasksListCtrlRecord() override;

  // Any thread. A state outside kWaiting..kFailed is stored but keeps the icon shown before.
  void SetState(int state);
  int GetState() const { return state_.load(); }
  const std::string& GetText() const { return text_; }
  SharedPtr<WizardPageValidator> GetValidatorTask() const { return validatorTask_; }
  SharedPtr<WizardCommandDescriptor> GetCommandTask() const { return commandTask_; }

  // UI thread: the row's caption becomes markup in the console's font (the text escaped, as it
  // comes from a plug-in's wizard description).
  void ApplyMarkupText();
  // UI thread: the icon and boldness of the row follow the state last set.
  void ShowState();

 private:
  void BuildMarkup();

  std::string text_;
  SharedPtr<WizardPageValidator> validatorTask_;
  SharedPtr<WizardCommandDescriptor> commandTask_;
  std::atomic<int> state_{kWaiting};
  // The last state that has an icon.
  std::atomic<int> iconState_{kWaiting};
  bool markupApplied_ = false;
};
