#pragma once

#include <string>

#include "console/controller/cluster_wizards.h"
#include "console/wizards/cluster/clustered_storage_state.h"
#include "console/wizards/cluster/storage_servers_page.h"
#include "console/wizards/cluster/storage_settings_pages.h"
#include "console/wizards/coded/bases/clv_property_sheet.h"

// The clustered-storage wizard: one storage mirrored over two or three servers of a cluster.
// The name, options and servers pages fill its state; Next on the servers page creates the
// storage; the finish page lists the targets made. What was made stays made, whatever button
// ends the wizard. UI thread (the creation's worker uses the state while its dialog runs).
class CreateClusteredStorage : public CLVPropertySheet,
                               public ICreateClusteredStorageWizard,
                               public ClusteredStorageState {
 public:
  CreateClusteredStorage();
  CreateClusteredStorage(const CreateClusteredStorage&) = delete;
  CreateClusteredStorage& operator=(const CreateClusteredStorage&) = delete;

  void SetCluster(const SharedPtr<Cluster>& cluster) override { ClusteredStorageState::SetCluster(cluster); }
  void SetConnection(const SharedPtr<Connection>& connection) override { SetInitialServer(connection); }
  // ui::id::kOk when the user pressed Finish, else ui::id::kCancel.
  int DoModal() override;
  bool GetCreatedTarget(int index, SharedPtr<Connection>* connection, std::string* targetName) const override {
    return GetResult(index, connection, targetName);
  }

  WizardPageStorageName& NamePage() { return namePage_; }
  WizardPageStorageOptions& OptionsPage() { return optionsPage_; }
  WizardPageStorageServers& ServersPage() { return serversPage_; }
  WizardClusteredStorageFinishPage& FinishPage() { return finishPage_; }

 protected:
  // The caption's help button has nothing to show in this wizard.
  void OnHelpCommand() override {}

 private:
  WizardPageStorageName namePage_;
  WizardPageStorageOptions optionsPage_;
  WizardPageStorageServers serversPage_;
  WizardClusteredStorageFinishPage finishPage_;
};
