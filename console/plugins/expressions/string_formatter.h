#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class Expression;
class IWizardExecutionContext;

// Fills the numbered placeholders "%1", "%2", ... of a text template with the values of the
// expressions a description lists under "params". Copies share their expressions. Used on the
// thread that evaluates them (the user-interface thread).
class StringFormatter : public ISerializable {
 public:
  StringFormatter() = default;
  StringFormatter(const StringFormatter& other) = default;
  StringFormatter& operator=(const StringFormatter& other) = default;
  ~StringFormatter() override = default;

  // Formatters are read from descriptions and never written: nothing is saved.
  bool Save(const xml::XmlElement&) const override { return false; }
  // Appends an expression for the text of every "param" child of the element's "params" child,
  // in document order (loading twice appends twice); an invalid element or one without "params"
  // loads nothing. Always true.
  bool Load(const xml::XmlElement& element) override;

  bool IsEmpty() const { return parameters_.empty(); }
  // The template with, for i = 1 .. the number of expressions in turn, every "%i" replaced by
  // the value of expression i in `context` (which may be null). Plain replacement: with ten or
  // more expressions "%1" also eats the start of "%10". Without expressions the template comes
  // back unchanged.
  std::string Format(const std::string& text, IWizardExecutionContext* context) const;

 private:
  std::vector<SharedPtr<Expression>> parameters_;
};
