#pragma once

#include <string>

#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/wizards/validators/wizard_server_validator.h"

class Expression;
namespace ui {
class Window;
}

// The validators that ask about hosts. User-interface thread; their commands block the page
// for at most the command time-out.

// `serverPartnerHostValidator`: the partner host ("validateParamName", its port in the
// parameter "param1" names) must not be the wizard's server: not one of its interface
// addresses, not its host name (any case), not a name resolving to one of its addresses. When
// the server cannot list its interfaces the check passes (logged).
class WizardServerPartnerHostValidator : public WizardServerValidator {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;

 private:
  std::string portParameter_;
};

// `networkPathValidator`, `networkPathAccessibilityValidator`, `networkPathRWValidator`: read
// as server validators (the last also "shouldRW"); their check always passes.
class WizardServerNetworkPathValidator : public WizardServerValidator {
 public:
  bool Validate(IWizardPage*, IWizardExecutionServices*, std::string&, std::string&) override {
    return true;
  }
};
class WizardServerNetworkPathAccessibilityValidator : public WizardServerNetworkPathValidator {};
class WizardServerNetworkPathRWValidator : public WizardServerNetworkPathValidator {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool ShouldBeReadWrite() const { return shouldRW_; }

 private:
  bool shouldRW_ = true;
};

// `serverHBInterfaceValidator`: the validated value and the "param1" expression must be both
// empty or both set.
class WizardServerHBInterfaceValidator : public WizardPageValidator {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;

 private:
  SharedPtr<Expression> first_;
  SharedPtr<Expression> second_;
};

// `serverConnectivityValidator`: the host of its "host" part must take a login on a channel of
// its own (logged off at once); a refused login fails with "errorMessageAuthFailed", an
// unreachable host with the error message. With "useWMICheck" the host's remote administration
// is tested instead, on a worker behind the wait dialog (not supported here: it fails with the
// error message; a test that could not run passes). The Ex form
// (`serverConnectivityExValidator`) passes a refused login and records "1001" in the parameter
// "serverConnectivityStatus" names.
class WizardServerConnectivityValidator : public WizardPageValidator {
 public:
  static constexpr const char* kLoginRefusedStatus = "1001";

  explicit WizardServerConnectivityValidator(bool extended = false) : extended_(extended) {}
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  // Also translates the authentication-failed key.
  void Localize(const ILanguageDataProvider* provider) override;

 private:
  // The test runs behind the wizard's wait (RunWizardWork) over `sheet` (null: none).
  bool CheckRemoteAdministration(IWizardExecutionContext& context, ui::Window* sheet, std::string& message);

  bool extended_;
  OperationRemoteHostParameters host_;
  bool shouldExist_ = true;
  bool useWmi_ = false;
  std::string authFailedText_;
  std::string authFailedKey_;
  std::string statusParameter_;
};

class WizardServerConnectivityExValidator : public WizardServerConnectivityValidator {
 public:
  WizardServerConnectivityExValidator() : WizardServerConnectivityValidator(true) {}
};

// `requestServerActivePermission`: fetches the server's CHAP permissions (on the described
// host's channel when there is one) and writes the chosen one's values into the operation's
// result parameters: with "includeTargetCHAP" the permission of the target
// "selectTargetCHAPName" names (else the first target's, else the first server permission),
// with "includeServerCHAP" alone the first server permission. Fails only when the server cannot
// be asked or the login fails.
class WizardServerAuthenticationValidator : public WizardServerValidator {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  bool IsRequestEmpty() const override { return !includeServer_ && !includeTarget_; }

 private:
  bool includeServer_ = false;
  bool includeTarget_ = false;
  std::string selectedTargetName_;  // the parameter that names the target, or the target itself
  std::string chosenTarget_;        // its last value that was not empty, kept for later runs
};
