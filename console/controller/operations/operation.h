#pragma once

#include <string>

#include "console/controller/operations/console_operation.h"
#include "console/controller/operations/operation_named_parameter.h"
#include "console/services/localization/localizable.h"
#include "foundation/collections/parameters_list.h"
#include "foundation/memory/shared_ptr.h"

class Expression;

// The base of XML-described console operations: the control command's name ("operation",
// required), the description ("description") with its translation, and the parameters read
// by subclasses, kept by name in the order they were first added. Built once from its XML on
// the UI thread; may be executed many times.
class Operation : public ISerializable, public ILocalizable, public IConsoleOperation {
 public:
  using Parameters = ParametersList<SharedPtr<OperationNamedParameter>>;

  Operation() = default;
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  ~Operation() override = default;

  // Reads "operation" and "description"; false without a command name.
  bool Load(const xml::XmlElement& element) override;
  // Operations are read from their descriptions and never written: nothing is saved.
  bool Save(const xml::XmlElement&) const override { return false; }
  // Whether the operation can run: a server operation always, a wizard page operation when it
  // has its page.
  virtual bool IsValid() const = 0;
  // Translates the description (a message key) through the console's localisation; a
  // description without a translation is shown as it is.
  void Localize() override;

  int GetParamCount() const override { return parameters_.GetCount(); }
  std::string GetParamName(int index) const override { return parameters_.GetNameAt(index); }
  void GetParamDescription(int index, std::string& name, std::string& valueFrom,
                           bool& alwaysActual, std::string& constantText) const override;
  std::string GetCommandName() const override { return commandName_; }
  std::string GetLocalizedDescription() const override { return localizedDescription_; }
  const std::string& GetDescription() const { return description_; }
  // The parameter's expression by name or index; empty when it has none.
  SharedPtr<Expression> GetParamExpression(const std::string& name) const;
  SharedPtr<Expression> GetParamExpression(int index) const;
  const Parameters& GetParameters() const { return parameters_; }

 protected:
  void AddParameter(const SharedPtr<OperationNamedParameter>& parameter);

 private:
  std::string commandName_;
  std::string description_;
  std::string localizedDescription_;
  Parameters parameters_;
};
