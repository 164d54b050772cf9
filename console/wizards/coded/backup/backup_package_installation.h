#pragma once

#include <string>

class HostID;
class WizardExecutionContext;

// The installation of the backup product's package on a Windows host, as the Hyper-V
// installation wizard and the install-package wizard run it from their summaries: the choices
// of the plug-in's pages ("paramRemoteHost", "paramUsername", "paramPassword", "packageFile"),
// their summary text, the check of the host before anything runs, the installation through
// RemoteInstaller and the outcome for the finish page. The password goes to the installer
// alone: no text here shows or logs it. UI thread (the installation blocks it).
namespace backup_installation {

// The two wizards differ in their success text and in how a Windows error they did not foresee
// reads: the Hyper-V wizard gives the system's text of the error, the install-package wizard
// the installer's own sentence.
enum class Flavour { kHyperV, kPackage };

// An account name split into its user and domain: "user@domain", "domain\user" (the at sign wins
// when both are there), or a user alone, whose domain is then `host`: a local account of the
// host being installed (a "." would name the console's own machine).
struct Account {
  std::string user;
  std::string domain;
};
Account SplitAccount(const std::string& name, const std::string& host);

// "HostName: ...\r\nUsername: ...\r\nDomain: ...\r\nInstallation package path: ..." with the
// package that the step installs ("packageFile"); each value as a summary shows it.
std::string SummaryText(const WizardExecutionContext& context);

// Why the installation cannot run: the host must be a host name or a dotted IPv4 address (no
// option, path, blank or second argument reaches the installer) and a package must be named;
// empty when it can.
std::string Refusal(const WizardExecutionContext& context);

// The identity of the backup server the installation made on `host`: port 9090, the name and
// the address, one of them resolved from the other by the backup model's host resolver (empty
// when that fails).
HostID InstalledServer(const std::string& host);

struct Outcome {
  std::string report;         // the finish page's "commandInfo"
  bool installed = false;     // "installedSuccessfully" becomes "true"
  std::string serverName;     // "storageServerName": the new server's identity text
};
// Installs the package; the choices must have passed Refusal.
Outcome Install(const WizardExecutionContext& context, Flavour flavour);

// The report of an installation's result code `result` (0 success) with the installer's own
// sentence `installerText`.
std::string ReportOf(int32_t result, const std::string& installerText, Flavour flavour);

// Writes the outcome into the context's parameters for the finish page and the caller.
void Record(WizardExecutionContext& context, const Outcome& outcome);

}  // namespace backup_installation
