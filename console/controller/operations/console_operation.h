#pragma once

#include <atomic>
#include <string>

#include "foundation/values/persistence.h"

namespace xml {
class XmlElement;
}
class IExpression;
class IWizardExecutionContext;

// Receives the outcome of an operation: a code (1 is success, anything else failure) and a
// message for the user.
class IConsoleOperationResult {
 public:
  virtual ~IConsoleOperationResult() = default;
  virtual void SetResultCode(int code) = 0;
  virtual void SetMessage(const std::string& message) = 0;
};

// The outcome an operation's execution fills and its caller reads. The code may be written by
// one thread while another waits for it (the operation watcher delivers it so): it is read and
// written atomically; the message belongs to the thread that runs the operation.
class OperationExecutionResult : public IConsoleOperationResult {
 public:
  OperationExecutionResult() = default;
  OperationExecutionResult(const OperationExecutionResult& other)
      : code_(other.code_.load()), message_(other.message_) {}
  OperationExecutionResult& operator=(const OperationExecutionResult& other) {
    code_.store(other.code_.load());
    message_ = other.message_;
    return *this;
  }

  void SetResultCode(int code) override { code_.store(code); }
  void SetMessage(const std::string& message) override { message_ = message; }
  int GetResultCode() const { return code_.load(); }
  const std::string& GetMessage() const { return message_; }

 private:
  std::atomic<int> code_{0};
  std::string message_;
};

// An operation that the console's operation framework runs for a wizard or a console command.
class IConsoleOperation {
 public:
  virtual ~IConsoleOperation() = default;
  virtual int GetParamCount() const = 0;
  virtual std::string GetParamName(int index) const = 0;
  // The parameter's name, source, always-actual flag and constant text (empty unless its
  // expression is constant).
  virtual void GetParamDescription(int index, std::string& name, std::string& valueFrom,
                                   bool& alwaysActual, std::string& constantText) const = 0;
  virtual std::string GetCommandName() const = 0;
  // 1 for a server operation, 0 for a wizard page operation.
  virtual int GetOperationKind() const = 0;
  virtual std::string GetLocalizedDescription() const = 0;
  // Runs the operation in `context`; the outcome goes to `result` when one is given. With
  // `interactive` its slow steps run behind wait dialogs.
  virtual void Execute(IWizardExecutionContext& context, IConsoleOperationResult* result,
                       bool interactive) = 0;
};
