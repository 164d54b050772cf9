#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "foundation/delegates/delegate_base.h"
#include "foundation/memory/shared_ptr.h"

namespace ui {
class Window;
}

// A batch of delegates for the task manager, with the texts of its wait dialog. Built and read
// on the UI thread; the task manager invokes the delegates on its worker in order.
class TaskManagerSession {
 public:
  explicit TaskManagerSession(std::string firstText = {}, std::string secondText = {})
      : firstText_(std::move(firstText)), secondText_(std::move(secondText)) {}

  void AddDelegate(const SharedPtr<Delegates::DelegateBase>& delegate) {
    delegates_.push_back(delegate);
  }
  const std::vector<SharedPtr<Delegates::DelegateBase>>& GetDelegates() const { return delegates_; }
  const std::string& GetFirstText() const { return firstText_; }
  const std::string& GetSecondText() const { return secondText_; }
  // What the delegates raised, one line each ("name: text"); empty when none raised anything.
  const std::string& GetErrors() const { return errors_; }
  void AddError(const std::string& line) { errors_ += line + "\n"; }

 private:
  std::vector<SharedPtr<Delegates::DelegateBase>> delegates_;
  std::string firstText_;
  std::string secondText_;
  std::string errors_;
};

// Runs a session's delegates on a worker thread behind a modal wait dialog and returns when
// they are done, so that the caller then reads each delegate's outcome. A delegate that raises
// an exception is noted in the session's errors and the batch goes on. Run is called on the UI
// thread; IsBusy may be read from any thread.
class TaskManager {
 public:
  TaskManager() = default;
  TaskManager(const TaskManager&) = delete;
  TaskManager& operator=(const TaskManager&) = delete;

  // Runs the batch; false when another batch is still running (nothing is run then).
  bool Run(TaskManagerSession& session, ui::Window* parent = nullptr);
  // True while a batch runs.
  bool IsBusy() const { return busy_.load(); }

 private:
  std::atomic<bool> busy_{false};
};

// The console's task manager, created on first use.
TaskManager& GetTaskManager();
