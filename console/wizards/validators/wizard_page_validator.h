#pragma once

#include <string>

#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

// The base of the validators a page, a dialog or a device's creation runs before it may go on
// (the children of `validators` and of validator conditions). Read once with its description and
// shared by every page built from it; user-interface thread.
class WizardPageValidator : public ISerializable, public ILocalizableDescription {
 public:
  ~WizardPageValidator() override = default;
  bool Save(const xml::XmlElement&) const override { return true; }
};

// The validator of an element named `name`; an empty pointer for a name no validator has, which
// the reader then skips. The page, server, local and plug-in validators join the table with
// the generic pages; until then every name is skipped.
SharedPtr<WizardPageValidator> CreateWizardValidator(const std::string& name);
