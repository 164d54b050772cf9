#pragma once

#include <string>

#include "console/wizards/controls/wizard_control_chosen_row_list.h"
#include "console/wizards/controls/wizard_control_list.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

class BackupServer;

// The lists of wizard pages from which the user picks an object that a server or the console
// knows: a storage server's targets, the backup servers, a backup server's pools, and the
// volumes of the wizard's "VolumesInfo". User-interface thread.

// "targetsList": the targets of the current server ("GetListTargets" behind the wait dialog) as
// alias, name and clustering; the first row is chosen. Reloaded at every parameter change.
class WizardControlTargetsList : public WizardControlChosenRowList {
 public:
  WizardControlTargetsList() = default;
  static const char* GetElementName() { return "targetsList"; }
  WizardPageControl* Clone() const override { return new WizardControlTargetsList(*this); }
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void Notify(const std::string& name, const std::string& value) override;
  void StoreWindowValue() override;
  void InitColumns(ui::ListView& list) override;
  void LoadItems(const HostID& server);

 protected:
  WizardControlTargetsList(const WizardControlTargetsList& other) = default;
};

// What the backup servers' and pools' lists share: the value is the chosen row's column 0, and
// a row remembered from the last reading is chosen again when the page comes back with the
// value's parameter set.
class WizardControlRememberingList : public WizardControlList {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  bool HandleEvent(int) override { return false; }
  void LoadFromContext() override;
  void StoreWindowValue() override;

 protected:
  WizardControlRememberingList() = default;
  WizardControlRememberingList(const WizardControlRememberingList& other) : WizardControlList(other) {}
};

// "storageServersList": the backup servers of the console's backup model, by display text and
// host name.
class WizardControlStorageServersList : public WizardControlRememberingList {
 public:
  WizardControlStorageServersList() = default;
  static const char* GetElementName() { return "storageServersList"; }
  WizardPageControl* Clone() const override { return new WizardControlStorageServersList(*this); }
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void InitColumns(ui::ListView& list) override;
  void LoadItems();

 protected:
  WizardControlStorageServersList(const WizardControlStorageServersList& other) = default;
};

// "storagePoolList": the active pools of the backup server whose address the parameter named
// by "backupServer" (else "HostID") holds, with path and the number of archives kept.
class WizardControlStoragePoolList : public WizardControlRememberingList {
 public:
  WizardControlStoragePoolList() = default;
  static const char* GetElementName() { return "storagePoolList"; }
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlStoragePoolList(*this); }
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void InitColumns(ui::ListView& list) override;
  void LoadItems(const BackupServer& server);
  const std::string& GetBackupServerParameter() const { return backupServer_; }

 protected:
  WizardControlStoragePoolList(const WizardControlStoragePoolList& other) = default;

 private:
  std::string backupServer_;
};

// "partitionsList": the volumes of "VolumesInfo" ("#"-separated records of
// "root|size|free|type" in bytes), Lumivane volumes only unless "Show all Volumes" is ticked,
// which it becomes by itself when there is none; the value is the chosen root followed by
// "StoragePoolRoot".
class WizardControlPartitionsList : public WizardControlList {
 public:
  WizardControlPartitionsList() = default;
  static const char* GetElementName() { return "partitionsList"; }
  WizardPageControl* Clone() const override { return new WizardControlPartitionsList(*this); }
  bool Save(const xml::XmlElement&) const override { return true; }
  bool HandleEvent(int) override { return false; }
  void SetValue(const std::string&) override {}
  bool PlaceOnPage(ControlRenderContext* context) override;
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  bool HandleCommand(int code, int windowId) override;
  void LoadFromContext() override;
  void StoreWindowValue() override;
  void InitColumns(ui::ListView& list) override;
  void LoadItems(const std::string& volumesInfo);

  bool IsShowAllVolumes() const { return showAllVolumes_; }
  bool IsCurrentTypeFound() const { return currentTypeFound_; }
  int GetShowAllCheckBoxId() const { return showAllCheckBoxId_; }

 protected:
  WizardControlPartitionsList(const WizardControlPartitionsList& other) : WizardControlList(other) {}

 private:
  void SetShowAllTicked(bool ticked);
  std::string volumesInfo_;
  std::string currentVolume_;
  bool showAllVolumes_ = false;
  bool currentTypeFound_ = false;
  int showAllCheckBoxId_ = 0;
  ui::CheckBox* showAllCheckBox_ = nullptr;
};

// The caption key of a volume type: 0 local, 1 Lumivane, 2 CSV, 3 network, others undefined.
const char* VolumeTypeCaptionKey(int type);
