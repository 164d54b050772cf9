// The controller's run of a console command: its context, validation, confirmation,
// initialisation, configuration pages and execution behind the progress dialog.
#include <memory>

#include "console/controller/command_wizards.h"
#include "console/controller/commands/console_command_parameters.h"
#include "console/controller/commands/context/console_command_context.h"
#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/window/messages.h"

namespace {

SharedPtr<Connection> FindConnection(const std::string& serverText) {
  SharedPtr<Connection> connection;
  GetConnectionsStorage().GetConnection(HostID(serverText), connection);
  return connection;
}

// Every pair of the context, in its order.
IConfigureCommandWizard::NamedValues ContextValues(const ConsoleCommandContext& context) {
  IConfigureCommandWizard::NamedValues values;
  for (int i = 0; i < context.GetParametersCount(); ++i) {
    std::string name;
    std::string value;
    context.GetParameterAt(i, name, value);
    values.emplace_back(name, value);
  }
  return values;
}

}  // namespace

void ConsoleFrontController::ExecConsoleCommand(const std::string& serverText,
                                                const std::string& deviceId,
                                                IConsoleCommand& command,
                                                IConsoleCommandParameters& parameters,
                                                const std::string& title,
                                                IConsoleCommandResult& result, bool showProgress) {
  ConsoleCommandContext context;
  context.SetHostID(serverText);
  context.SetDeviceID(deviceId);
  context.SetCommand(&command);
  if (!deviceId.empty()) {
    if (const SharedPtr<Connection> connection = FindConnection(serverText); connection.Get()) {
      if (const SharedPtr<Device> device = connection->FindDeviceById(deviceId); device.Get()) {
        context.CopyFrom(device.Get());
      }
    }
  }

  if (!command.Validate(context)) return;
  const std::string confirmation = command.GetConfirmationText();
  if (!confirmation.empty() &&
      GetNotificationManager().AskYesNo("", confirmation, nullptr) != ui::id::kYes) {
    return;
  }
  command.Initialize(context, nullptr, result);
  context.CopyFrom(&result);
  context.CopyFrom(&parameters);

  if (command.HasConfiguration() == 1) {
    if (const SharedPtr<Connection> connection = FindConnection(serverText); connection.Get()) {
      const SharedPtr<Device> device = connection->FindDeviceById(deviceId);
      if (device.Get() == nullptr) {
        GetLogManager().LogError(0, "%s", "ConsoleFrontController::ExecConsoleCommand>> Device not found!");
        return;
      }
      if (commandWizards_ == nullptr) return;
      std::unique_ptr<IConfigureCommandWizard> wizard =
          commandWizards_->MakeConfigureDeviceCommand(HostID(serverText), device, &command);
      wizard->CopyParametersToContext(ContextValues(context));
      const int ended = wizard->DoModal();
      if (ended == ui::id::kCancel || ended == 0) return;
      for (int i = 0; i < wizard->GetParametersCount(); ++i) {
        std::string name;
        std::string value;
        wizard->GetParameterAt(i, name, value);
        if (name.empty()) continue;
        // A value whose control is disabled does not count: the command gets the empty text.
        parameters.SetParameter(name, wizard->IsParameterEnabled(name) ? value : std::string());
      }
    }
  }
  context.CopyFrom(&parameters);

  if (command.GetRunMode() != 1) return;
  RunCommandAsync(context, result, title, command.GetProgressMode() == 1, nullptr, showProgress);
}
