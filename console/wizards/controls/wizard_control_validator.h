#pragma once

#include <string>

#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class WizardPageControl;

// The base of the validators of a control's `validators` element: it reads "errorMessage" (a
// message key) and "id", checks the control it is given and, when the check fails, gives its
// translated message. Read once with its description and shared by every clone of the
// control; user-interface thread.
class WizardControlValidator : public ISerializable, public ILocalizableDescription {
 public:
  WizardControlValidator() = default;
  // A validator made in code: its message key, translated by the console's own texts when
  // `useGlobalLocalizer`.
  WizardControlValidator(const std::string& errorMessage, bool useGlobalLocalizer)
      : errorMessage_(errorMessage), useGlobalLocalizer_(useGlobalLocalizer) {}
  ~WizardControlValidator() override = default;
  bool Save(const xml::XmlElement&) const override { return true; }
  // "errorMessage" and "id"; false for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  // True when the control's value passes.
  virtual bool Validate(WizardPageControl& control) = 0;
  // The translated message (the key itself before Localize).
  virtual std::string GetErrorMessage() const {
    return message_.empty() ? errorMessage_ : message_;
  }
  // Translates "errorMessage" with `provider` (with the console's texts when it is null or the
  // validator asks for them).
  void Localize(const ILanguageDataProvider* provider) override;
  const std::string& GetId() const { return id_; }
  void SetId(const std::string& id) { id_ = id; }

 private:
  std::string message_;
  std::string errorMessage_;
  std::string id_;
  bool useGlobalLocalizer_ = false;
};

// The validator of a `validators` child named `name` (compared exactly): "rangeValidator",
// "textValidator", "requiredValidator" and the engine's "regExpValidator"; an empty pointer for
// a name that no validator has, which the reader then skips.
SharedPtr<WizardControlValidator> CreateWizardControlValidator(const std::string& name);
