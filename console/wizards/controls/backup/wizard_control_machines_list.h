#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/wizards/controls/wizard_control_list.h"

class BackupServer;
class CHeaderCtrlEx;
class ESXServer;
class Hypervisor;
class VirtualHostInfo;

// The control of "machinesList": the virtual machines the console's backup servers know on
// their ESX and Hyper-V hosts, one row per machine, chosen one at a time or ticked (check
// boxes), from the console's model alone. The description's `filter` (its `type` and the
// `backupServer`, `esxServer` and `hyperVServer` children, expressions all) decides which
// servers and hosts are listed; it is resolved once, when the control is placed. With the key
// column (`fromColumn` 101) a chosen machine's value is its full name and its backup server's
// identity joined by "#", and choices of one backup server grey the rows of the others;
// `keepBackupServerInParam` names a parameter that receives the backup server of the choice.
// User-interface thread.
class WizardControlMachinesList : public WizardControlList {
 public:
  static constexpr int kMachineKeyColumn = 101;
  static constexpr char kValueSeparator[] = "#";

  enum FilterType {
    kNone = 0,
    kAllESX,
    kAllHyperV,
    kBackupESX,
    kBackupHyperV,
    kOnlyESX,
    kOnlyHyperV,
    kBackupESXAndHyper,
    kAllBackupServers,
  };
  // What is listed, resolved against the console's backup servers.
  struct MachinesFilter {
    int type = kNone;
    SharedPtr<BackupServer> server;
    SharedPtr<ESXServer> esx;
    SharedPtr<Hypervisor> hyperV;
  };

  WizardControlMachinesList();
  ~WizardControlMachinesList() override;
  WizardControlMachinesList& operator=(const WizardControlMachinesList&) = delete;

  static const char* GetElementName() { return "machinesList"; }
  // "#", the separator of a machine key's two parts.
  static const char* GetValueSeparator() { return kValueSeparator; }
  // The name of filter type 1 to 8; the empty text for any other number.
  static std::string GetMachinesFilterTypeName(int type);
  // The number of a filter type's name (compared case-sensitively); 0 for any other text.
  static int ParseFilterType(const std::string& name);
  // A machine's full size in the size column: GiB with one decimal, at least four characters.
  static std::string SizeText(uint64_t bytes);
  // The filter of `type` with its servers looked up from the expressions' values.
  static MachinesFilter MakeFilter(int type, const std::string& backupServer, const std::string& esxServer,
                                   const std::string& hyperVServer);

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement&) const override { return true; }
  WizardPageControl* Clone() const override { return new WizardControlMachinesList(*this); }
  bool HandleEvent(int) override { return false; }
  // The list base's window with per-row colours, then the filter resolved.
  bool PlaceOnPage(ControlRenderContext* context) override;
  // Going forward with a "HostID" the console knows: the rows, the choice and the value.
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  // Chooses the rows of the machine keys in `text` (split at the delimiter) while no row is
  // chosen; before the window exists, the choice waits for the next LoadFromContext.
  void SetValue(const std::string& text) override;
  // An empty bound parameter: the base's (the first row with autoSelectItem); else the chosen
  // rows marked in the window.
  void LoadFromContext() override;
  // Reads the ticked or selected rows into the value, the current backup server and the
  // backup server parameter.
  void StoreWindowValue() override;
  // The header's check box (code 9) ticks every row, the next click clears them; never handled.
  bool HandleCommand(int code, int windowId) override;
  void InitColumns(ui::ListView& list) override;
  // Every row anew from the filter.
  void LoadItems();

  const MachinesFilter& GetFilter() const { return filter_; }
  const SharedPtr<BackupServer>& GetCurrentBackupServer() const { return current_; }
  bool IsCheckBoxMode() const { return IsMultiselect() && GetCheckBoxes() == 1; }
  CHeaderCtrlEx* GetHeader() const { return header_.get(); }

 protected:
  WizardControlMachinesList(const WizardControlMachinesList& other);

 private:
  void AddESXMachines(const SharedPtr<BackupServer>& server, const ESXServer& esx);
  void AddHyperVMachines(const SharedPtr<BackupServer>& server, const Hypervisor& hyperV);
  void AddServerMachines(const SharedPtr<BackupServer>& server, bool esx, bool hyperV);
  // The value of `row`: its machine key or the text of column `fromColumn`.
  std::string RowItem(const ui::ListView& list, int row) const;
  // The two hidden columns' indexes in the current layout.
  int KeyColumn() const;
  void GreyOtherServersRows();
  bool ChoosesServer() const;

  bool allTicked_ = false;
  MachinesFilter filter_;
  std::string keepBackupServerParameter_;
  SharedPtr<BackupServer> current_;
  bool pendingValue_ = false;
  bool updating_ = false;
  std::string typeExpression_;
  std::string backupServerExpression_;
  std::string esxServerExpression_;
  std::string hyperVServerExpression_;
  std::unique_ptr<CHeaderCtrlEx> header_;
};
