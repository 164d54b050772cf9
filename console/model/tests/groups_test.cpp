#include <gtest/gtest.h>

#include <string>

#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/testing/scoped_config_home.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/document.h"
#include "model_fixtures.h"

namespace {

using model_testing::Parse;

class GroupsTest : public ::testing::Test {
 protected:
  SharedPtr<Connection> Stored(const char* address) {
    SharedPtr<Connection> connection(
        new Connection(HostID("", address, "3261"), {}, "", {}, true));
    GetConnectionsStorage().Add(connection);
    return connection;
  }
  // A stored connection that is connected and has targets of these names.
  SharedPtr<Connection> WithTargets(const char* address, const std::string& targets) {
    const SharedPtr<Connection> connection = Stored(address);
    connection->SetState(Connection::kConnected);
    connection->SetTargets("<response>" + targets + "</response>");
    return connection;
  }
  static std::string Target(const char* name) {
    return std::string("<Target><TargetName>") + name + "</TargetName></Target>";
  }

  model_testing::ScopedConfigHome home_;
  ConnectionsGroupsManager& groups_ = GetConnectionsGroupsManager();
};

TEST_F(GroupsTest, AFreshManagerHasOnlyTheGeneralGroup) {
  ASSERT_EQ(groups_.GetServerGroups().size(), 1u);
  const SharedPtr<Group> general = groups_.GetServerGroupAt(0);
  EXPECT_TRUE(general->IsGeneral());
  EXPECT_EQ(general->GetName(), "");
  EXPECT_TRUE(groups_.GetGroupConnections(general)->empty());
  EXPECT_EQ(groups_.GetServerGroupAt(1).Get(), nullptr);
  EXPECT_EQ(groups_.GetServerGroupAt(-1).Get(), nullptr);
  EXPECT_FALSE(groups_.RemoveServerGroup(general)) << "its members would be lost";
  EXPECT_EQ(groups_.GetGeneralGroup().Get(), general.Get());
}

// English, as the console's language file has the general group's caption.
class English : public ILanguageDataProvider {
 public:
  std::string GetText(const std::string& key) const override {
    return key == "IDS_GROUP_MANAGER_HOST_GENERAL_CAPTION" ? "General" : " * " + key;
  }
};

TEST_F(GroupsTest, NameRules) {
  English english;
  SetValueLanguageProvider(&english);
  groups_.CreateServerGroup("Backup", "");
  EXPECT_TRUE(groups_.HasServerGroupName("Backup"));
  EXPECT_FALSE(groups_.HasServerGroupName("backup")) << "server groups compare with case";
  EXPECT_TRUE(groups_.AddServerGroup("backup", ""));
  EXPECT_TRUE(groups_.AddTargetGroup("k", "Backup", ""));
  EXPECT_FALSE(groups_.AddTargetGroup("k", "backup", "")) << "target groups ignore case";
  EXPECT_TRUE(groups_.AddTargetGroup("other", "backup", "")) << "per server";
  const struct {
    const char* name;
    bool reserved;
  } cases[] = {{"", true}, {"General", true}, {"general", false}, {"Lab", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ConnectionsGroupsManager::IsReservedGroupName(c.name), c.reserved) << c.name;
  }
  SetValueLanguageProvider(nullptr);
  const SharedPtr<Group> a(new Group("a", ""));
  const SharedPtr<Group> b(new Group("a", ""));
  EXPECT_EQ(std::stoul(b->GetID()), std::stoul(a->GetID()) + 1) << "one counter for all";
  EXPECT_GE(std::stoul(a->GetID()), Group::kFirstId);
}

TEST_F(GroupsTest, MembersMoveBetweenServerGroups) {
  const SharedPtr<Connection> one = Stored("127.1.0.1");
  const SharedPtr<Connection> two = Stored("127.1.0.2");
  groups_.CreateServerGroup("Lab", "");
  const SharedPtr<Group> lab = groups_.GetServerGroupAt(1);
  EXPECT_TRUE(groups_.AddConnectionToGeneralGroup(one));
  EXPECT_FALSE(groups_.AddConnectionToGeneralGroup(one)) << "a member once per group";
  EXPECT_TRUE(groups_.MoveConnectionToGroup(lab, one));
  EXPECT_FALSE(groups_.MoveConnectionToGroup(lab, one)) << "already there";
  EXPECT_TRUE(groups_.GetGroupConnections(groups_.GetGeneralGroup())->empty());
  EXPECT_TRUE(groups_.AddConnectionToGroup(lab, two));

  GetConnectionsStorage().RemoveConnection(two->GetHostID());
  EXPECT_TRUE(groups_.RemoveServerGroup(lab));
  const SharedPtr<ConnectionsGroupsManager::Members> general =
      groups_.GetGroupConnections(groups_.GetGeneralGroup());
  ASSERT_EQ(general->size(), 1u) << "only members the store still holds move on";
  EXPECT_EQ(general->front().Get(), one.Get());
  EXPECT_TRUE(groups_.RemoveConnectionFromGroups(one));
  EXPECT_FALSE(groups_.RemoveConnectionFromGroups(one));
}

TEST_F(GroupsTest, TargetGroupsOfAServer) {
  const SharedPtr<Connection> server =
      WithTargets("127.1.0.1", Target("t1") + Target("t2") + Target("t3"));
  const std::string key = server->GetHostID().GetValueText();
  const SharedPtr<Group> general = groups_.GetTargetGroup(key, "anything");
  ASSERT_NE(general.Get(), nullptr) << "a server without a list gets its general group";
  EXPECT_TRUE(general->IsGeneral());
  EXPECT_EQ(groups_.GetTargetGroup(key, "missing").Get(), nullptr);
  ASSERT_TRUE(groups_.AddTargetGroup(key, "Fast", "ssd"));
  const SharedPtr<Group> fast = groups_.GetTargetGroup(key, "Fast");

  // An unassigned target of a connected server joins the first group asked about it.
  EXPECT_TRUE(groups_.IsTargetInGroup(key, general, "T1"));
  EXPECT_FALSE(groups_.IsTargetInGroup(key, fast, "t1"));
  EXPECT_TRUE(groups_.MoveTargetToGroup(key, fast, "t1"));
  EXPECT_EQ(groups_.FindGroupOfTarget(key, "T1").Get(), fast.Get());
  EXPECT_EQ(groups_.FindGroupOfTarget("127.1.0.9:3261", "t1").Get(), nullptr);
  EXPECT_EQ(groups_.GetGroupTargets(key, fast).size(), 1u);

  fast->AddTarget("gone");
  EXPECT_EQ(groups_.GetGroupTargets(key, fast).size(), 1u) << "names the server lacks are skipped";
  EXPECT_TRUE(groups_.RemoveTargetGroup(key, fast));
  EXPECT_TRUE(groups_.IsTargetInGroup(key, general, "t1")) << "its targets went to the general";
  EXPECT_TRUE(groups_.RemoveTargetFromGroups(key, "t1"));
  EXPECT_FALSE(groups_.RemoveTargetFromGroups(key, "nothere"));
}

TEST_F(GroupsTest, TheFileFormat) {
  const SharedPtr<Connection> one = Stored("127.1.0.1");
  Stored("127.1.0.2");
  xml::XmlDocument document;
  groups_.LoadServerGroups(Parse(document, R"(<connectionsGroups>
    <connectionsGroup Name="A" IsGeneral="false" Description="north &amp; &lt;wing&gt;"><HostId><ipaddress>127.1.0.2</ipaddress><port>3261</port>
      </HostId></connectionsGroup>
    <connectionsGroup Name="" IsGeneral="true"><HostId><ipaddress>127.1.0.1</ipaddress><port>3261</port>
      </HostId><HostId><ipaddress>127.1.0.77</ipaddress><port>3261</port></HostId></connectionsGroup>
    <connectionsGroup Name="B"/>
  </connectionsGroups>)"));
  ASSERT_EQ(groups_.GetServerGroups().size(), 3u);
  EXPECT_TRUE(groups_.GetServerGroupAt(0)->IsGeneral());
  ASSERT_EQ(groups_.GetGroupConnections(groups_.GetServerGroupAt(0))->size(), 1u)
      << "an unknown server is dropped";
  EXPECT_EQ(groups_.GetServerGroupAt(1)->GetName(), "A");
  EXPECT_EQ(groups_.GetServerGroupAt(2)->GetName(), "B");
  EXPECT_EQ(groups_.GetServerGroupAt(1)->GetDescription(), "north & <wing>");
  EXPECT_EQ(groups_.GetServerGroupAt(2)->GetDescription(), "");
  xml::XmlDocument servers;
  servers.Create("connectionsGroups");
  groups_.SaveServerGroups(servers.GetRoot());
  EXPECT_EQ(servers.GetRoot().GetChild("connectionsGroup[2]").GetAttribute("Description", ""), "north & <wing>")
      << "a server group's description is kept with its name";

  groups_.LoadTargetGroups(Parse(document, R"(<targetGroups><hosts><host Name="k">
    <group Name="ignored" IsGeneral="true" GroupID="5" Description="x"><targets><targetsIQN>a</targetsIQN>
      <targetsIQN></targetsIQN></targets></group>
    <group Name="Fast" IsGeneral="false" GroupID="5" Description="ssd"><targets/></group>
  </host></hosts><registeredGroup/></targetGroups>)"));
  const SharedPtr<ConnectionsGroupsManager::Groups> list = groups_.GetTargetGroups("k");
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->front()->GetName(), "") << "a general group has no name";
  EXPECT_EQ(list->front()->GetTargetCount(), 2) << "an empty targetsIQN is an empty name";
  EXPECT_NE(list->front()->GetID(), "5") << "ids are not read back";
  EXPECT_NE(list->front()->GetID(), list->back()->GetID());
  EXPECT_EQ(list->back()->GetDescription(), "ssd");

  xml::XmlDocument saved;
  saved.Create("targetGroups");
  groups_.SaveTargetGroups(saved.GetRoot());
  EXPECT_EQ(saved.GetRoot().GetChildren("hosts/host/group[1]/targets/targetsIQN").GetCount(), 1)
      << "empty names stay out of the file";
  EXPECT_EQ(saved.GetRoot().GetChild("hosts/host/group[2]").GetAttribute("GroupID", ""),
            list->back()->GetID());
  EXPECT_TRUE(saved.GetRoot().GetChild("registeredGroup/group/name").IsValid());
}

}  // namespace
