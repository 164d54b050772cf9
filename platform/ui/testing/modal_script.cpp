#include "platform/ui/testing/modal_script.h"

#include <algorithm>

#include "platform/ui/desktop/file_dialog.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/window/messages.h"

namespace ui::testing {

ModalScript::ModalScript(void (*report_wrong_answer)(const std::string& what))
    : report_wrong_answer_(report_wrong_answer), previous_(SetModalObserver(this)) {}

ModalScript::~ModalScript() { SetModalObserver(previous_); }

void ModalScript::AnswerDialog(std::function<void(Dialog&)> answer) { dialog_answers_.push_back(std::move(answer)); }
void ModalScript::AnswerTaskDialog(TaskDialogAnswer answer) { task_answers_.push_back(std::move(answer)); }
void ModalScript::AnswerFileDialog(std::vector<std::string> paths) { file_answers_.push_back(std::move(paths)); }
void ModalScript::AnswerMenu(int command_id) { menu_answers_.push_back(command_id); }

void ModalScript::OnModalShown(const ModalRun& run) {
  if (run.dialog != nullptr) {
    dialogs_shown_.push_back(run.dialog->template_id());
    if (dialog_answers_.empty()) {
      ++unanswered_;
      run.dialog->EndDialog(id::kCancel);
      return;
    }
    auto answer = std::move(dialog_answers_.front());
    dialog_answers_.pop_front();
    answer(*run.dialog);
    return;
  }
  if (run.task_dialog != nullptr) {
    TaskDialog& dialog = *run.task_dialog;
    task_dialogs_shown_.push_back(dialog.Contents());
    if (task_answers_.empty()) {
      ++unanswered_;
      dialog.Close(id::kCancel);
      return;
    }
    TaskDialogAnswer answer = std::move(task_answers_.front());
    task_answers_.pop_front();
    if (answer.before) answer.before(dialog);
    if (!dialog.IsShown()) return;
    if (answer.radio != 0) dialog.ClickRadioButton(answer.radio);
    if (answer.verification) dialog.ClickVerification(*answer.verification);
    if (answer.button != 0) {
      // A press of a button the dialog lacks (or keeps disabled) would leave it open for ever.
      const std::vector<TaskDialogButton> buttons = dialog.Contents().buttons;
      const bool pressable = std::any_of(buttons.begin(), buttons.end(), [&](const TaskDialogButton& button) {
        return button.id == answer.button && button.enabled;
      });
      if (!pressable) {
        std::string shown;
        for (const TaskDialogButton& button : buttons) {
          shown.append(shown.empty() ? "" : ", ").append(std::to_string(button.id)).append(button.enabled ? "" : " (disabled)");
        }
        report_wrong_answer_(std::string("The scripted answer presses button ")
                                 .append(std::to_string(answer.button))
                                 .append(" of the task dialog \"")
                                 .append(dialog.Contents().content)
                                 .append("\", which has no such enabled button (it has: ")
                                 .append(shown)
                                 .append("); the dialog was cancelled."));
        dialog.Close(id::kCancel);
        return;
      }
      dialog.ClickButton(answer.button);
    }
    return;
  }
  if (run.popup_menu != nullptr) {
    const Menu& menu = run.popup_menu->menu();
    std::vector<std::string> captions;
    for (int i = 0; i < menu.GetItemCount(); ++i) captions.push_back(menu.GetCaption(i));
    menus_shown_.push_back(std::move(captions));
    if (menu_answers_.empty()) {
      ++unanswered_;
      run.popup_menu->Dismiss();
      return;
    }
    const int command = menu_answers_.front();
    menu_answers_.pop_front();
    if (command == 0 || !run.popup_menu->Choose(command)) run.popup_menu->Dismiss();
    return;
  }
  if (run.file_dialog != nullptr) {
    file_dialogs_shown_.push_back(run.file_dialog->title());
    if (file_answers_.empty()) {
      ++unanswered_;
      run.file_dialog->Cancel();
      return;
    }
    std::vector<std::string> paths = std::move(file_answers_.front());
    file_answers_.pop_front();
    if (paths.empty()) {
      run.file_dialog->Cancel();
    } else {
      run.file_dialog->Choose(paths);
    }
  }
}

}  // namespace ui::testing
