#pragma once

#include <string>

#include "console/wizards/validators/wizard_server_validator.h"

class Expression;

// The page validators that check a value on the console's own machine. Each refuses with its
// formatted error message unless said otherwise. User-interface thread.

// `ipaddressValidator`: the value of "validateParamName" read as an expression must be a strict
// IPv4 address (four parts, three dots); an empty attribute passes.
class WizardPageIpAddressValidator : public WizardPageValidator {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;

 private:
  SharedPtr<Expression> address_;
};

// `findInValueValidator`: the validated value must hold the value of the "param" expression
// (with case); an empty searched-for text is always found.
class WizardPageFindInValueValidator : public WizardPageValidator {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;

 private:
  SharedPtr<Expression> searched_;
};

// `compareHostsValidator`: with the function "Equal" (the default) the validated host and the
// "param1" host must differ, by their texts ignoring case and by the IPv4 addresses they
// resolve to; a name that does not resolve is logged and counts as different. Every other
// function passes.
class WizardPageCompareHostsValidator : public WizardPageValidator {
 public:
  WizardPageCompareHostsValidator();
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  // True when the hosts differ or it cannot be told (an empty text, a failed resolution, no
  // strict IPv4 address).
  static bool ResolveAndCompare(const std::string& first, const std::string& second);

 private:
  int function_;
  SharedPtr<Expression> first_;
  SharedPtr<Expression> second_;
};

// `localFileValidator`: the local path that "validateParamName" names must exist
// ("shouldExist" true), must not exist (false), or is only checked for a file name free of
// illegal symbols (no attribute). Refusals: "Specified File does not exist", "Specified File
// already exists", or an empty message after the illegal-symbols error box.
class WizardLocalFileValidator : public WizardServerValidator {
 public:
  enum Rule { kNoRule = 0, kMustExist = 1, kMustNotExist = 2 };
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  // False, after showing the illegal-symbols error, when the path's file name holds one.
  static bool CheckFileName(const std::string& path);
  int GetRule() const { return rule_; }

 private:
  int rule_ = kNoRule;
};

// `serverPluginCallbackValidator`: the wizard's plug-in runs its named check "commandName"
// (IPlugin::RunCallbackValidator) with the page's controller and the "host" part; 0 passes.
// Without a command name or a plug-in it fails; a refusal's text from the plug-in replaces
// the error message from then on.
class WizardPluginCallBackValidator : public WizardServerValidator {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;

 private:
  SharedPtr<OperationRemoteHostParameters> host_;
  std::string pluginName_;
  std::string commandName_;
  std::string pluginText_;
};
