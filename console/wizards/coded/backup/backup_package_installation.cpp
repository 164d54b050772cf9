#include "console/wizards/coded/backup/backup_package_installation.h"

#include <cstdint>

#include "console/backup/client/facade/remote_installer.h"
#include "console/backup/model/esx_host_resolver.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/target/wizard_result_page.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "foundation/system/system_error_text.h"
#include "foundation/values/host_id/host_id.h"

namespace backup_installation {

namespace {

constexpr uint32_t kInstallerNewerVersion = 1603;
constexpr uint32_t kWmiNamespaceNotFound = 0x80041002u;

std::string Host(const WizardExecutionContext& context) { return context.GetParameterValue("paramRemoteHost"); }

}  // namespace

Account SplitAccount(const std::string& name, const std::string& host) {
  if (const std::size_t at = name.find('@'); at != std::string::npos) return {name.substr(0, at), name.substr(at + 1)};
  if (const std::size_t slash = name.find('\\'); slash != std::string::npos) {
    return {name.substr(slash + 1), name.substr(0, slash)};
  }
  return {name, host};
}

std::string SummaryText(const WizardExecutionContext& context) {
  const std::string host = Host(context);
  const Account account = SplitAccount(context.GetParameterValue("paramUsername"), host);
  std::string text = "HostName: ";
  text.append(WizardResultPage::ShownValue(host)).append("\r\nUsername: ");
  text.append(WizardResultPage::ShownValue(account.user)).append("\r\nDomain: ");
  text.append(WizardResultPage::ShownValue(account.domain)).append("\r\nInstallation package path: ");
  return text.append(WizardResultPage::ShownValue(context.GetParameterValue("packageFile")));
}

std::string Refusal(const WizardExecutionContext& context) {
  const std::string host = Host(context);
  if (!RemoteInstaller::IsValidHost(host)) {
    return GetLocalizationManager().FormatText("IDS_MSG_ERR_BACKUP_INSTALLATION_HOST_INVALID",
                                               WizardResultPage::ShownValue(host).c_str());
  }
  if (context.GetParameterValue("packageFile").empty()) {
    return GetLocalizationManager().GetText("IDS_MSG_ERR_BACKUP_INSTALLATION_NO_PACKAGE");
  }
  return {};
}

HostID InstalledServer(const std::string& host) {
  // The backup product names its hosts one way: an address gets its name, a name its address,
  // each by the backup model's resolver, and the port 9090.
  return ResolveEsxHostID(host);
}

std::string ReportOf(int32_t result, const std::string& installerText, Flavour flavour) {
  const LocalizationManager& texts = GetLocalizationManager();
  if (result == 0) {
    return texts.GetText(flavour == Flavour::kHyperV ? "IDS_WIZARD_ADD_HYPERV_PROCESS_STARTED"
                                                     : "IDS_WIZARD_BACKUP_INSTALLATION_PROCESS_STARTED");
  }
  const uint32_t code = static_cast<uint32_t>(result);
  uint32_t windowsError = 0;
  const bool win32 = Win32ErrorFromHResult(code, windowsError);
  std::string report = "Installation failed. ";
  if (win32 && windowsError == kInstallerNewerVersion) return report.append(texts.GetText("IDS_ERR_MSG_ALREADY_HAVE_NEWER_VERSION"));
  if (code == kWmiNamespaceNotFound) return report.append(texts.GetText("IDS_ERR_MSG_WMI_NAMESPACE_NOT_FOUND"));
  if (flavour == Flavour::kPackage) return report.append(installerText);
  if (win32) return report.append(GetSystemErrorText(windowsError));
  return report.append("Error code: ").append(std::to_string(result));
}

Outcome Install(const WizardExecutionContext& context, Flavour flavour) {
  const std::string host = Host(context);
  const Account account = SplitAccount(context.GetParameterValue("paramUsername"), host);
  std::string installerText;
  RemoteInstaller installer;
  const int32_t result = installer.RemoteInstall(host, account.user, context.GetParameterValue("paramPassword"),
                                                 account.domain, context.GetParameterValue("packageFile"), 0,
                                                 installerText);
  Outcome outcome;
  outcome.report = ReportOf(result, installerText, flavour);
  if (result == 0) {
    outcome.installed = true;
    outcome.serverName = InstalledServer(host).GetValueText();
  }
  return outcome;
}

void Record(WizardExecutionContext& context, const Outcome& outcome) {
  context.SetParameterValue(WizardPageCommandInfoFinish::kReportParameter, outcome.report);
  if (!outcome.installed) return;
  context.SetParameterValue("installedSuccessfully", "true");
  context.SetParameterValue("storageServerName", outcome.serverName);
}

}  // namespace backup_installation
