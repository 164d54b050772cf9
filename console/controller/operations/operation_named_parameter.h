#pragma once

#include <string>

#include "console/plugins/expressions/expression.h"  // destroyed with the parameter
#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// One parameter of an operation, read from a "param" element: its name, the context parameter
// its value comes from ("valueFrom"), whether it is always taken ("alwaysActual", default
// false), and an expression made from "defaultValue" or else the element's text. Without
// "valueFrom" and without an expression the value comes from the parameter of its own name.
class OperationNamedParameter {
 public:
  OperationNamedParameter() = default;
  virtual ~OperationNamedParameter() = default;

  // Reads the element; false (the parameter invalid) when it has no name.
  bool Load(const xml::XmlElement& element);
  // Parameters are read from their descriptions and never written: nothing is saved.
  bool Save(const xml::XmlElement&) const { return false; }
  bool IsValid() const { return !name_.empty(); }

  const std::string& GetName() const { return name_; }
  const std::string& GetValueFrom() const { return valueFrom_; }
  bool IsAlwaysActual() const { return alwaysActual_; }
  // The expression, empty when the element gave none.
  SharedPtr<Expression> GetExpression() const { return expression_; }
  // The value of a constant expression, its message keys in the console's language; empty
  // otherwise.
  std::string GetConstantText() const;

 private:
  std::string name_;
  std::string valueFrom_;
  bool alwaysActual_ = false;
  SharedPtr<Expression> expression_;
};
