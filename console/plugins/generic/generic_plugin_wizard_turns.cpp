// The plug-in's turns around a described wizard's addition: the commands and validators its
// description runs before the device is added and once the wizard has finished, and the
// mirrored-device plug-in's partner access rules.
#include <vector>

#include "console/controller/commands/context/console_command_result.h"
#include "console/controller/iconsole.h"
#include "console/controller/operations/console_command.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "foundation/values/host_id/host_id.h"
#include "console/controller/commands/console_command_parameters.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/mirror/replication_rules.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/commands/wizard_command_condition.h"
#include "console/wizards/commands/wizard_command_descriptor.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/description/wizard_descriptor.h"
#include "console/wizards/pages/wizard_step_result.h"
#include "console/wizards/validators/validator_groups.h"

namespace {

// The commands of every condition of `conditions` that holds for the running wizard, in order.
std::vector<SharedPtr<WizardCommandDescriptor>> HoldingCommands(const WizardDescriptor::Commands& conditions,
                                                                IWizardExecutionController& controller) {
  std::vector<SharedPtr<WizardCommandDescriptor>> commands;
  for (const SharedPtr<WizardCommandCondition>& condition : conditions) {
    if (condition.Get() == nullptr || !condition->Evaluate(&controller)) continue;
    for (int i = 0; i < condition->GetCommandCount(); ++i) {
      if (const SharedPtr<WizardCommandDescriptor> command = condition->GetCommand(i); command.Get() != nullptr) {
        commands.push_back(command);
      }
    }
  }
  return commands;
}

}  // namespace

bool GenericPlugin::RunWizardCommand(const WizardCommandDescriptor& descriptor, IWizardExecutionContext& context,
                                     IConsoleCommandResult& result) {
  IConsoleCommand* command = GetConsoleCommand(descriptor.GetName());
  if (command == nullptr || console_ == nullptr) return false;
  ConsoleCommandParameters parameters;
  if (const SharedPtr<WizardCommandDescriptor::Parameters>& described = descriptor.GetParameters(); described.Get() != nullptr) {
    for (int i = 0; i < described->GetCount(); ++i) {
      const SharedPtr<OperationNamedParameter>& parameter = described->GetValueAt(i);
      if (parameter.Get() == nullptr) continue;
      std::string value;
      if (!parameter->GetValueFrom().empty()) {
        value = context.GetParameterValue(parameter->GetValueFrom());
      } else if (const SharedPtr<Expression> expression = parameter->GetExpression(); expression.Get() != nullptr) {
        value = expression->Evaluate(&context);
      }
      parameters.SetParameter(parameter->GetName(), value);
    }
  }
  console_->ExecConsoleCommand(GetCurrentHost(context).GetValueText(), context.GetParameterValue("deviceID"), *command,
                               parameters, command->GetDescription(), result, true);
  return true;
}

WizardStepResult GenericPlugin::MirrorWizardTurn(IWizardExecutionController& controller) {
  if (uid_ != kMirroredDevicePluginId || controller.GetExecutionContext() == nullptr) return WizardStepResult::Success();
  return GenericPluginExtensions::HA::ConfigureReplicationRules(*controller.GetExecutionContext());
}

void GenericPlugin::OnWizardFinished(IWizardExecutionController* controller) {
  if (controller == nullptr || controller->GetExecutionContext() == nullptr) return;
  MirrorWizardTurn(*controller);
  WizardExecutionContext& context = *controller->GetExecutionContext();
  const WizardDescriptor* wizard = FindWizard(context.GetRunWizardName());
  if (wizard == nullptr) return;
  const std::vector<SharedPtr<WizardCommandDescriptor>> commands = HoldingCommands(wizard->GetFinishedCommands(), *controller);
  if (commands.empty()) return;
  ConsoleCommandResult result;
  if (!RunWizardCommand(*commands.front(), context, result)) return;
  if (result.GetState() != IConsoleCommandResult::kSucceeded) {
    GetNotificationManager().ShowErrorEx("", result.GetMessage(), result.GetDetails(), false, nullptr);
  }
}

WizardStepResult GenericPlugin::OnWizardBeforeAddDevice(IWizardExecutionController* controller) {
  if (controller == nullptr || controller->GetExecutionContext() == nullptr) return WizardStepResult::Success();
  WizardExecutionContext& context = *controller->GetExecutionContext();
  if (const WizardDescriptor* wizard = FindWizard(context.GetRunWizardName()); wizard != nullptr) {
    const std::vector<SharedPtr<WizardCommandDescriptor>> commands = HoldingCommands(wizard->GetBeforeAddCommands(), *controller);
    if (const SharedPtr<WizardDescriptor::Validators>& validators = wizard->GetBeforeAddValidators(); validators.Get() != nullptr) {
      const WizardStepResult checked =
          RunValidatorGroups(*validators, controller->GetPage(controller->GetActiveIndex()), controller);
      if (!checked.succeeded) return checked;
    }
    for (const SharedPtr<WizardCommandDescriptor>& command : commands) {
      ConsoleCommandResult result;
      if (!RunWizardCommand(*command, context, result)) continue;
      if (result.GetState() != IConsoleCommandResult::kSucceeded) {
        GetNotificationManager().ShowErrorEx("", result.GetMessage(), result.GetDetails(), false, nullptr);
        return WizardStepResult::Failure(result.GetMessage(), result.GetDetails(), WizardStepResult::kErrorPage);
      }
      for (int i = 0; i < result.GetParameterCount(); ++i) {
        std::string name, value;
        result.GetParameterAt(i, name, value);
        context.SetParameterValue(name, value);
      }
    }
  }
  return MirrorWizardTurn(*controller);
}
