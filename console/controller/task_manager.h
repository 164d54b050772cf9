#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/delegates/delegate_base.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

// The modal dialog that shows a running session: a bar (mode 0) or an animation (mode 1) under
// a line of text. The session's worker drives it only by posting the three messages below. The
// dialog resumes the current session's worker while it opens (TaskManagerSession::ResumeWorker).
class TaskProgressDialog {
 public:
  static constexpr uint32_t kProgressMessage = ui::msg::kApp + 11;     // wParam: percent, signed
  static constexpr uint32_t kFinishedMessage = ui::msg::kApp + 12;     // closes the dialog
  static constexpr uint32_t kTextChangedMessage = ui::msg::kApp + 14;  // shows SetText's text

  virtual ~TaskProgressDialog() = default;
  virtual int DoModal() = 0;
  // Any thread: the text the dialog shows upon the next kTextChangedMessage.
  virtual void SetText(const std::string& text) = 0;
  // Any thread: the dialog's window while it is open, else 0.
  virtual ui::WindowHandle GetWindowHandle() const = 0;
};

// Makes the progress dialogs of sessions; the console shell installs its own at start-up.
// Without one, sessions run as if SetShowProgress(false) had been called.
using TaskProgressDialogFactory =
    std::function<std::unique_ptr<TaskProgressDialog>(int mode, ui::Window* parent)>;
void SetTaskProgressDialogFactory(TaskProgressDialogFactory factory);

// A batch of task delegates run one after another on a worker thread. Filled and read on the
// UI thread; ReportProgress and ResumeWorker from any thread while the session runs.
class TaskManagerSession {
 public:
  using Task = SharedPtr<Delegates::DelegateBase>;
  using Tasks = std::vector<Task>;

  // Outcome codes of a run.
  static constexpr int32_t kSucceeded = 0;
  static constexpr int32_t kNoTaskList = 2;
  static constexpr int32_t kTaskFailed = 14109;

  TaskManagerSession();
  virtual ~TaskManagerSession();
  TaskManagerSession(const TaskManagerSession&) = delete;
  TaskManagerSession& operator=(const TaskManagerSession&) = delete;

  // Appends `task` to the batch and returns it.
  Task AddTask(const Task& task);
  // Whether the next run shows the progress dialog; back to true after every run that started.
  bool SetShowProgress(bool show);
  // The outcome code of a run whose task raised an exception (kTaskFailed unless set): any code
  // other than kSucceeded and kTaskFailed also shows the error notice when a dialog was shown.
  void SetRaisedCode(int32_t code) { raisedCode_ = code; }
  // The error text of the last failed task.
  std::string GetErrorText() const;
  // The outcome code of the last run.
  int32_t GetResultCode() const;
  // What the last Run answered: false when it did not start or its outcome was neither
  // kSucceeded nor kTaskFailed.
  bool GetRunResult() const { return runResult_; }
  // The current task's own progress, 0 to 100.
  void ReportProgress(int percent);
  // Lets the worker begin (the progress dialog calls it while it opens).
  void ResumeWorker() { resume_.Set(); }
  // True once a stop was asked for (Cancel); polling tasks end their wait then.
  bool IsCancelled() const { return cancel_.IsSet(); }
  // Asks the running tasks to end early; they are waited for, never stopped by force.
  void Cancel() { cancel_.Set(); }
  os::Event& CancelEvent() { return cancel_; }

  // The task manager's part: runs the batch, on the caller's thread, behind the dialog.
  bool Run(bool showPercent, ui::Window* parent);

 private:
  uint32_t RunTasks();
  void SetStatusText(std::string text);
  void SetError(const std::string& text, int32_t code);
  void Finish(int32_t code);
  void PostToDialog(uint32_t message, uintptr_t wparam = 0);

  std::unique_ptr<TaskProgressDialog> progressDialog_;
  os::Thread worker_;
  bool workerExists_ = false;
  os::Event resume_{os::EventReset::kManual, false};
  os::Event cancel_{os::EventReset::kManual, false};
  SharedPtr<Tasks> tasks_;
  std::atomic<int32_t> taskShare_{100};
  std::atomic<int32_t> currentTask_{0};
  bool showProgress_ = true;
  mutable std::mutex outcomeLock_;
  std::string errorText_;
  int32_t resultCode_ = 0;
  int32_t raisedCode_ = kTaskFailed;
  bool runResult_ = false;
};

// Runs one session at a time and blocks its caller until the session is over. The manager's
// lock is held for the whole run; a second RunSession on the same thread (from a message of the
// dialog's loop) finds the manager busy, one from another thread waits.
class TaskManager {
 public:
  TaskManager() = default;
  virtual ~TaskManager() = default;
  TaskManager(const TaskManager&) = delete;
  TaskManager& operator=(const TaskManager&) = delete;

  SharedPtr<TaskManagerSession> CreateSession() const;
  // False when another run is in progress; true when this session was run, whatever its outcome.
  bool RunSession(const SharedPtr<TaskManagerSession>& session, bool showPercent,
                  ui::Window* parent = nullptr);
  // The session being run, empty outside a run. Any thread.
  SharedPtr<TaskManagerSession> GetCurrentSession() const;
  // Any thread.
  bool IsBusy() const { return busy_.load(); }

 private:
  std::recursive_mutex runLock_;
  mutable std::mutex currentLock_;
  SharedPtr<TaskManagerSession> current_;
  std::atomic<bool> busy_{false};
};

// The console's task manager, created on first use; DestroyTaskManager deletes it at exit.
TaskManager& GetTaskManager();
void DestroyTaskManager();
