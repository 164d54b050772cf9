#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class WizardPageControl;
class ZIZType;

// One generic parameter of a running wizard: the control registered under its parameter name,
// through which the execution context reads and writes it. Keeps its control alive while the
// context holds it. User-interface thread.
class WizardContextParameter {
 public:
  explicit WizardContextParameter(const SharedPtr<WizardPageControl>& control);
  ~WizardContextParameter();

  std::string GetName() const;
  // The control's typed value; may be null.
  ZIZType* GetValueObject() const;
  // The typed value's command text; empty without one.
  std::string GetValueText() const;
  // The control parses and shows the text.
  void SetValue(const std::string& text);
  bool IsActual() const;
  // False for a local control.
  bool IsExported() const;
  std::string GetDisplayText() const;
  std::string GetCaption() const;
  std::string GetSummaryGroupId() const;
  const SharedPtr<WizardPageControl>& GetControl() const { return control_; }

 private:
  SharedPtr<WizardPageControl> control_;
};
