#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/values/persistence.h"

class IWizardCondition;
class IWizardExecutionContext;

// The base of the typed parameter values: one parameter of a known kind that shows itself,
// parses itself from text, compares itself with a text, tests a wizard condition, and is written
// to and read from XML as the whole text of an element its owner chooses. Every operation is
// virtual, so a holder of a ZIZType works with any member of the family.
//
// The display text (GetValueText) is what windows show; the command text (GetText) is what goes
// into commands and files. No typed value raises on bad text: invalid input gives the value the
// type names as its default. The types that write themselves raise xml::XmlError
// (kResultInvalidPointer) from Save and WriteText on an empty element; Load reads nothing from an
// empty element or a comment.
//
// Typed values are plain values without locks: they are copied by value, owned by whoever embeds
// them, and used by one thread at a time.
class ZIZType : public IPersistItem, public ISerializable, public IResponseParameter {
 public:
  std::string GetValueText() const override = 0;
  // Tests `condition` (its function and its first parameter evaluated in `context`) on the
  // value. Functions a type does not test answer false.
  virtual bool CheckCondition(const IWizardCondition& condition,
                              IWizardExecutionContext& context) const = 0;
  virtual bool IsEqualToText(std::string_view text) const = 0;
  virtual void SetValueText(std::string_view text) = 0;
  virtual std::string GetTypeName() const = 0;
  virtual bool IsEmpty() const = 0;

 protected:
  // The text of the condition's first parameter, or nothing when it has none.
  static std::optional<std::string> FirstParameter(const IWizardCondition& condition,
                                                   IWizardExecutionContext& context);
  // The element's text when the element is valid and the text can be read.
  static std::optional<std::string> ReadableText(const xml::XmlElement& element);
  // Replaces the element's content by `text`; raises on an empty element.
  static void WriteElementText(const xml::XmlElement& element, std::string_view text);
};
