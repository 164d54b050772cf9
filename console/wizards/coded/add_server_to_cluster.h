#pragma once

#include <string>

#include "console/controller/cluster_wizards.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/wizards/coded/add_server/add_server_wizard_state.h"
#include "console/wizards/coded/add_server/wizard_add_server_to_cluster_finish_page.h"
#include "console/wizards/coded/add_server/wizard_page_auth_settings.h"
#include "console/wizards/coded/add_server/wizard_page_cluster_networks.h"
#include "console/wizards/coded/add_server/wizard_page_host_address.h"
#include "console/wizards/coded/add_server/wizard_page_select_cluster.h"
#include "console/wizards/coded/bases/clv_property_sheet.h"
#include "foundation/memory/shared_ptr.h"

// The wizard that adds a storage server to a cluster of the console: the cluster (one kept or
// a new one), the server, its login when the default one is refused, the cluster's networks
// when it has no server yet, and whether to add another. It changes the console's model only
// (clusters, saved connections, the cluster's networks and nodes); what it did before a
// Cancel stays done. The controller writes the cluster's options to the servers afterwards.
// UI thread.
class AddServerToCluster : public CLVPropertySheet,
                           public IAddServerToClusterWizard,
                           public IAddServerWizardState {
 public:
  static constexpr char kNetworkSeparator[] = ";";

  AddServerToCluster();
  AddServerToCluster(const AddServerToCluster&) = delete;
  AddServerToCluster& operator=(const AddServerToCluster&) = delete;

  void SetCluster(const SharedPtr<Cluster>& cluster) override { cluster_ = cluster; }
  void SetConnection(const SharedPtr<Connection>& connection) override { connection_ = connection; }
  SharedPtr<Cluster> GetCluster() const override { return cluster_; }
  SharedPtr<Connection> GetConnection() const override { return connection_; }
  bool IsAddAnother() const override { return addAnotherServer_; }
  // The page the wizard opens on: the server address page (1) when a cluster was given.
  int GetStartPage() const { return cluster_.Get() != nullptr ? 1 : 0; }

  // ui::id::kOk when the user pressed Finish, else ui::id::kCancel.
  int DoModal() override;
  // The authentication page added the server and closed the wizard.
  bool IsApplied() const override { return serverAdded_; }
  bool IsServerAdded() const { return serverAdded_; }

  std::string GetNetworkSeparator() const override { return kNetworkSeparator; }
  void SetNetworks(const std::string& sync, const std::string& heartbeat) override;
  bool IsClusterEmpty() const override;
  void SetServerAdded(bool added) override { serverAdded_ = added; }
  bool IsAddAnotherServer() const override { return addAnotherServer_; }
  void SetAddAnotherServer(bool another) override { addAnotherServer_ = another; }
  void CloseAsCancelled() override;

  WizardPageSelectCluster& SelectClusterPage() { return selectCluster_; }
  WizardPageHostAddress& HostAddressPage() { return hostAddress_; }
  WizardPageAuthSettings& AuthSettingsPage() { return authSettings_; }
  WizardPageClusterNetworks& NetworksPage() { return networks_; }
  WizardAddServerToClusterFinishPage& FinishPage() { return finish_; }

 protected:
  // The caption's help button has nothing to show in this wizard.
  void OnHelpCommand() override {}

 private:
  SharedPtr<Cluster> cluster_;
  SharedPtr<Connection> connection_;
  WizardPageSelectCluster selectCluster_;
  WizardPageHostAddress hostAddress_;
  WizardPageAuthSettings authSettings_;
  WizardPageClusterNetworks networks_;
  WizardAddServerToClusterFinishPage finish_;
  std::string syncNetworks_;
  std::string heartbeatNetworks_;
  bool serverAdded_ = false;
  bool addAnotherServer_ = false;
};
