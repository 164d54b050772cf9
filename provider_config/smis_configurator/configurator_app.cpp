#include "provider_config/smis_configurator/configurator_app.h"

#include "platform/ui/app/profile.h"
#include "provider_config/smis_configurator/command_line_info.h"
#include "provider_config/smis_configurator/configurator_dialog.h"
#include "provider_config/smis_configurator/dialog_templates.h"

int RunConfigurator(const std::vector<std::string>& arguments) {
  ui::SetProfileRoot(kConfiguratorProfileKey);
  RegisterConfiguratorTemplates();
  LocalCommandLineInfo command_line;
  command_line.ParseCommandLine(arguments);

  CConfiguratorDlg dialog;
  dialog.m_configFile = command_line.m_configFile;
  dialog.m_noRestart = command_line.m_noRestart;
  return dialog.DoModal();
}

CConfiguratorApp::CConfiguratorApp(std::vector<std::string> arguments) : ui::Application(std::move(arguments)) {}

bool CConfiguratorApp::InitInstance() {
  ui::Application::InitInstance();
  const std::vector<std::string>& arguments = Arguments();
  RunConfigurator(arguments.empty() ? arguments : std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  return false;
}
