// The clustered-storage wizard's records of its nodes: the file paths in a server's storage
// pool folder, the storage's name, the default channel lists, the target names and partner
// lists of two and three nodes, and the state the pages and the creation share.
#include <gtest/gtest.h>

#include <string>

#include "console/model/advanced_server_options.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/wizards/cluster/clustered_storage_state.h"
#include "console/wizards/cluster/node_parameters.h"
#include "console/wizards/cluster/storage_channels.h"
#include "console/wizards/cluster/storage_paths.h"
#include "control_client/connection/trace_mask.h"
#include "foundation/network/iqn_names.h"
#include "foundation/values/host_id/host_id.h"

namespace {

// A connection record that no test here logs in: the functions under test read its address, its
// pool folder and its cached target list.
SharedPtr<Connection> Server(const std::string& address, const std::string& pool = "D:\\Pool") {
  SharedPtr<Connection> server(new Connection(HostID(address, "3261"), {}, "root", {}, false));
  server->GetAdvancedServerOptions()->SetDefaultStoragePoolPath(pool);
  return server;
}

// Builds the map a node would report, keyed by address. The 3260 given to each entry is the port
// that turns up again in the channel lists expected below.
InterfaceMap Interfaces(std::initializer_list<std::pair<const char*, const char*>> entries) {
  InterfaceMap map(new NetworkInterfaceAddresses());
  for (const auto& [address, mask] : entries) (*map)[address] = {address, mask, "3260", -1};
  return map;
}

SharedPtr<Cluster> SyncAndHeartbeatCluster() {
  SharedPtr<Cluster> cluster(new Cluster("c"));
  cluster->AddSyncChannel("10.1.0.0");
  cluster->AddHeartbeatChannel("10.2.0.0");
  return cluster;
}

TEST(ClusteredStorageWizardNodes, FilePathsTakeTheFolderWithOrWithoutItsSeparator) {
  const struct {
    const char* folder;
    const char* extension;
    bool header;
    const char* path;
  } cases[] = {
      {"D:\\Pool", "img", false, "D:\\Pool\\s1.img"},
      {"D:\\Pool\\", "img", false, "D:\\Pool\\s1.img"},
      {"D:\\Pool", "lvdsk", false, "D:\\Pool\\s1.lvdsk"},
      {"D:\\Pool\\", "lvdsk", false, "D:\\Pool\\s1.lvdsk"},
      {"D:\\Pool", "lvdsk", true, "D:\\Pool\\s1_storage.lvdsk"},
      {"D:\\Pool\\", "spsp", false, "D:\\Pool\\s1.spsp"},
  };
  for (const auto& c : cases) {
    // Both functions may be given the same extension; the _storage suffix is what keeps the
    // storage's header from landing on the mirror's header.
    EXPECT_EQ(c.header ? MakeStorageHeaderPath(c.folder, "s1", c.extension)
                       : MakeStorageFilePath(c.folder, "s1", c.extension),
              c.path)
        << c.folder << " " << c.extension;
  }
}

TEST(ClusteredStorageWizardNodes, TheStorageNameLeavesNoWayOutOfItsFolder) {
  // Letters go to lower case, blanks are dropped, an underscore or a separator becomes a hyphen,
  // and a run of dots shrinks to one. So ..\..\etc first loses its doubled dots and its
  // backslashes and ends as .-.-etc, a plain file name.
  const struct {
    const char* alias;
    const char* name;
  } cases[] = {
      {"My Storage_1", "mystorage-1"}, {"Storage1", "storage1"}, {"..\\..\\etc", ".-.-etc"},
      {"a...b", "a.b"},                {"   ", ""},            {"x/../y", "x-.-y"},
  };
  for (const auto& c : cases) {
    const std::string name = StorageNameOf(c.alias);
    EXPECT_EQ(name, c.name) << c.alias;
    // These two hold for each alias whatever the table expects, so a new row cannot let a path
    // through by a wrong expected name.
    EXPECT_EQ(name.find('\\'), std::string::npos) << c.alias;
    EXPECT_EQ(name.find(".."), std::string::npos) << c.alias;
  }
}

TEST(ClusteredStorageWizardNodes, ChannelListsNameTheClustersNetworksWithoutLoopback) {
  const SharedPtr<Cluster> cluster = SyncAndHeartbeatCluster();
  // Makes loopback one of the cluster's own networks, so that its absence from the list is due to
  // the loopback rule and not to a missing match.
  cluster->AddSyncChannel("127.0.0.0");
  const InterfaceMap both = Interfaces({{"10.1.0.5", "255.255.255.0"},
                                        {"10.2.0.5", "255.255.255.0"},
                                        {"127.0.0.1", "255.0.0.0"},
                                        {"192.168.7.5", "255.255.255.0"}});
  EXPECT_EQ(BuildChannelList("#p1=", cluster, both), "#p1=10.1.0.5:sync:3260:1,10.2.0.5:heartbeat:3260:1");
  // With no matching address, or with a null map as in the next check, the bare prefix remains, so
  // the entry keeps its place in a joined list.
  EXPECT_EQ(BuildChannelList("#p1=", cluster, Interfaces({{"192.168.7.5", "255.255.255.0"}})), "#p1=");
  EXPECT_EQ(BuildChannelList("#p2=", cluster, InterfaceMap()), "#p2=");
  // A network in both sets is a synchronisation channel only.
  cluster->AddHeartbeatChannel("10.1.0.0");
  EXPECT_EQ(BuildChannelList("#p1=", cluster, Interfaces({{"10.1.0.5", "255.255.255.0"}})), "#p1=10.1.0.5:sync:3260:1");
}

TEST(ClusteredStorageWizardNodes, BasicFieldsBuildTheFilesFromTheNameAndTheTargetFromTheServer) {
  ClusteredStorageState state;
  state.SetStorageName("s1");
  state.SetStorageSize(2048);
  // The console keeps the folder in its browser's form; commands carry the server's.
  for (const char* pool : {"D:\\Pool", "D:\\Pool\\", "My Computer\\D\\Pool"}) {
    // A fresh record for each folder spelling, so that no field can be right merely because the
    // previous round filled it.
    NodeDescription node;
    ASSERT_TRUE(MakeBasicFields(*Server("10.0.0.1", pool), state, "serial-1", "Duplane3", node));
    EXPECT_EQ(node.dataFile, "D:\\Pool\\s1.img") << pool;
    EXPECT_EQ(node.storageHeaderFile, "D:\\Pool\\s1_storage.lvdsk") << pool;
    EXPECT_EQ(node.mirrorHeaderFile, "D:\\Pool\\s1.lvdsk") << pool;
    EXPECT_EQ(node.targetAlias, "s1");
    EXPECT_EQ(node.targetName, NormalizeIqnPart(MakeIqn("s1", "10.0.0.1")));
    // The size goes into the record as decimal text of the megabytes in the state.
    EXPECT_EQ(node.storageSize, "2048");
    EXPECT_EQ(node.blockSize, "0");
    EXPECT_EQ(node.serialId, "serial-1");
    EXPECT_EQ(node.deviceName, "Duplane3");
  }
  // Thin provisioning changes the data file's extension from img to spsp; the name and folder
  // stay.
  state.SetThickProvisioning(false);
  NodeDescription thin;
  ASSERT_TRUE(MakeBasicFields(*Server("10.0.0.1"), state, "", "Duplane1", thin));
  EXPECT_EQ(thin.dataFile, "D:\\Pool\\s1.spsp");
  NodeDescription noFolder;
  // Without a pool folder there is nowhere to put the files, and the false return is the caller's
  // one sign of it.
  EXPECT_FALSE(MakeBasicFields(*Server("10.0.0.1", ""), state, "", "Duplane1", noFolder));
}

TEST(ClusteredStorageWizardNodes, ATakenTargetNameMovesTheAliasOnButNotTheFiles) {
  ClusteredStorageState state;
  state.SetStorageName("s1");
  const SharedPtr<Connection> server = Server("10.0.0.1");
  const std::string first = NormalizeIqnPart(MakeIqn("s1", "10.0.0.1"));
  const std::string second = NormalizeIqnPart(MakeIqn("s1_1", "10.0.0.1"));
  // Both the plain name and the first numbered one are taken, so the search runs s1, s1_1, s1_2
  // and stops at the third.
  server->SetTargets("<response><Target><TargetName>" + first + "</TargetName></Target><Target><TargetName>" +
                     second + "</TargetName></Target></response>");
  NodeDescription node;
  ASSERT_TRUE(MakeBasicFields(*server, state, "", "Duplane1", node));
  EXPECT_EQ(node.targetAlias, "s1_2");
  // The alias keeps its underscore, while the normalised target name carries a hyphen in its
  // place.
  EXPECT_TRUE(node.targetName.ends_with(":10.0.0.1-s1-2")) << node.targetName;
  // The number belongs to the target's name; the files are still named after the storage.
  EXPECT_EQ(node.dataFile, "D:\\Pool\\s1.img");

  server->SetTargets("<response><Target><TargetName>" + first + "</TargetName></Target></response>");
  // The record still holds s1_2 from above. Getting s1_1 now shows that the search starts from the
  // given name and not from the alias already there.
  MakeNodeTargetNames(*server, "s1", node);
  EXPECT_EQ(node.targetAlias, "s1_1");
  EXPECT_EQ(node.targetName, second);
}

TEST(ClusteredStorageWizardNodes, PartnerListsOfTwoAndThreeNodes) {
  ClusteredStorageState state;
  state.SetCluster(SyncAndHeartbeatCluster());
  NodeDescription n0, n1, n2;
  n0.targetName = "iqn:a";
  n1.targetName = "iqn:b";
  n2.targetName = "iqn:c";
  const InterfaceMap i0 = Interfaces({{"10.1.0.5", "255.255.255.0"}, {"10.2.0.5", "255.255.255.0"}});
  const InterfaceMap i1 = Interfaces({{"10.1.0.6", "255.255.255.0"}, {"10.2.0.6", "255.255.255.0"}});
  const InterfaceMap i2 = Interfaces({{"10.1.0.7", "255.255.255.0"}});
  // Each record describes its partner: n0 receives i1's addresses and n1 receives i0's. In the
  // priorities #p0 is the node itself and #p1 the partner.
  FillTwoNodePartners(state, n0, i0, n1, i1);
  EXPECT_EQ(n0.priorities, "#p0=0;#p1=1");
  EXPECT_EQ(n1.priorities, "#p0=1;#p1=0");
  EXPECT_EQ(n0.partnerTargetNames, "#p1=iqn:b");
  EXPECT_EQ(n1.partnerTarget, "iqn:a");
  EXPECT_EQ(n0.partnerInterfaces, "#p1=10.1.0.6:sync:3260:1,10.2.0.6:heartbeat:3260:1");
  EXPECT_EQ(n1.partnerInterfaces, "#p1=10.1.0.5:sync:3260:1,10.2.0.5:heartbeat:3260:1");
  EXPECT_EQ(n0.aclPartnerTargets, "iqn:b");
  EXPECT_EQ(n0.chapTypes, "#p1=none");
  // An entry without a value is still written, so the CHAP lists have the same #p numbering as the
  // other lists.
  EXPECT_EQ(n0.chapPasswords, "#p1=");
  EXPECT_TRUE(n0.nodeType.empty());

  // No interface maps are passed, so the addresses of nodes 0 and 1 come from the lists the
  // previous call stored in each other's records. It therefore has to run before
  // FillNodeZeroForThird, which overwrites n0's list.
  FillThirdNodePartners(state, n2, n0, n1);
  EXPECT_EQ(n2.priorities, "#p0=2;#p1=0;#p2=1");
  EXPECT_EQ(n2.partnerTargetNames, "#p1=iqn:a;#p2=iqn:b");
  EXPECT_EQ(n2.partnerTarget, "iqn:a");
  EXPECT_EQ(n2.partnerInterfaces,
            "#p1=10.1.0.5:sync:3260:1,10.2.0.5:heartbeat:3260:1;#p2=10.1.0.6:sync:3260:1,10.2.0.6:heartbeat:3260:1");
  EXPECT_EQ(n2.chapTypes, "#p1=none;#p2=none");
  EXPECT_EQ(n2.mutualChapSecrets, "#p1=;#p2=");

  FillNodeZeroForThird(state, n0, n2, i2);
  EXPECT_EQ(n0.priorities, "#p1=2;#p2=2");
  EXPECT_EQ(n0.partnerTarget, "#p1=iqn:c;#p2=iqn:c");
  // i2 has an address on the sync network alone, so neither entry has a heartbeat part.
  EXPECT_EQ(n0.partnerInterfaces, "#p1=10.1.0.7:sync:3260:1;#p2=10.1.0.7:sync:3260:1");
  EXPECT_EQ(n0.chapLogins, "#p1=;#p2=");
  EXPECT_EQ(n0.partnerTargetNames, "#p1=iqn:b") << "what the third node does not change stays";

  // Runs last and replaces the two-node value: n0 went from iqn:b to iqn:b|iqn:c. Each node admits
  // the other two, in node order and not itself.
  FillAccessRulePartners(n0, n1, n2);
  EXPECT_EQ(n0.aclPartnerTargets, "iqn:b|iqn:c");
  EXPECT_EQ(n1.aclPartnerTargets, "iqn:a|iqn:c");
  EXPECT_EQ(n2.aclPartnerTargets, "iqn:a|iqn:b");
}

TEST(ClusteredStorageWizardNodes, TheStateKeepsOneEntryPerServerAndAnswersOnlyForItsResults) {
  ClusteredStorageState state;
  state.SetStorageName("My Storage_1");
  EXPECT_EQ(state.GetStorageName(), "mystorage-1");
  state.AddServer(Server("10.0.0.1"));
  // A separate object for the same host counts as the same server, and the null one after it is
  // ignored, so four calls leave two entries.
  state.AddServer(Server("10.0.0.1"));
  state.AddServer(SharedPtr<Connection>());
  state.AddServer(Server("10.0.0.2"));
  EXPECT_EQ(state.GetServers().size(), 2u);
  state.AddResult(Server("10.0.0.1"), "iqn:a");
  SharedPtr<Connection> server;
  // A marker that shows a refused index leaves the caller's output alone. With one result, index 1
  // is the first one past the end.
  std::string target = "untouched";
  EXPECT_FALSE(state.GetResult(-1, &server, &target));
  EXPECT_FALSE(state.GetResult(1, &server, &target));
  EXPECT_EQ(target, "untouched");
  ASSERT_TRUE(state.GetResult(0, &server, &target));
  EXPECT_EQ(target, "iqn:a");
  EXPECT_EQ(server->GetHostID().GetIPAddressText(), "10.0.0.1");
}

// The CHAP lists the creation sends under these names: the trace shows none of their values.
TEST(ClusteredStorageWizardNodes, TheChapSecretsGoUnderNamesTheTraceMasks) {
  for (const char* name : {"AuthChapPassword", "AuthMChapSecret", "partnerAuthChapPassword", "partnerAuthMChapSecret"}) {
    EXPECT_TRUE(IsSecretName(name)) << name;
  }
}

}  // namespace
