#include "console/wizards/validators/wizard_server_validator.h"

#include "control_client/facade/facade.h"

#include "console/controller/operations/console_operation.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/context/wizard_page.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

bool WizardServerOperation::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  ReadParts(element);
  Operation::Load(element);
  return true;
}

WizardServerValidator::WizardServerValidator() = default;
WizardServerValidator::~WizardServerValidator() = default;

bool WizardServerValidator::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  pluginName_ = element.GetAttribute("pluginName", "");
  commandModuleId_ = element.GetAttribute("commandForModuleID", "");
  operation_.Reset(new WizardServerOperation());
  operation_->Load(element);
  undoOperations_.clear();
  const xml::XmlNodeList undo = element.GetChildren("onFailure/serverValidator");
  for (int i = 0; undo.IsValid() && i < undo.GetCount(); ++i) {
    SharedPtr<WizardServerOperation> operation(new WizardServerOperation());
    if (operation->Load(undo.GetItem(i))) undoOperations_.push_back(operation);
  }
  return true;
}

bool WizardServerValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                     std::string& message, std::string& details) {
  message.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr || operation_.Get() == nullptr) {
    message = FormatErrorMessage(context);
    details = "General error (Invalid state).";
    return false;
  }
  OperationExecutionResult result;
  operation_->Execute(*context, &result, IsShowWaitDialog());
  if (result.GetResultCode() == ServerOperation::kDone) return true;
  message = FormatErrorMessage(context);
  details = result.GetMessage();
  for (const SharedPtr<WizardServerOperation>& undo : undoOperations_) {
    OperationExecutionResult ignored;
    undo->Execute(*context, &ignored, false);
  }
  return false;
}

bool WizardServerValidator::ConnectAndLogin(const HostID& server, WizardExecutionContext& context,
                                            const OperationRemoteHostParameters& host,
                                            CLVResponse& response, unsigned& channel) {
  return ConnectToRemoteHost(server, context, host, response, channel);
}

WizardExecutionContext* WizardServerValidator::ContextFor(IWizardPage* page,
                                                          IWizardExecutionServices* services) {
  if (page != nullptr && page->GetGenericExtension() != nullptr) {
    if (IWizardExecutionController* controller = page->GetGenericExtension()->GetController()) {
      if (WizardExecutionContext* context = controller->GetExecutionContext()) return context;
    }
  }
  return services != nullptr ? services->GetExecutionContext() : nullptr;
}

SharedPtr<OperationRemoteHostParameters> WizardServerValidator::DescribedHost() const {
  if (operation_.Get() == nullptr) return {};
  SharedPtr<OperationRemoteHostParameters> host = operation_->GetHostDescriptor();
  if (host.Get() == nullptr || host->IsEmpty()) return {};
  return host;
}

bool WizardServerValidator::ReachServer(WizardExecutionContext& context,
                                        LumivaneFacade::SocketServiceHandleHolder& holder,
                                        HostID& server, unsigned& channel, CLVResponse& reply) {
  server = context.GetHostID();
  channel = 0;
  const SharedPtr<OperationRemoteHostParameters> host = DescribedHost();
  if (host.Get() == nullptr) return true;
  server = host->GetHost(context);
  const bool loggedIn = ConnectAndLogin(server, context, *host, reply, channel);
  holder.Set(server, channel);
  return loggedIn;
}
