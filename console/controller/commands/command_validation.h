#pragma once

#include <string>
#include <vector>

#include "console/controller/commands/condition_record.h"
#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class IConsoleCommandExecutionContext;

// What a validation rule of a console command tells the user when it fires: an error (the run
// is refused) or a warning with its mode, each with a message and a description (message
// keys or texts). Read from an "error" or "warning" element (names in any letter case).
class CommandValidationNotifier : public ISerializable, public ILocalizableDescription {
 public:
  enum Kind : int { kNone = 0, kWarning = 1, kError = 2 };
  // A warning's "mode": "YesOnly" (any letter case), any other text ("YesNo").
  enum Mode : int { kYesNo = 0, kYesOnly = 1 };

  bool Save(const xml::XmlElement&) const override { return true; }
  // Any other element name leaves the kind kNone and reads nothing.
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;
  bool IsValid() const { return kind_ != kNone; }

  int GetKind() const { return kind_; }
  int GetMode() const { return mode_; }
  const std::string& GetLocalizedMessage() const { return localizedMessage_; }
  const std::string& GetLocalizedDescription() const { return localizedDescription_; }

 private:
  int kind_ = kNone;
  int mode_ = kYesNo;
  std::string message_;
  std::string description_;
  std::string localizedMessage_;
  std::string localizedDescription_;
};

// One validation rule: an `if` (objectName, function, param1..4) whose first element child
// that reads as a notifier is kept. Only "Equal" is ever checked: the value of the context
// under objectName (for a value holding "#", the text after its first "="), when not empty,
// compared with param1 exactly. Every other function loads and never fires.
class CommandValidationCondition : public ConditionRecord {
 public:
  bool Load(const xml::XmlElement& element) override;
  int GetKind() const override { return kCommandValidationCondition; }
  void Localize(const ILanguageDataProvider* provider) override;
  bool IsValid() const override { return notifier_.Get() != nullptr; }
  // True when the rule fires, with its notifier in `notifier`.
  virtual bool Check(IConsoleCommandExecutionContext& context,
                     SharedPtr<CommandValidationNotifier>& notifier);
  SharedPtr<CommandValidationNotifier> GetNotifier() const { return notifier_; }

 private:
  SharedPtr<CommandValidationNotifier> notifier_;
};

// The "validation" part of a command: its rules with a notifier, in document order.
class CommandValidation : public ISerializable, public ILocalizableDescription {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;
  bool IsValid() const { return !conditions_.empty(); }
  // False with the first firing rule's notifier; true when none fires.
  bool Check(IConsoleCommandExecutionContext& context,
             SharedPtr<CommandValidationNotifier>& notifier);

 private:
  std::vector<SharedPtr<CommandValidationCondition>> conditions_;
};

// The "progress" part: the mode (1 asynchronous server operations with a determinate bar,
// 0 and 2 synchronous; default 2, a mode 1 without both names becomes 2) and the names of the
// status query's status and value fields. Kept only with both names.
class CommandProgress : public ISerializable {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  bool IsValid() const { return !statusField_.empty() && !valueField_.empty(); }
  int GetMode() const { return mode_; }
  const std::string& GetStatusField() const { return statusField_; }
  const std::string& GetValueField() const { return valueField_; }

 private:
  int mode_ = 2;
  std::string statusField_;
  std::string valueField_;
};

// The "confirmation" part: the question's message. Kept only with a message.
class CommandConfirmation : public ISerializable, public ILocalizableDescription {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;
  bool IsValid() const { return !message_.empty(); }
  const std::string& GetText() const { return localizedMessage_; }

 private:
  std::string message_;
  std::string localizedMessage_;
};
