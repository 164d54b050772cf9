#pragma once

#include <string>

#include "console/controller/operations/operation_named_parameter.h"
#include "console/plugins/expressions/localizable_description.h"
#include "foundation/collections/parameters_list.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

// A `command` of a wizard description: the name of a console command of the same plug-in
// description and the parameters it is run with, each taking its value from a context
// parameter ("valueFrom") or from its expression. Read once with its description; its
// parameter list is shared with every caller that asks for it. User-interface thread.
class WizardCommandDescriptor : public ISerializable, public ILocalizableDescription {
 public:
  using Parameters = ParametersList<SharedPtr<OperationNamedParameter>>;

  WizardCommandDescriptor();
  ~WizardCommandDescriptor() override;

  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads "name", "description" and the "param" children of the first "params"; a parameter
  // without a name is dropped, a repeated name replaces the earlier value at its place.
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;

  bool HasName() const { return !name_.empty(); }
  const std::string& GetName() const { return name_; }
  // The translated description.
  const std::string& GetDescription() const { return localizedDescription_; }
  // The list itself, not a copy.
  const SharedPtr<Parameters>& GetParameters() const { return parameters_; }

 private:
  std::string name_;
  std::string description_;
  std::string localizedDescription_;
  SharedPtr<Parameters> parameters_;
};
