#pragma once

#include <functional>
#include <string>
#include <utility>

#include "foundation/delegates/delegate_base.h"

// A task of a task-manager session that runs one function and always succeeds: what the
// function found out it hands back through what it captured. Runs on the session's worker.
class FunctionTask final : public Delegates::DelegateBase {
 public:
  explicit FunctionTask(std::function<void()> function) : function_(std::move(function)) {}
  void Invoke() override { function_(); }
  bool IsSucceeded() override { return true; }
  std::string GetErrorText() override { return {}; }

 private:
  std::function<void()> function_;
};
