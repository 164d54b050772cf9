/*
 * Answers modal runs on behalf of a test so that they do not wait for a user. A script installs
 * itself as the modal observer, and the test queues answers by kind of run. OnModalShown records
 * what came up, then applies the oldest answer of that kind, or cancels the run and counts it as
 * unanswered when none is left. A fatal test failure inside an answer cancels that run and those
 * after it, and later ends the test by an exception. Destruction reports answers that were never
 * used.
 */
#include "platform/ui/testing/modal_script.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/file_dialog.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/window/messages.h"

namespace ui::testing {

namespace {

ModalScript* g_script = nullptr;  // the installed script, UI thread

// Ends a run that is still open as Cancel.
void Cancel(const ModalRun& run) {
  // A result of 0 marks a dialog that nobody has ended yet; one that already has a result keeps
  // it.
  if (run.dialog != nullptr && run.dialog->result() == 0) run.dialog->EndDialog(id::kCancel);
  if (run.task_dialog != nullptr && run.task_dialog->IsShown()) run.task_dialog->Close(id::kCancel);
  if (run.file_dialog != nullptr) run.file_dialog->Cancel();
  if (run.popup_menu != nullptr) run.popup_menu->Dismiss();
}

}  // namespace

const char* AnswerFailed::what() const noexcept {
  return "the test ends here: an answer to a modal run failed fatally (its failure above)";
}

// Remembers both the earlier script and the earlier observer, so scripts nest: the newest answers,
// and its destructor puts the former back. They therefore have to be destroyed in reverse order of
// creation.
ModalScript::ModalScript(void (*report_wrong_answer)(const std::string& what))
    : report_wrong_answer_(report_wrong_answer),
      previous_script_(std::exchange(g_script, this)),
      previous_(SetModalObserver(this)) {}

ModalScript::~ModalScript() {
  SetModalObserver(previous_);
  g_script = previous_script_;
  // A test that has failed fatally, or is unwinding, stopped before its runs: its answers left
  // say nothing more.
  if (answer_failed_ || std::uncaught_exceptions() > 0 || ::testing::Test::HasFatalFailure()) {
    return;
  }
  ReportUnused(dialog_answers_, "dialog");
  ReportUnused(task_answers_, "task dialog (or message box)");
  ReportUnused(file_answers_, "file dialog");
  ReportUnused(menu_answers_, "pop-up menu");
}

template <typename Answer>
void ModalScript::ReportUnused(const Answers<Answer>& answers, const char* kind) const {
  for (const Scripted<Answer>& scripted : answers) {
    if (scripted.comes == RunComes::kMayNotCome) continue;
    report_wrong_answer_(std::string("The answer to a ")
                             .append(kind)
                             .append(" scripted at ")
                             .append(scripted.where.file_name())
                             .append(":")
                             .append(std::to_string(scripted.where.line()))
                             .append(" was never used: no such run came for it (script it ")
                             .append("kMayNotCome if the run may rightly not come)."));
  }
}

// A fatal assertion only returns from the answer's own function, so the failure is detected by
// comparing the test's state before and after. One that existed earlier is not blamed on this
// answer.
void ModalScript::RunAnswer(const ModalRun& run, const std::function<void()>& answer) {
  const bool failed_before = ::testing::Test::HasFatalFailure();
  answer();
  if (failed_before || !::testing::Test::HasFatalFailure()) return;
  answer_failed_ = true;
  Cancel(run);
}

ModalScript* ModalScript::Installed() { return g_script; }

// Throws at most once, and not while an event is being delivered; in that case the flag stays set
// and a later call can throw.
void ModalScript::EndTestIfAnswerFailed() {
  // An exception must not pass through the toolkit's code: it waits for the test's own.
  if (!answer_failed_ || test_ended_ || IsDeliveringEvent()) return;
  test_ended_ = true;
  throw AnswerFailed();
}

void ModalScript::OnModalEnded(const ModalRun&) { EndTestIfAnswerFailed(); }

void ModalScript::AnswerDialog(std::function<void(Dialog&)> answer, RunComes comes,
                               std::source_location where) {
  dialog_answers_.push_back({std::move(answer), comes, where});
}

void ModalScript::AnswerTaskDialog(TaskDialogAnswer answer, RunComes comes,
                                   std::source_location where) {
  task_answers_.push_back({std::move(answer), comes, where});
}

void ModalScript::AnswerFileDialog(std::vector<std::string> paths, RunComes comes,
                                   std::source_location where) {
  file_answers_.push_back({std::move(paths), comes, where});
}

void ModalScript::AnswerMenu(int command_id, RunComes comes, std::source_location where) {
  menu_answers_.push_back({command_id, comes, where});
}

void ModalScript::WatchWait(std::function<void(Dialog&)> watch) { wait_watches_.push_back(std::move(watch)); }

void ModalScript::OnModalShown(const ModalRun& run) {
  if (answer_failed_) {  // the test is over: nothing more is answered
    Cancel(run);
    return;
  }
  // Tested ahead of ordinary dialogs, because a dialog that ends by itself needs no answer: it
  // must not use up a queued one, nor be cancelled or counted when no watch is left.
  if (run.dialog != nullptr && run.dialog->EndsByItself()) {
    waits_shown_.push_back(run.dialog->template_id());
    if (wait_watches_.empty()) return;
    auto watch = std::move(wait_watches_.front());
    wait_watches_.pop_front();
    RunAnswer(run, [&] { watch(*run.dialog); });
    return;
  }
  if (run.dialog != nullptr) {
    dialogs_shown_.push_back(run.dialog->template_id());
    if (dialog_answers_.empty()) {
      ++unanswered_;
      run.dialog->EndDialog(id::kCancel);
      return;
    }
    // The answer is taken out of the queue before it runs. It may open another modal run, which
    // re-enters this function and must find the next answer at the front.
    auto answer = std::move(dialog_answers_.front().answer);
    dialog_answers_.pop_front();
    RunAnswer(run, [&] { answer(*run.dialog); });
    return;
  }
  if (run.task_dialog != nullptr) {
    TaskDialog& dialog = *run.task_dialog;
    // Copied before anything is clicked, so tests see the dialog as it first appeared.
    task_dialogs_shown_.push_back(dialog.Contents());
    if (task_answers_.empty()) {
      ++unanswered_;
      dialog.Close(id::kCancel);
      return;
    }
    TaskDialogAnswer answer = std::move(task_answers_.front().answer);
    task_answers_.pop_front();
    if (answer.before) RunAnswer(run, [&] { answer.before(dialog); });
    // `before` may have closed the dialog itself or failed fatally; either way the remaining
    // clicks are dropped.
    if (!dialog.IsShown() || answer_failed_) return;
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
          // Builds a list such as "6 (disabled), 7"; the separator is left out while the string is
          // still empty.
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
    menu_positions_.push_back(run.popup_menu->position());
    if (menu_answers_.empty()) {
      ++unanswered_;
      run.popup_menu->Dismiss();
      return;
    }
    const int command = menu_answers_.front().answer;
    menu_answers_.pop_front();
    // Command 0 dismisses the menu on purpose. A command that Choose refuses dismisses it as well,
    // so the menu does not stay open.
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
    std::vector<std::string> paths = std::move(file_answers_.front().answer);
    file_answers_.pop_front();
    // An empty list of paths is the way to script a user who cancels the file dialog.
    if (paths.empty()) {
      run.file_dialog->Cancel();
    } else {
      run.file_dialog->Choose(paths);
    }
  }
}

}  // namespace ui::testing
