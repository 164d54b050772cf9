#pragma once

#include <string>
#include <vector>

#include "console/controller/operations/described/server_operation.h"
#include "console/wizards/validators/wizard_page_validator.h"

class CLVResponse;
class HostID;
namespace LumivaneFacade {
class SocketServiceHandleHolder;
}
class WizardExecutionContext;
struct OperationRemoteHostParameters;

// The server operation of a server validator, read from the validator's own element: it is
// read whenever the element is valid (a validator that sends nothing of its own still has its
// "host" part) and is always accepted.
class WizardServerOperation : public ServerOperation {
 public:
  bool Load(const xml::XmlElement& element) override;
};

// The validator `serverValidator` and the base of the validators that ask a storage server: a
// server operation read from its own element (the command of a "serverValidator"; the
// subclasses use its "host" part), the plug-in name and module id of the commands a subclass
// builds, and the login on a channel of another server. A "serverValidator" passes when its
// command completes (state 1), behind a modal wait dialog while the show-wait-dialog flag is
// set. A channel a check opens is held for that check only and logged off on every path.
// When its command fails, the server operations of its "onFailure" child run in order, their
// results ignored: they undo what the page's earlier validators made on the server for this
// command (the image file created before its device is added over it). User-interface thread.
class WizardServerValidator : public WizardPageValidator {
 public:
  WizardServerValidator();
  ~WizardServerValidator() override;
  // The base's attributes, "pluginName", "commandForModuleID", the server operation and those
  // of the "serverValidator" children of "onFailure"; false, reading nothing, for an invalid
  // element.
  bool Load(const xml::XmlElement& element) override;
  // Without a context or an operation fails with "General error (Invalid state)." as details;
  // a command that does not complete fails with its result's description.
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  // Opens a channel of `server` and logs in with the credentials `host` names in `context`
  // (ConnectToRemoteHost); true when both succeeded. `channel` is written even on failure.
  virtual bool ConnectAndLogin(const HostID& server, WizardExecutionContext& context,
                               const OperationRemoteHostParameters& host, CLVResponse& response,
                               unsigned& channel);

  const SharedPtr<WizardServerOperation>& GetOperation() const { return operation_; }
  const std::string& GetPluginName() const { return pluginName_; }
  const std::string& GetCommandModuleId() const { return commandModuleId_; }

 protected:
  // The execution context of the page's wizard, else of `services`; null without either.
  static WizardExecutionContext* ContextFor(IWizardPage* page, IWizardExecutionServices* services);
  // The operation's host part when it names a host (a host-name or port parameter); null
  // otherwise.
  SharedPtr<OperationRemoteHostParameters> DescribedHost() const;
  // Where the check's commands go: the wizard's server on its main connection (channel 0), or
  // the described host on a channel of its own, logged in and kept by `holder` (which logs it
  // off when the check ends, also after a failed login). False when that login failed, with
  // the failing step's reply in `reply`.
  bool ReachServer(WizardExecutionContext& context, LumivaneFacade::SocketServiceHandleHolder& holder,
                   HostID& server, unsigned& channel, CLVResponse& reply);

 private:
  SharedPtr<WizardServerOperation> operation_;
  std::vector<SharedPtr<WizardServerOperation>> undoOperations_;
  std::string pluginName_;
  std::string commandModuleId_;
};
