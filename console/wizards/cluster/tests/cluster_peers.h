// Clustered-storage servers for the wizard's tests, played by scripted mirror nodes: node N
// listens on 127.B.0.N, the console knows it as a connected server (logged in on its main
// connection) with a storage pool folder and two interfaces, one in the cluster's
// synchronisation network and one in its heartbeat network. The rules answer the creation's
// commands as a node that serves the thin kind would. One owner thread (the UI thread).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/control_peer/mirror_node_peer.h"

namespace cluster_testing {

using PeerReply = storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

inline std::string SyncAddress(size_t n) { return "10.1.0." + std::to_string(n); }
inline std::string HeartbeatAddress(size_t n) { return "10.2.0." + std::to_string(n); }
inline constexpr char kPool[] = "D:\\Pool";

class ClusterPeers {
 public:
  // Nodes 1 to `count`; the first `connected` of them started and known as connected.
  ::testing::AssertionResult Start(size_t count, size_t connected) {
    cluster_ = SharedPtr<Cluster>(new Cluster("east"));
    cluster_->AddSyncChannel("10.1.0.0");
    cluster_->AddHeartbeatChannel("10.2.0.0");
    for (size_t n = 1; n <= count; ++n) {
      auto peer = std::make_unique<test_support::MirrorNodePeer>(n);
      if (n <= connected) {
        std::string error;
        if (!peer->Start(&error)) return ::testing::AssertionFailure() << error;
        Script(*peer, n);
      }
      const HostID host(peer->peer().address(), "3261");
      if (!GetConnectionsStorage().AddConnection(host, {}, "root", {}, false)) {
        return ::testing::AssertionFailure() << "no connection to " << host.GetValueText();
      }
      const SharedPtr<Connection> server = GetConnectionsStorage().FindConnection(host);
      server->GetAdvancedServerOptions()->SetDefaultStoragePoolPath(kPool);
      servers_.push_back(server);
      peers_.push_back(std::move(peer));
      if (n <= connected) {
        CLVResponse reply;
        if (LumivaneFacade::Login(host, &reply, "root", peers_.back()->peer().password()) != 0 || !reply.IsOK()) {
          return ::testing::AssertionFailure() << "no login to " << host.GetValueText();
        }
        GetConnectionsStorage().SetConnectionState(host, Connection::kConnected, "", "");
      }
      cluster_->AddNode(server);
    }
    return ::testing::AssertionSuccess();
  }

  ~ClusterPeers() {
    for (const SharedPtr<Connection>& server : servers_) {
      LumivaneFacade::RemoveConnection(server->GetHostID(), 0);
      GetConnectionsStorage().RemoveConnection(server->GetHostID());
    }
  }

  test_support::ScriptedControlPeer& peer(size_t n) { return peers_.at(n - 1)->peer(); }
  const SharedPtr<Connection>& server(size_t n) const { return servers_.at(n - 1); }
  std::vector<SharedPtr<Connection>> servers() const { return servers_; }
  const SharedPtr<Cluster>& cluster() const { return cluster_; }

  // The creation's lines node n received, in order: what it was asked to make or change.
  std::vector<std::string> CreationLines(size_t n) {
    std::vector<std::string> lines;
    for (const std::string& line : peer(n).Lines()) {
      for (const char* prefix : {"control Duplane", "control lsfs", "add ", "redefinetarget", "acl -cmd:insert",
                                 "acl -cmd:remove", "control Duplane1-id"}) {
        if (line.rfind(prefix, 0) == 0) {
          lines.push_back(line);
          break;
        }
      }
    }
    return lines;
  }

 private:
  static void Script(test_support::MirrorNodePeer& node, size_t n) {
    test_support::ScriptedControlPeer& peer = node.peer();
    peer.Reply(Match::kPrefix, "list -what:\"interfaces\"",
               PeerReply::Ok()
                   .Field("address", SyncAddress(n)).Field("mask", "255.255.255.0").Field("port", "3260")
                   .Field("address", HeartbeatAddress(n)).Field("mask", "255.255.255.0").Field("port", "3260")
                   .Field("address", "127.0.0.1").Field("mask", "255.0.0.0").Field("port", "3260"));
    peer.Reply(Match::kPrefix, "control Duplane -CreateHeader:", PeerReply().Field("CreateHeader", "Completed"));
    peer.Reply(Match::kPrefix, "control lsfs -QueryCacheInfo:",
               PeerReply().Field("Query", "Completed").Field("SPCacheSize", "1024").Field("AvailMemorySize", "1024"));
    peer.Reply(Match::kPrefix, "control lsfs -CreateStorage:", PeerReply().Field("CreateDDStorage", "Completed"));
    peer.Reply(Match::kPrefix, "control " + node.IdOf("Duplane1") + " -AddPartner:",
               PeerReply().Field("AddPartner", "Completed"));
    peer.Reply(Match::kPrefix, "control FileBrowser -GetFreeSpace:", PeerReply().Field("FreeSpace", "16"));
    // The mirrored device's creation makes its target on a real node; the creation then defines
    // it as clustered.
    peer.Reply(Match::kPrefix, "redefinetarget", PeerReply::Ok().Field("TargetName", ""));
  }

  SharedPtr<Cluster> cluster_;
  std::vector<std::unique_ptr<test_support::MirrorNodePeer>> peers_;
  std::vector<SharedPtr<Connection>> servers_;
};

}  // namespace cluster_testing
