// The console commands of a plug-in description: reading them, their configuration pages and
// running them through the console.
#include "console/controller/commands/console_command.h"
#include "console/controller/commands/console_command_parameters.h"
#include "console/controller/commands/context/console_command_result.h"
#include "console/controller/iconsole.h"
#include "console/model/device_interfaces.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/commands/command_configuration.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/element.h"

void GenericPlugin::LoadCommands(const xml::XmlElement& root) {
  ForEachChildNamed(FirstChildNamed(root, "commands", false), "command", false,
                    [&](const xml::XmlElement& element) {
    SharedPtr<ConsoleCommand> command(new ConsoleCommand());
    command->Load(element);
    if (!command->IsValid()) return;
    commands_[command->GetName()] = command;
    SharedPtr<CommandConfiguration> configuration(new CommandConfiguration());
    configuration->Load(FirstChildNamed(element, CommandConfiguration::kElementName, false));
    if (configuration->HasPages()) {
      configurations_[command->GetName()] = configuration;
    } else {
      configurations_.erase(command->GetName());
    }
  });
}

void GenericPlugin::LocalizeCommands() {
  for (const auto& [name, command] : commands_) command->Localize(this);
}

IConsoleCommand* GenericPlugin::GetConsoleCommand(const std::string& name) {
  const auto found = commands_.find(name);
  return found != commands_.end() ? found->second.Get() : nullptr;
}

int GenericPlugin::AddCommandPages(const std::string& command, IWizardExecutionContext* context,
                                   IWizardPagesRegistrator* registrator) {
  pages_.clear();
  const auto found = configurations_.find(command);
  if (found == configurations_.end() || context == nullptr || registrator == nullptr) return 0;
  const SharedPtr<CommandConfiguration> configuration = found->second;
  for (int i = 0; i < configuration->GetPageCount(); ++i) {
    pages_.push_back(std::make_unique<WizardPageGeneric>(configuration->GetPage(i), this,
                                                         context->GetPageTemplateId()));
    registrator->RegisterPage(pages_.back().get());
  }
  return 0;
}

int GenericPlugin::RunConsoleCommand(const HostID& server, IDevice* device, IConsoleCommand* command,
                                     IConsoleCommandParameters* parameters,
                                     IConsoleCommandResult* result) {
  if (command == nullptr || console_ == nullptr) return 0;
  ConsoleCommandParameters ownParameters;
  if (parameters == nullptr) parameters = &ownParameters;
  std::string deviceId;
  if (device != nullptr) {
    parameters->SetParameter(IConsoleCommandExecutionContext::kDeviceType, device->GetParameter("DeviceType"));
    deviceId = device->GetDeviceId();
  }
  ConsoleCommandResult ownResult;
  if (result == nullptr) result = &ownResult;
  console_->ExecConsoleCommand(server.GetValueText(), deviceId, *command, *parameters,
                               command->GetDescription(), *result, true);
  const int state = result->GetState();
  if (state != IConsoleCommandResult::kFailed && state != IConsoleCommandResult::kHostConnectionFailed) {
    return 0;
  }
  std::string text = result->GetMessage();
  if (!text.empty()) text.append("\n");
  text.append(result->GetDetails());
  GetNotificationManager().ShowErrorEx("", text, command->GetDescription(), false, nullptr);
  return -1;
}
