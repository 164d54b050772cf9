// The suite base of the cluster operations' tests against three storage services on loopback
// (node N on 127.B.0.N with the standard ports): the members logged in and held by the store, a
// cluster with its channels, the cluster options as each member keeps them, and the cluster
// wizards answered by script (the console's own are the cluster wizards' tests).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/cluster_wizards.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/messages.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/storage_nodes.h"

namespace cluster_testing {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using test_support::StorageNodes;

const char* const kClusterOptions[] = {"ClusterName", "ClusterGUID", "ClusterSync",
                                       "ClusterHeartbeat", "ClusterNodes", "ClusterSettingsVersion"};

// How one run of the add-server wizard ends: the server it adds to the cluster it was given (as
// the real wizard's pages do), the button, and whether another server is asked for.
struct AddServerRun {
  SharedPtr<Connection> server;
  bool addAnother = false;
  int button = ui::id::kOk;
};

// The cluster wizards with scripted runs, recording what the controller handed them.
class ScriptedClusterWizards : public IClusterWizards {
 public:
  std::deque<AddServerRun> addRuns;
  struct CreateRun {
    int button = ui::id::kOk;
    std::string name;
    bool addServer = false;
  };
  std::deque<CreateRun> createRuns;
  // Per add-server run: the cluster and connection it was given.
  std::vector<std::pair<SharedPtr<Cluster>, SharedPtr<Connection>>> given;

  std::unique_ptr<ICreateClusteredStorageWizard> MakeCreateClusteredStorageWizard() override { return nullptr; }
  std::unique_ptr<IAddServerToClusterWizard> MakeAddServerToClusterWizard() override {
    AddServerRun run;
    if (!addRuns.empty()) {
      run = addRuns.front();
      addRuns.pop_front();
    } else {
      run.button = ui::id::kCancel;
    }
    return std::make_unique<AddWizard>(*this, run);
  }
  std::unique_ptr<ICreateClusterWizard> MakeCreateClusterWizard() override {
    CreateRun run{ui::id::kCancel, "", false};
    if (!createRuns.empty()) {
      run = createRuns.front();
      createRuns.pop_front();
    }
    return std::make_unique<CreateWizard>(run);
  }

 private:
  class AddWizard : public IAddServerToClusterWizard {
   public:
    AddWizard(ScriptedClusterWizards& owner, AddServerRun run) : owner_(owner), run_(run) {}
    void SetCluster(const SharedPtr<Cluster>& cluster) override { cluster_ = cluster; }
    void SetConnection(const SharedPtr<Connection>& connection) override {
      connection_ = connection;
    }
    SharedPtr<Cluster> GetCluster() const override { return cluster_; }
    SharedPtr<Connection> GetConnection() const override { return connection_; }
    bool IsAddAnother() const override { return run_.addAnother; }
    bool IsApplied() const override { return false; }
    int DoModal() override {
      owner_.given.emplace_back(cluster_, connection_);
      if (run_.button == ui::id::kOk) {
        connection_ = run_.server;
        cluster_->AddNode(run_.server);
      }
      return run_.button;
    }

   private:
    ScriptedClusterWizards& owner_;
    AddServerRun run_;
    SharedPtr<Cluster> cluster_;
    SharedPtr<Connection> connection_;
  };
  class CreateWizard : public ICreateClusterWizard {
   public:
    explicit CreateWizard(CreateRun run) : run_(std::move(run)) {}
    std::string GetClusterName() const override { return run_.name; }
    bool IsAddServerRequested() const override { return run_.addServer; }
    int DoModal() override { return run_.button; }

   private:
    CreateRun run_;
  };
};

class ClusterOperationsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    controller_.SetMainFrame(&views_);
    controller_.SetClusterWizards(&wizards_);
  }
  void TearDown() override {
    controller_.SetMainFrame(nullptr);
    if (cluster_.Get() != nullptr) GetClustersStorage().RemoveCluster(cluster_);
    for (const HostID& host : hosts_) GetConnectionsStorage().RemoveConnection(host);
    LumivaneFacade::Shutdown();
  }

  // Nodes 1 to 3 running, each logged in on its main connection and held by the store; with
  // `peerAsThird` the third is the scripted peer over the service's own commands.
  void StartMembers(bool peerAsThird = false) {
    test_support::NodeOptions options;
    options.demo_image_mib.reset();
    nodes_ = std::make_unique<StorageNodes>(peerAsThird ? 2 : 3, options);
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    std::vector<std::string> passwords;
    for (size_t n = 1; n <= nodes_->count(); ++n) {
      passwords.push_back(storage_service::testing::ReadControlPassword(nodes_->node(n).data_folder));
    }
    if (peerAsThird) {
      peer_ = std::make_unique<ScriptedControlPeer>(test_support::ControlPeerOptions::OnNode(3));
      ASSERT_TRUE(peer_->Start(&error)) << error;
      passwords.push_back(peer_->password());
    }
    for (size_t n = 1; n <= 3; ++n) {
      const HostID host(StorageNodes::AddressOf(n), std::to_string(StorageNodes::kControlPort));
      CLVResponse reply;
      ASSERT_EQ(LumivaneFacade::Login(host, &reply, "root", passwords[n - 1]), 0);
      ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
      SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
      ASSERT_TRUE(GetConnectionsStorage().AddConnection(host, basic, "root", {}, false));
      hosts_.push_back(host);
      members_.push_back(GetConnectionsStorage().FindConnection(host));
    }
  }

  // A cluster in the store with two channels and no nodes.
  void MakeCluster() {
    cluster_.Reset(new Cluster("east"));
    cluster_->AddSyncChannel("10.1.0.0");
    cluster_->AddHeartbeatChannel("10.2.0.0");
    cluster_->AddHeartbeatChannel("10.3.0.0");
    ASSERT_TRUE(GetClustersStorage().AddCluster(cluster_));
  }

  // Joins nodes 1 to 3 in one operation: the first run and two more through add-another.
  void JoinAllThree() {
    wizards_.addRuns = {{members_[0], true}, {members_[1], true}, {members_[2], false}};
    HostID added;
    controller_.RunAddServerToClusterWizard(added, cluster_, {});
    ASSERT_TRUE(added.IsEqual(hosts_[0])) << added.GetValueText();
  }

  // The six cluster options as node `n` (1 to 3) keeps them.
  std::map<std::string, std::string> OptionsOf(size_t n) const {
    std::map<std::string, std::string> options;
    for (const char* name : kClusterOptions) {
      CLVResponse reply;
      EXPECT_EQ(LumivaneFacade::GetSrvOptionsParam(hosts_[n - 1], &reply, name), 0);
      options[name] = reply.GetParam("Value");
    }
    return options;
  }
  std::map<std::string, std::string> Expected(const std::string& nodes,
                                              const std::string& version) const {
    return {{"ClusterName", "east"},
            {"ClusterGUID", cluster_->GetGUID()},
            {"ClusterSync", "10.1.0.0"},
            {"ClusterHeartbeat", "10.2.0.0,10.3.0.0"},
            {"ClusterNodes", nodes},
            {"ClusterSettingsVersion", version}};
  }
  static std::map<std::string, std::string> Cleared() {
    std::map<std::string, std::string> options;
    for (const char* name : kClusterOptions) options[name] = "";
    return options;
  }

  std::unique_ptr<StorageNodes> nodes_;
  std::unique_ptr<ScriptedControlPeer> peer_;
  std::vector<HostID> hosts_;
  std::vector<SharedPtr<Connection>> members_;
  SharedPtr<Cluster> cluster_;
  ScriptedClusterWizards wizards_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
  ui::testing::ModalScript script_;
};

}  // namespace cluster_testing
