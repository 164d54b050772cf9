#pragma once

#include <string>

#include "console/wizards/coded/backup/wizard_page_add_esx_server_summary.h"
#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"

class BackupServer;
class ESXServer;
class WizardExecutionContext;

// The wizard that connects an ESX host to one of the console's backup servers: the welcome
// page when the product shows one, the connection options the plug-ins of the backup product
// declare (one page per level of their tree, five at most; none when there is a single option
// and the product asks for no option page), the chosen option's described pages (which set
// "ESXAddress", "UserName", "Password" and "storageServerName"), the summary, whose Next
// registers the host, and the finish page with the outcome. Back onto an option page takes the
// pages behind it out. Help opens the active page's topic ("adding_esx_servers.htm" without
// one) in the backup product's help. Shown modally on the UI thread; the starter reads the
// chosen backup server and the registered ESX server afterwards.
class WizardAddESXServer : public CodedWizardSheet {
 public:
  // The option pages, one per level of the options' tree.
  static constexpr int kOptionPages = 5;
  // The plug-ins' creation steps of every device group.
  static constexpr int kAllGroups = 11;
  static constexpr char kDefaultHelpTopic[] = "adding_esx_servers.htm";

  WizardAddESXServer(const SharedPtr<BackupServer>& server, const SharedPtr<WizardAddDeviceSettings>& settings,
                     bool aero);
  ~WizardAddESXServer() override;

  // 98 the error page; 99 builds the chosen option's pages; any other code -1.
  int ResolveNextStep(int step) override;
  // Every page offers Help: a page without a topic of its own opens the wizard's.
  void PrepareActivePage() override;

  // The console's backup server of the address in "storageServerName"; empty when none.
  SharedPtr<BackupServer> GetSelectedBackupServer();
  // The ESX server the summary registered; empty when none was.
  SharedPtr<ESXServer> GetCreatedESXServer();
  // Keeps the registered ESX server in the wizard's context.
  static void SetCreatedESXServer(WizardExecutionContext& context, const SharedPtr<ESXServer>& esx);

  const SharedPtr<BackupServer>& GetBackupServer() const { return server_; }
  WizardPageAddESXServerSummary& summary_page() { return summary_; }
  WizardPageAddESXServerFinish& finish_page() { return finish_; }

 protected:
  void OnHelpCommand() override;

 private:
  SharedPtr<BackupServer> server_;
  WizardPageAddESXServerSummary summary_;
  WizardPageAddESXServerFinish finish_;
};
