/*
 * Runs batches of tasks one after another on a worker thread while the calling thread blocks,
 * usually inside a modal progress dialog. RunSession publishes the session as current and calls
 * Run, which starts a worker that waits on the resume event until the dialog opens or Run itself
 * releases it. RunTasks then invokes the tasks in order and posts progress, text and the closing
 * message to the dialog's window. The outcome returns twice: as the thread's exit code, which Run
 * judges, and as the code and text kept under outcomeLock_.
 */
#include "console/controller/task_manager.h"

#include <algorithm>
#include <exception>

#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/os/clock.h"
#include "platform/ui/app/wait_cursor.h"

namespace {

// How long a full bar stays up after a successful batch.
constexpr uint32_t kFullBarMs = 1000;

std::mutex factoryLock;
TaskProgressDialogFactory& Factory() {
  static TaskProgressDialogFactory factory;
  return factory;
}

// The factory runs with factoryLock held, so it must not install another factory: the mutex is not
// recursive.
std::unique_ptr<TaskProgressDialog> MakeProgressDialog(int mode, ui::Window* parent) {
  std::lock_guard<std::mutex> hold(factoryLock);
  return Factory() ? Factory()(mode, parent) : nullptr;
}

enum class TaskOutcome { kSucceeded, kFailed, kRaised };

// A task's outcome. An exception escaping the task is caught here, at the worker's edge, and
// counts as a failure of the task.
TaskOutcome InvokeTask(Delegates::DelegateBase& task, std::string& errorText) {
  try {
    task.Invoke();
    if (task.IsSucceeded()) return TaskOutcome::kSucceeded;
    errorText = task.GetErrorText();
    return TaskOutcome::kFailed;
  } catch (const std::exception& error) {
    GetLogManager().LogInfo("Task \"%s\" raised: %s", task.GetName().c_str(), error.what());
  } catch (...) {
    GetLogManager().LogInfo("Task \"%s\" raised an unknown exception", task.GetName().c_str());
  }
  // The user gets this general text; what the exception said goes to the log only.
  errorText = GetLocalizationManager().GetText("IDS_ERR_MSG_FUNCTION_FAILED_DURING_EXECUTION");
  return TaskOutcome::kRaised;
}

TaskManager*& Instance() {
  static TaskManager* manager = nullptr;
  return manager;
}

}  // namespace

void SetTaskProgressDialogFactory(TaskProgressDialogFactory factory) {
  std::lock_guard<std::mutex> hold(factoryLock);
  Factory() = std::move(factory);
}

TaskManagerSession::TaskManagerSession() : tasks_(new Tasks) {}

// The worker's lambda captures this, so the thread has to end before the members go.
TaskManagerSession::~TaskManagerSession() {
  if (workerExists_) worker_.Join(os::kInfinite);
}

TaskManagerSession::Task TaskManagerSession::AddTask(const Task& task) {
  tasks_->push_back(task);
  return task;
}

bool TaskManagerSession::SetShowProgress(bool show) { return showProgress_ = show; }

std::string TaskManagerSession::GetErrorText() const {
  std::lock_guard<std::mutex> hold(outcomeLock_);
  return errorText_;
}

int32_t TaskManagerSession::GetResultCode() const {
  std::lock_guard<std::mutex> hold(outcomeLock_);
  return resultCode_;
}

bool TaskManagerSession::Run(bool showPercent, ui::Window* parent) {
  ui::WaitCursor waitCursor;
  runResult_ = false;
  {
    std::lock_guard<std::mutex> hold(outcomeLock_);
    resultCode_ = 0;
  }
  // A refused run leaves the task list and showProgress_ as they were; only the result and its
  // code have been reset.
  if (tasks_.Get() == nullptr || tasks_->empty() || workerExists_) return false;
  resume_.Reset();
  cancel_.Reset();
  if (showProgress_) progressDialog_ = MakeProgressDialog(showPercent ? 0 : 1, parent);
  const os::ErrorCode started = worker_.Start([this] {
    if (os::WaitForOne(resume_, os::kInfinite) != os::kWaitObject0) return 0u;
    return RunTasks();
  }, {"task manager"});
  if (started != os::kErrorSuccess) {
    GetLogManager().LogError(started, "The task manager's worker could not be created.");
    progressDialog_.reset();
    return false;
  }
  workerExists_ = true;
  if (progressDialog_ == nullptr) {
    ResumeWorker();
  } else {
    progressDialog_->DoModal();
    // A dialog ended before it let the worker begin must not leave the worker waiting.
    ResumeWorker();
  }
  bool result = true;
  // The worker reads progressDialog_ without a lock, so the dialog and the task list may be
  // released only after this join.
  worker_.Join(os::kInfinite);
  const std::optional<uint32_t> exitCode = worker_.ExitCode();
  if (!exitCode) {
    GetLogManager().LogError(0, "GetExitCodeThread failed.");
    // An ordinary task failure is not a failed run: exit code 14109 leaves result true, and the
    // caller learns of it from GetResultCode.
    result = false;
  } else if (*exitCode != kSucceeded && *exitCode != static_cast<uint32_t>(kTaskFailed)) {
    if (progressDialog_ != nullptr) {
      const std::string details =
          "Error code " + std::to_string(static_cast<uint32_t>(GetResultCode()));
      GetNotificationManager().ShowErrorEx("", GetErrorText(), details, false, nullptr);
    }
    result = false;
  }
  workerExists_ = false;
  progressDialog_.reset();
  tasks_->clear();
  showProgress_ = true;
  runResult_ = result;
  return result;
}

uint32_t TaskManagerSession::RunTasks() {
  const SharedPtr<Tasks> tasks = tasks_;
  if (tasks.Get() == nullptr) {
    GetLogManager().LogInfo("pFunctorsList.get( ) == NULL ");
    Finish(kNoTaskList);
    return kNoTaskList;
  }
  // Run refuses an empty list, so the divisor is never zero here. Null entries are skipped below
  // but still count towards the shares.
  taskShare_ = 100 / static_cast<int32_t>(tasks->size());
  int32_t code = kSucceeded;
  for (size_t index = 0; index < tasks->size(); ++index) {
    Delegates::DelegateBase* task = (*tasks)[index].Get();
    if (task == nullptr) continue;
    currentTask_ = static_cast<int32_t>(index);
    SetStatusText(task->GetName());
    std::string errorText;
    const TaskOutcome outcome = InvokeTask(*task, errorText);
    // The first failure ends the batch, and the tasks after it are not invoked.
    if (outcome != TaskOutcome::kSucceeded) {
      code = outcome == TaskOutcome::kRaised ? raisedCode_ : kTaskFailed;
      SetError(errorText, code);
      break;
    }
    ReportProgress(100);
  }
  Finish(code);
  return static_cast<uint32_t>(code);
}

// Maps a task's own percent onto the whole bar. With three tasks the share is 33, so the second
// task (index 1) at 50 percent gives 33 + 16 = 49.
void TaskManagerSession::ReportProgress(int percent) {
  if (progressDialog_ == nullptr) return;
  // Wide enough that no percent a server writes can overflow the sum.
  const int64_t share = taskShare_.load();
  const int64_t value =
      std::min<int64_t>(currentTask_.load() * share + int64_t{percent} * share / 100, 100);
  PostToDialog(TaskProgressDialog::kProgressMessage,
               static_cast<uintptr_t>(static_cast<intptr_t>(value)));
}

void TaskManagerSession::Finish(int32_t code) {
  if (code != kSucceeded) {
    {
      std::lock_guard<std::mutex> hold(outcomeLock_);
      resultCode_ = code;
    }
    PostToDialog(TaskProgressDialog::kFinishedMessage);
    return;
  }
  if (progressDialog_ == nullptr) return;
  // Whole-number shares may stop short of the end: three finished tasks reach 66 + 33 = 99. The
  // last one therefore posts 100 outright, and the sleep delays the closing message on the worker
  // while the dialog can still paint.
  if (currentTask_.load() + 1 == static_cast<int32_t>(tasks_->size())) {
    PostToDialog(TaskProgressDialog::kProgressMessage, 100);
    os::Sleep(kFullBarMs);
  }
  PostToDialog(TaskProgressDialog::kFinishedMessage);
}

void TaskManagerSession::SetStatusText(std::string text) {
  if (progressDialog_ == nullptr) return;
  if (text.empty()) text = GetLocalizationManager().GetText("IDS_PLEASE_WAIT");
  // The text is stored before the message is posted, because the dialog picks it up when that
  // message arrives.
  progressDialog_->SetText(text);
  PostToDialog(TaskProgressDialog::kTextChangedMessage);
}

void TaskManagerSession::SetError(const std::string& text, int32_t code) {
  std::lock_guard<std::mutex> hold(outcomeLock_);
  resultCode_ = code;
  errorText_ = text;
}

// Posts rather than sends: once the dialog has closed, the UI thread may be waiting in Run's join
// and could not answer a sent message. Without a live window the message is dropped and the tasks
// carry on.
void TaskManagerSession::PostToDialog(uint32_t message, uintptr_t wparam) {
  if (progressDialog_ == nullptr) return;
  const ui::WindowHandle window = progressDialog_->GetWindowHandle();
  if (window != 0 && ui::Window::IsWindow(window)) ui::Window::Post(window, message, wparam);
}

SharedPtr<TaskManagerSession> TaskManager::CreateSession() const {
  return SharedPtr<TaskManagerSession>(new TaskManagerSession);
}

bool TaskManager::RunSession(const SharedPtr<TaskManagerSession>& session, bool showPercent,
                             ui::Window* parent) {
  // The recursive lock lets a nested call on the same thread reach the busy_ test and return false
  // instead of deadlocking.
  std::lock_guard<std::recursive_mutex> hold(runLock_);
  if (busy_.load() || session.Get() == nullptr) return false;
  busy_ = true;
  {
    // current_ has its own lock because runLock_ stays held throughout the run; a task asking for
    // the current session from the worker would otherwise block while Run waits for that worker.
    std::lock_guard<std::mutex> current(currentLock_);
    current_ = session;
  }
  // Run's answer is not passed on; callers read it from the session with GetRunResult.
  session->Run(showPercent, parent);
  {
    std::lock_guard<std::mutex> current(currentLock_);
    current_ = SharedPtr<TaskManagerSession>();
  }
  busy_ = false;
  return true;
}

SharedPtr<TaskManagerSession> TaskManager::GetCurrentSession() const {
  std::lock_guard<std::mutex> hold(currentLock_);
  return current_;
}

TaskManager& GetTaskManager() {
  TaskManager*& manager = Instance();
  if (manager == nullptr) manager = new TaskManager;
  return *manager;
}

// References from GetTaskManager dangle after this. Clearing the pointer makes a repeated call
// harmless and lets a later GetTaskManager build a new manager.
void DestroyTaskManager() {
  delete Instance();
  Instance() = nullptr;
}
