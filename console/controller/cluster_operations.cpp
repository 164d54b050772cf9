// The console's clusters on their servers: creating and removing a cluster, adding a server to
// one and taking a server out, each keeping the members' cluster options in step with the
// console's cluster record.
#include <memory>
#include <string>

#include "console/controller/cluster_wizards.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr char kNodeSeparator[] = ",";
constexpr char kClusterName[] = "ClusterName";
constexpr char kClusterGuid[] = "ClusterGUID";
constexpr char kClusterSync[] = "ClusterSync";
constexpr char kClusterHeartbeat[] = "ClusterHeartbeat";
constexpr char kClusterNodes[] = "ClusterNodes";
constexpr char kClusterSettingsVersion[] = "ClusterSettingsVersion";

// Writes one cluster option to the server. A refusal, or a command that got no reply, is shown
// with the server, the option and the server's description, and gives false: the caller stops,
// for the members would otherwise hold settings the user was never told about.
bool WriteClusterOption(const HostID& server, const char* option, const std::string& value) {
  CLVResponse reply;
  const int result = LumivaneFacade::SetSrvOptionsParam(server, &reply, option, value, 0);
  if (result == 0 && reply.IsOK()) return true;
  const LocalizationManager& texts = GetLocalizationManager();
  // A command refused before it was sent carries its reason; one that got no reply, none.
  std::string details = reply.GetDescription();
  if (details.empty()) {
    details = result != 0 ? texts.GetText("IDS_MSG_ERR_CLUSTER_OPTION_NOT_DELIVERED")
                          : reply.GetStatusMessage();
  }
  GetNotificationManager().ShowErrorEx(
      texts.GetText("IDS_MSG_ERR_CLUSTER_SETTINGS_NOT_WRITTEN"),
      texts.FormatText("IDS_MSG_ERR_CLUSTER_OPTION_NOT_WRITTEN", option, server.GetValueText()),
      details, false, nullptr);
  return false;
}

// The cluster's nodes and settings version, as every member keeps them.
bool WriteMembership(const HostID& server, const Cluster& cluster) {
  return WriteClusterOption(server, kClusterNodes, cluster.GetNodesText(kNodeSeparator)) &&
         WriteClusterOption(server, kClusterSettingsVersion,
                            std::to_string(cluster.GetSettingsVersion()));
}

bool WriteMembershipToEveryNode(const Cluster& cluster) {
  for (unsigned index = 0; index < cluster.GetNodeCount(); ++index) {
    const SharedPtr<Connection> node = cluster.GetNode(index);
    if (node.Get() != nullptr && !WriteMembership(node->GetHostID(), cluster)) return false;
  }
  return true;
}

}  // namespace

void ConsoleFrontController::RunAddServerToClusterWizard(HostID& added,
                                                         const SharedPtr<Cluster>& cluster,
                                                         const SharedPtr<Connection>& connection) {
  added = HostID();
  if (clusterWizards_ == nullptr) return;
  const std::unique_ptr<IAddServerToClusterWizard> wizard =
      clusterWizards_->MakeAddServerToClusterWizard();
  wizard->SetCluster(cluster);
  wizard->SetConnection(connection);
  if (wizard->DoModal() != ui::id::kOk && !wizard->IsApplied()) return;
  const SharedPtr<Cluster> joined = wizard->GetCluster();
  const SharedPtr<Connection> server = wizard->GetConnection();
  if (server.Get() == nullptr) return;
  added = server->GetHostID();
  if (joined.Get() == nullptr) return;

  const bool written =
      WriteClusterOption(added, kClusterName, joined->GetName()) &&
      WriteClusterOption(added, kClusterGuid, joined->GetGUID()) &&
      WriteClusterOption(added, kClusterSync, joined->GetSyncChannelsText(kNodeSeparator)) &&
      WriteClusterOption(added, kClusterHeartbeat,
                         joined->GetHeartbeatChannelsText(kNodeSeparator)) &&
      WriteMembershipToEveryNode(*joined);
  if (!written) return;
  UpdateClusterItem(joined);
  if (wizard->IsAddAnother()) {
    HostID another;
    RunAddServerToClusterWizard(another, joined, {});
  }
}

SharedPtr<Cluster> ConsoleFrontController::CreateCluster() {
  if (clusterWizards_ == nullptr) return {};
  const std::unique_ptr<ICreateClusterWizard> wizard = clusterWizards_->MakeCreateClusterWizard();
  if (wizard->DoModal() != ui::id::kOk) return {};
  const std::string name = wizard->GetClusterName();
  if (name.empty()) return {};
  const SharedPtr<Cluster> cluster(new Cluster(name));
  if (!GetClustersStorage().AddCluster(cluster)) return {};
  UpdateClusterItem(cluster);
  if (wizard->IsAddServerRequested()) {
    HostID added;
    RunAddServerToClusterWizard(added, cluster, {});
  }
  return cluster;
}

void ConsoleFrontController::RemoveCluster(const SharedPtr<Cluster>& cluster) {
  if (cluster.Get() == nullptr) return;
  const std::string question =
      GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_CLUSTER", cluster->GetName());
  if (GetNotificationManager().AskYesNo("", question, nullptr) != ui::id::kYes) return;
  GetClustersStorage().RemoveCluster(cluster);
  SelectClustersRoot();
}

void ConsoleFrontController::RemoveHostFromCluster(const SharedPtr<Connection>& connection,
                                                   bool silent) {
  if (connection.Get() == nullptr) return;
  const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByConnection(connection);
  if (cluster.Get() == nullptr) return;
  const HostID removed = connection->GetHostID();
  if (!silent) {
    const std::string question = GetLocalizationManager().FormatText(
        "IDS_MSG_QUESTION_REMOVE_FROM_CLUSTER", removed.GetIPAddressText());
    if (GetNotificationManager().AskYesNo("", question, nullptr) != ui::id::kYes) return;
  }
  cluster->RemoveNode(connection);
  // The members get the version after the removal, as a server that joins gets the version
  // after its joining, so that members and record agree.
  if (!WriteMembershipToEveryNode(*cluster)) return;
  for (const char* option : {kClusterName, kClusterGuid, kClusterSync, kClusterHeartbeat,
                             kClusterNodes, kClusterSettingsVersion}) {
    if (!WriteClusterOption(removed, option, "")) return;
  }
  AddHostAndRebuild(*connection);
}

void ConsoleFrontController::SelectClusterDevice(const SharedPtr<Cluster>& cluster,
                                                 const HostID& server,
                                                 const std::string& deviceName) {
  if (cluster.Get() == nullptr) return;
  RefreshAllHosts();
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    tree->RebuildTree();
    tree->SelectClusterDevice(cluster, server, deviceName);
  }
  SaveConfiguration();
}
