#include "console/controller/commands/wizard_command_parameters_builder.h"

#include <exception>

#include "console/services/log_manager.h"
#include "control_client/command_builder.h"
#include "foundation/xml/document.h"

WizardCommandParametersBuilder::WizardCommandParametersBuilder(const std::string& commandName)
    : commandName_(commandName), builder_(std::make_unique<LVCommandBuilder>(commandName)) {}

WizardCommandParametersBuilder::WizardCommandParametersBuilder(const std::string& commandName,
                                                               const std::string& moduleId)
    : WizardCommandParametersBuilder(commandName) {
  SetModuleId(moduleId);
}

WizardCommandParametersBuilder::~WizardCommandParametersBuilder() = default;

void WizardCommandParametersBuilder::AddParameter(const std::string& name,
                                                  const std::string& value) {
  try {
    // A value XML cannot carry (a control character, a byte that is no UTF-8) would make the
    // whole command unreadable to the server: it is left out, and not logged (it may be a
    // secret).
    LVCommandBuilder alone(commandName_);
    alone.AddParam(name, value);
    if (!xml::IsReadableXml(alone.GetXml())) {
      GetLogManager().LogError(0,
                               "The command \"%s\" cannot carry the value of \"%s\": it holds "
                               "characters XML cannot carry",
                               commandName_.c_str(), name.c_str());
      return;
    }
    builder_->AddParam(name, value);
  } catch (const std::exception& error) {
    GetLogManager().LogError(0, "The command \"%s\" cannot carry the value of \"%s\": %s",
                             commandName_.c_str(), name.c_str(), error.what());
  }
}

void WizardCommandParametersBuilder::ImportParameters(const std::string& xml) {
  builder_->ImportParams(xml);
}

void WizardCommandParametersBuilder::SetModuleId(const std::string& moduleId) {
  builder_->SetModuleId(moduleId);
}

std::string WizardCommandParametersBuilder::GetCommandText() const { return builder_->GetXml(); }
