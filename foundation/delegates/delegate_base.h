#pragma once

#include <cstdint>
#include <string>

// Delegates: one slow call packed with its arguments and the places where its outcome is kept,
// so that a worker thread runs it (Invoke) and the UI thread reads the outcome afterwards.
namespace Delegates {

// The base of every delegate run by the task manager. Created and read on the UI thread,
// invoked once on the worker; the runner guarantees that the worker has ended before anyone
// reads the outcome. Delegates let the called function's exceptions through and never log.
class DelegateBase {
 public:
  DelegateBase() = default;
  DelegateBase(const DelegateBase&) = delete;
  DelegateBase& operator=(const DelegateBase&) = delete;
  virtual ~DelegateBase() = default;

  // Runs the bound call.
  virtual void Invoke() = 0;
  // Whether the call succeeded, by the rule of each family.
  virtual bool IsSucceeded() = 0;
  // The failure's text; empty when there is none.
  virtual std::string GetErrorText() = 0;
  virtual std::string GetName() { return name_; }
  virtual int32_t GetResult() { return result_; }

 protected:
  std::string name_;
  int32_t result_ = 0;
};

}  // namespace Delegates
