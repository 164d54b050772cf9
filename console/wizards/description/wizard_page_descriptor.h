#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class WizardPageCallback;
class WizardPageCondition;
class WizardPageControl;
class WizardPageParametersCollection;
class WizardValidatorCondition;

// One `page` of a described wizard or of a console command's configuration, as read from XML:
// its names and text keys, its template controls, validator groups, callbacks, parameters and
// the conditions of "onNextStep" and "onActivate". A template: read once, then only read; its
// lists are handed out shared to every page made from it, and its controls are cloned, never
// shown. User-interface thread.
class WizardPageDescriptor : public ISerializable {
 public:
  using Controls = std::vector<SharedPtr<WizardPageControl>>;
  using Validators = std::vector<SharedPtr<WizardValidatorCondition>>;
  using Callbacks = std::vector<SharedPtr<WizardPageCallback>>;
  using Conditions = std::vector<SharedPtr<WizardPageCondition>>;

  WizardPageDescriptor();
  ~WizardPageDescriptor() override;
  WizardPageDescriptor(const WizardPageDescriptor&) = delete;
  WizardPageDescriptor& operator=(const WizardPageDescriptor&) = delete;

  bool Save(const xml::XmlElement&) const override { return true; }
  // The attributes "name", "className", "titleID", "headerID", "subHeaderID", "helpID",
  // "nextButtonID", "finishButtonID" and the first "validators", "callbacks", "onNextStep",
  // "onActivate", "controls" and "parameters". Control names the factory does not know, and
  // children of "onNextStep" other than "do" and "if", are skipped. False, and nothing read,
  // for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  virtual bool IsLoaded() const { return loaded_; }

  const std::string& GetName() const { return name_; }
  const std::string& GetClassName() const { return className_; }
  const std::string& GetTitleId() const { return titleId_; }
  const std::string& GetHeaderId() const { return headerId_; }
  const std::string& GetSubHeaderId() const { return subHeaderId_; }
  const std::string& GetHelpId() const { return helpId_; }
  const std::string& GetNextButtonId() const { return nextButtonId_; }
  const std::string& GetFinishButtonId() const { return finishButtonId_; }
  // The descriptor's own lists, shared with every page made from it.
  const SharedPtr<Validators>& GetValidators() const { return validators_; }
  const SharedPtr<Callbacks>& GetCallbacks() const { return callbacks_; }
  const SharedPtr<WizardPageParametersCollection>& GetInParameters() const { return inParameters_; }
  const SharedPtr<WizardPageParametersCollection>& GetOutParameters() const { return outParameters_; }
  const SharedPtr<Conditions>& GetNextStepConditions() const { return nextStepConditions_; }
  const SharedPtr<Conditions>& GetActivateConditions() const { return activateConditions_; }
  const SharedPtr<Controls>& GetControls() const { return controls_; }

  // Empties `controls` and fills it with clones of the template controls, each followed by
  // the controls it contains (depth first), so the list is flat.
  void CloneControlsInto(Controls& controls) const;
  // Appends the parameter name of every template control; with `exportedOnly`, only of the
  // controls that are not local and are actual.
  void CollectParameterNames(std::vector<std::string>& names, bool exportedOnly) const;
  void AddValidator(const SharedPtr<WizardValidatorCondition>& condition);

 private:
  void LoadConditions(const xml::XmlElement& list, bool nextStep, Conditions& conditions);

  bool loaded_ = false;
  std::string name_;
  std::string className_;
  std::string titleId_;
  std::string headerId_;
  std::string subHeaderId_;
  std::string nextButtonId_;
  std::string finishButtonId_;
  SharedPtr<Controls> controls_;
  SharedPtr<Validators> validators_;
  SharedPtr<Callbacks> callbacks_;
  SharedPtr<WizardPageParametersCollection> inParameters_;
  SharedPtr<WizardPageParametersCollection> outParameters_;
  SharedPtr<Conditions> nextStepConditions_;
  SharedPtr<Conditions> activateConditions_;
  std::string helpId_;
};
