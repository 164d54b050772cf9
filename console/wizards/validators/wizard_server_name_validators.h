#pragma once

#include <string>

#include "console/wizards/validators/wizard_server_validator.h"

namespace xml {
class XmlNodeList;
}

// The validators that check or make the name of a new device or target against the lists the
// server holds now (one "GetListDevice" or "GetListTargets" on the wizard's server, or on a
// channel of the host their "host" part describes, logged off afterwards). A command that fails
// refuses with the reply's description as details; a body that does not parse passes (logged).
// errorMessageExpression has no effect on them. User-interface thread.
class WizardServerNameValidator : public WizardServerValidator {
 public:
  enum class ListKind { kDevices, kTargets };

 protected:
  // Frame of every check: the list of `kind` from the server; false with the texts of a
  // refusal (`passes` says whether the check then passes: the body did not parse), or with no
  // text once a server that did not answer has been reported lost.
  bool FetchList(WizardExecutionContext& context, ListKind kind, std::string& message,
                 std::string& details, bool& passes, xml::XmlNodeList& items);
};

// `validateDeviceId`: refuses a device id ("deviceId" names the parameter) that a device of
// the server with a target already carries in its parameter "propName" (compared ignoring
// case); a device without a target does not count.
class WizardServerValidateDeviceId : public WizardServerNameValidator {
 public:
  static std::string GetElementName() { return "validateDeviceId"; }
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  bool IsRequestEmpty() const override { return deviceIdParameter_.empty(); }

 private:
  std::string deviceIdParameter_;
  std::string propertyName_;
};

// `requestUniqueDeviceName`: never refuses on the name; stores in "saveDeviceNameInParam" the
// device type's name prefix (its symName) followed by one more than the highest number that
// follows it in the names of the server's devices of that type.
class WizardServerDeviceNameValidator : public WizardServerNameValidator {
 public:
  static std::string GetElementName() { return "requestUniqueDeviceName"; }
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  bool IsRequestEmpty() const override { return deviceType_.empty(); }

 private:
  std::string deviceType_;
  std::string resultParameter_;
};

// `requestTatgetName`: refuses a target name (the generic parameter "targetName" names) that
// is no valid IQN ("errorMessageInvalidTargetName"), that the console's cached list holds in
// exact case (with "validate"), or that a server target carries ignoring case. The Ex form
// (`requestTatgetNameEx`) reads the name from any parameter, checks the IQN and the cache only
// with "validate", and passes on a server target of that name, storing "2001" in the
// parameter "requestTatgetNameExStatus" names.
class WizardServerTargetNameValidator : public WizardServerNameValidator {
 public:
  static constexpr const char* kNameTakenStatus = "2001";
  static std::string GetElementName() { return "requestTatgetName"; }

  explicit WizardServerTargetNameValidator(bool extended = false) : extended_(extended) {}
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  bool IsRequestEmpty() const override { return targetNameParameter_.empty(); }
  // Also translates the invalid-name message key.
  void Localize(const ILanguageDataProvider* provider) override;

 private:
  bool extended_;
  std::string targetNameParameter_;
  std::string targetAliasParameter_;
  bool generateName_ = false;
  bool validate_ = false;
  std::string saveParameter_;
  std::string prefixIqn_;
  std::string templateIqn_;
  std::string invalidNameMessage_;
  std::string invalidNameKey_;
  std::string statusParameter_;
};

class WizardServerTargetNameValidatorEx : public WizardServerTargetNameValidator {
 public:
  static std::string GetElementName() { return "requestTatgetNameEx"; }
  WizardServerTargetNameValidatorEx() : WizardServerTargetNameValidator(true) {}
};
