#pragma once

#include <string>

#include "console/shell/panes/console_controls_view_controller.h"
#include "console/wizards/controls/wizard_control_list.h"

class ArchivesListCtrl;
class BackupServer;
class SnapinItem;

// The control of "archivesList": the backup archives of the machine the wizard restores to
// ("MachineGUID" up to its "#"), or with its check box every archive of its backup server's
// first storage pool that fits the machine's hypervisor, in the console's archives list. Its
// backup server is the one whose address the parameter named by `backupServer` holds ("HostID"
// when unnamed), looked up whenever the page is entered going forward. The value is the chosen
// archive's machine key (`fromColumn` 100; any other column gives the empty value), and
// `exportValues` copy the archive's fields by name into wizard parameters. It sends nothing to
// the server: everything comes from the console's model. User-interface thread.
class WizardControlArchivesList : public WizardControlList, private IConsoleControlsViewController {
 public:
  static constexpr int kMachineKeyColumn = 100;

  WizardControlArchivesList();
  ~WizardControlArchivesList() override;
  WizardControlArchivesList& operator=(const WizardControlArchivesList&) = delete;

  static const char* GetElementName() { return "archivesList"; }

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement&) const override { return true; }
  WizardPageControl* Clone() const override { return new WizardControlArchivesList(*this); }
  bool HandleEvent(int) override { return false; }
  // The archives list in place of the list window, then the show-all check box below it.
  bool PlaceOnPage(ControlRenderContext* context) override;
  // Going forward: the server and the machine anew, then the rows, the selection and the value.
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void SetValue(const std::string&) override {}
  // A click on the check box refills the list; it is never counted as handled.
  bool HandleCommand(int code, int windowId) override;
  // Selects the archive chosen last when the bound parameter holds a value, else the first row.
  void LoadFromContext() override;
  // The chosen archive becomes the value and the exports.
  void StoreWindowValue() override;
  void InitColumns(ui::ListView&) override {}

  // Fills the list from the server's model (nothing without the list or the server).
  void ShowArchives();

  ArchivesListCtrl* GetArchivesList() const;
  const SharedPtr<BackupServer>& GetBackupServer() const { return server_; }
  const std::string& GetMachineGUID() const { return machineGUID_; }
  bool IsShowAll() const { return showAll_; }
  int GetCheckBoxId() const { return checkBoxId_; }

 protected:
  WizardControlArchivesList(const WizardControlArchivesList& other);

 private:
  void OnControlEvent(int code, const SharedPtr<SnapinItem>& item) override;
  // The pool's archives fit for the machine (all, Hyper-V or ESX ones, or none).
  uint32_t FormatMask() const;

  std::string backupServerParameter_;
  SharedPtr<BackupServer> server_;
  std::string machineGUID_;
  bool showAll_ = false;
  SharedPtr<SnapinItem> selected_;
  int checkBoxId_ = 0;
  ui::CheckBox* checkBox_ = nullptr;
};
