#pragma once

#include <string>
#include <vector>

#include "console/controller/commands/condition_record.h"
#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class CLVResponse;
class IConsoleCommandExecutionContext;
class IConsoleCommandResult;
class ServerOperation;
struct OperationRemoteHostParameters;

// One server operation of a console command's block, read from a "serverOperation" element:
// the server operation itself (command, parameters, "pluginName", "statusField", the remote
// host and the context parameters), the error message ("errorMessage") and the retries while
// the reply's success flag stays clear ("countAttemptsOnError", default 1, 0 or less: as
// many as the run allows, kMostCommandAttempts; "pauseBetweenAttemptsOnError" in ms, default 0).
class CommandOperation : public ISerializable, public ILocalizableDescription {
 public:
  CommandOperation();
  ~CommandOperation() override;

  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads only an element named "serverOperation" (any letter case).
  bool Load(const xml::XmlElement& element) override;
  // The server operation's texts, then the error message.
  void Localize(const ILanguageDataProvider* provider) override;
  bool IsValid() const { return HasServerOperation() == 1; }

  // Of the server operation; 0 or empty without one.
  int GetParameterCount() const;
  std::string GetParameterName(int index) const;
  // The parameter's name, its "valueFrom" key and its fixed value (its default value when that
  // is plain text, else empty).
  void GetParameter(int index, std::string& name, std::string& valueFrom, std::string& value) const;
  std::string GetOperationName() const;
  int HasServerOperation() const;
  std::string GetPluginName() const;
  std::string GetDescription() const;
  std::string GetStatusField() const;
  // Null when the operation is sent to the context's server.
  const OperationRemoteHostParameters* GetHostParameters() const;

  int GetAttemptCount() const { return attempts_; }
  int GetAttemptPause() const { return pauseMs_; }
  const std::string& GetLocalizedErrorMessage() const { return localizedErrorMessage_; }
  // Sets each context parameter's name in `result` to the reply's value under its "valueFrom"
  // (or its own name).
  void ApplyContextParams(CLVResponse& reply, IConsoleCommandResult& result) const;

 private:
  SharedPtr<ServerOperation> operation_;
  std::string errorMessage_;
  std::string localizedErrorMessage_;
  int attempts_ = 1;
  int pauseMs_ = 0;
};

// A condition of a block with its operations; it applies to every context.
class CommandCondition : public ConditionRecord {
 public:
  CommandCondition();
  ~CommandCondition() override;
  int GetKind() const override { return kCommandCondition; }
  void Localize(const ILanguageDataProvider* provider) override;
  virtual bool IsApplicable(IConsoleCommandExecutionContext&) const { return true; }
  int GetOperationCount() const { return static_cast<int>(operations_.size()); }
  // Empty past the end.
  SharedPtr<CommandOperation> GetOperation(int index) const;

 protected:
  std::vector<SharedPtr<CommandOperation>> operations_;
};

// A block's condition made from one "serverOperation" element: the operation read from it
// (none for another element). Always valid.
class CommandConditionFaked : public CommandCondition {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool IsValid() const override { return true; }
};

// An "initialize" or "execution" block: its conditions in document order (an `if` read as a
// condition without operations, any other element as one operation). Always kept.
class CommandExecution : public ISerializable, public ILocalizableDescription {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;
  int GetConditionCount() const { return static_cast<int>(conditions_.size()); }
  // Empty past the end.
  SharedPtr<CommandCondition> GetCondition(int index) const;

 private:
  std::vector<SharedPtr<CommandCondition>> conditions_;
};
