#pragma once

// Scripted answers to the layer's modal runs, for tests: which button a dialog, task dialog or
// message box gets, which radio button and verification state, which file a file dialog
// returns; and the record of what each run showed.

#include <gtest/gtest.h>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/window/geometry.h"
#include "platform/ui/window/modal_observer.h"

namespace ui {
class Dialog;
class FileDialog;
class PopupMenu;
}  // namespace ui

namespace ui::testing {

// How to answer one task dialog (or message box): `before` runs first (to read the dialog,
// take a screenshot, tick the check box by hand), then the radio button and the verification
// state are set as a user would set them, then `button` is pressed.
struct TaskDialogAnswer {
  int button = 0;
  int radio = 0;                      // 0: leave the selection alone
  std::optional<bool> verification;   // nullopt: leave the check box alone
  std::function<void(TaskDialog&)> before;
};

// The answer that only presses `button`.
inline TaskDialogAnswer PressButton(int button) {
  TaskDialogAnswer answer;
  answer.button = button;
  return answer;
}

// Whether the run a scripted answer is for must come. By default it must: an answer left unused
// when the script goes fails the test, since the dialog it was written for never showed. An
// answer for a run that comes only sometimes (a question asked only when the machine is slow,
// a warning about a state the test does not set up) says so with kMayNotCome.
enum class RunComes { kSurely, kMayNotCome };
inline constexpr RunComes kMayNotCome = RunComes::kMayNotCome;

// What ends the running test once a modal answer has failed fatally (see ModalScript): gtest
// reports it as an exception thrown in the test.
class AnswerFailed : public std::exception {
 public:
  const char* what() const noexcept override;
};

// Installs itself as the modal observer for its lifetime (UI thread). Each modal run takes the
// next answer of its kind, in order; a run without an answer is cancelled (so a test never
// hangs) and counted in unanswered(). An answer no run took by the script's end fails the test
// (unless it was scripted kMayNotCome, or the test has already failed fatally), naming where
// it was scripted. Not copyable.
//
// An answer that fails fatally (an ASSERT inside it) ends the test at once: its run is
// cancelled, every later run is cancelled unanswered, and the first run to end (or PumpUntil
// to be called) outside the toolkit's delivery of an event throws AnswerFailed, which unwinds
// the test's own code to gtest. Where the failed run was opened from within such a delivery
// (a click, queued work), the test goes on from there until it next opens, ends or pumps a run
// of its own.
class ModalScript : public ModalObserver {
 public:
  // A failure of the script itself (an answer the run cannot take) fails the running test.
  ModalScript() : ModalScript([](const std::string& what) { ADD_FAILURE() << what; }) {}
  // `report_wrong_answer` is told of an answer the run cannot take; the run is then cancelled.
  explicit ModalScript(void (*report_wrong_answer)(const std::string& what));
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;
  ~ModalScript() override;

  // `answer` runs inside the dialog's modal loop; it should end the run (press a button,
  // EndDialog) or leave it to the code under test.
  void AnswerDialog(std::function<void(Dialog&)> answer, RunComes comes = RunComes::kSurely,
                    std::source_location where = std::source_location::current());
  void AnswerTaskDialog(TaskDialogAnswer answer, RunComes comes = RunComes::kSurely,
                        std::source_location where = std::source_location::current());
  // Empty `paths` cancels the file dialog.
  void AnswerFileDialog(std::vector<std::string> paths, RunComes comes = RunComes::kSurely,
                        std::source_location where = std::source_location::current());
  // Chooses this command of the next pop-up menu (0 dismisses it).
  void AnswerMenu(int command_id, RunComes comes = RunComes::kSurely,
                  std::source_location where = std::source_location::current());
  // Runs `watch` inside the next dialog that ends by itself (Dialog::EndsByItself), which
  // the script otherwise lets run unanswered: such a run takes no dialog answer and is never
  // cancelled, so whether one comes (a wait that shows only when its work is slow) changes
  // nothing else of the script.
  void WatchWait(std::function<void(Dialog&)> watch);

  // What the runs showed, in the order they ran.
  const std::vector<int>& dialogs_shown() const { return dialogs_shown_; }  // template ids
  // The dialogs that ended by themselves, by template id, in order.
  const std::vector<int>& waits_shown() const { return waits_shown_; }
  const std::vector<TaskDialogContents>& task_dialogs_shown() const { return task_dialogs_shown_; }
  const std::vector<std::string>& file_dialogs_shown() const { return file_dialogs_shown_; }  // titles
  // The captions of each shown menu's items (top level), in order.
  const std::vector<std::vector<std::string>>& menus_shown() const { return menus_shown_; }
  // Where each shown menu was asked to open, in screen pixels.
  const std::vector<Point>& menu_positions() const { return menu_positions_; }
  int unanswered() const { return unanswered_; }

  void OnModalShown(const ModalRun& run) override;
  void OnModalEnded(const ModalRun& run) override;

  // Whether an answer of this script failed fatally; the test is then over.
  bool answer_failed() const { return answer_failed_; }
  // After such a failure: throws AnswerFailed, once, unless the toolkit is delivering an event
  // (only where the test's own code is up the stack).
  void EndTestIfAnswerFailed();
  // The script installed now, or null.
  static ModalScript* Installed();

 private:
  // One answer as scripted: whether its run must come, and where the test scripted it.
  template <typename Answer>
  struct Scripted {
    Answer answer;
    RunComes comes;
    std::source_location where;
  };
  template <typename Answer>
  using Answers = std::deque<Scripted<Answer>>;

  // Runs an answer's own code; after a fatal failure inside it the test is over and `run`
  // is cancelled.
  void RunAnswer(const ModalRun& run, const std::function<void()>& answer);
  // Fails the test for each answer left that was sure to be taken.
  template <typename Answer>
  void ReportUnused(const Answers<Answer>& answers, const char* kind) const;

  void (*report_wrong_answer_)(const std::string& what);
  ModalScript* previous_script_;
  ModalObserver* previous_;
  Answers<std::function<void(Dialog&)>> dialog_answers_;
  Answers<TaskDialogAnswer> task_answers_;
  Answers<std::vector<std::string>> file_answers_;
  Answers<int> menu_answers_;
  std::deque<std::function<void(Dialog&)>> wait_watches_;
  std::vector<int> waits_shown_;
  std::vector<std::vector<std::string>> menus_shown_;
  std::vector<Point> menu_positions_;
  std::vector<int> dialogs_shown_;
  std::vector<TaskDialogContents> task_dialogs_shown_;
  std::vector<std::string> file_dialogs_shown_;
  int unanswered_ = 0;
  bool answer_failed_ = false;
  bool test_ended_ = false;  // AnswerFailed was thrown
};

}  // namespace ui::testing
