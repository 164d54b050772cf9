#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "console/model/connections_storage.h"
#include "console/model/testing/scoped_config_home.h"
#include "foundation/xml/document.h"
#include "model_fixtures.h"

namespace {

using model_testing::Parse;

SharedPtr<Connection> Made(const HostID& host, bool persistent) {
  SharedPtr<Connection> connection(new Connection(host, {}, "", {}, persistent));
  return connection;
}

class ConnectionsStorageTest : public ::testing::Test {
 protected:
  model_testing::ScopedConfigHome home_;
  ConnectionsStorage& store_ = GetConnectionsStorage();
};

TEST_F(ConnectionsStorageTest, TemporaryConnectionsShadowPersistentOnes) {
  const HostID host("srv-a", "127.1.0.1", "3261");
  const SharedPtr<Connection> persistent = Made(host, true);
  const SharedPtr<Connection> temporary = Made(HostID("other-name", "127.1.0.1", "3261"), false);
  EXPECT_TRUE(store_.Add(persistent));
  EXPECT_TRUE(store_.Add(temporary)) << "a persistent twin does not stop a temporary one";
  EXPECT_EQ(store_.GetCount(), 1);
  EXPECT_EQ(store_.FindConnection(host).Get(), temporary.Get());
  EXPECT_TRUE(store_.IsTemporaryConnectionExist(host));
  EXPECT_FALSE(store_.Add(Made(host, true))) << "any twin stops a persistent one";
  EXPECT_FALSE(store_.Add(Made(host, false)));
  EXPECT_FALSE(store_.Add({}));
  EXPECT_EQ(store_.GetConnectionAt(-1).Get(), nullptr);
  EXPECT_EQ(store_.GetConnectionAt(1).Get(), nullptr);

  // Removal takes the temporary one first, then the persistent one, then nothing.
  EXPECT_TRUE(store_.RemoveConnection(host));
  EXPECT_EQ(store_.FindConnection(host).Get(), persistent.Get());
  EXPECT_TRUE(store_.RemoveConnection(host));
  EXPECT_FALSE(store_.IsConnectionExist(host));
  EXPECT_TRUE(store_.RemoveConnection(host));
}

TEST_F(ConnectionsStorageTest, ServersAreEqualByAddressOrByName) {
  const struct {
    HostID stored;
    HostID asked;
    bool found;
  } cases[] = {
      {HostID("a", "127.1.0.1", "3261"), HostID("b", "127.1.0.1", "3261"), true},
      {HostID("a", "127.1.0.1", "3261"), HostID("a", "127.1.0.1", "3262"), false},
      {HostID("Store1", "", "3261"), HostID("store1", "", "3261"), true},
      {HostID("Store1", "", "3261"), HostID("store2", "", "3261"), false},
  };
  for (const auto& c : cases) {
    ConnectionsStorage store;
    store.Add(Made(c.stored, true));
    EXPECT_EQ(store.IsConnectionExist(c.asked), c.found)
        << c.stored.GetValueText() << " / " << c.asked.GetValueText();
  }
}

class DefaultLogin : public IDefaultLoginSource {
 public:
  const std::string& GetDefaultLoginName() const override { return name; }
  const std::string& GetDefaultPassword() const override { return password; }
  std::string name = "root";
  std::string password = "Install1";
};

TEST_F(ConnectionsStorageTest, AddConnectionTakesTheDefaultLoginWhenAskedTo) {
  DefaultLogin defaults;
  SetDefaultLoginSource(&defaults);
  SharedPtr<ServerAuthentication> asks(new ServerAuthentication());
  asks->Set(ServerAuthentication::kBasic, false, true, "", "", "", "");
  const HostID first("a", "127.1.0.1", "3261");
  const HostID second("b", "127.1.0.2", "3261");
  ASSERT_TRUE(store_.AddConnection(first, asks, "given", {}, true));
  EXPECT_EQ(store_.FindConnection(first)->GetLastLoginName(), "root");
  EXPECT_EQ(store_.FindConnection(first)->GetLastLoginPassword(), "Install1");
  ASSERT_TRUE(store_.AddConnection(second, {}, "given", {}, false));
  EXPECT_EQ(store_.FindConnection(second)->GetLastLoginName(), "given");
  EXPECT_EQ(store_.FindConnection(second)->GetLastLoginPassword(), "");
  EXPECT_FALSE(store_.AddConnection(first, {}, "", {}, true)) << "a persistent twin exists";
  EXPECT_TRUE(store_.AddConnection(first, {}, "", {}, false)) << "no temporary twin";
  EXPECT_FALSE(store_.AddConnection(second, {}, "", {}, true)) << "a temporary twin exists";
  RemoveDefaultLoginSource(&defaults);
}

class Recorder : public IConnectionStateListener {
 public:
  void OnConnectionStateChanged(const SharedPtr<Connection>& connection) override {
    states.push_back(connection->GetState());
  }
  std::vector<int> states;
};

TEST_F(ConnectionsStorageTest, StateChangesKeepTheSavedLoginUnlessGivenANewOne) {
  Recorder recorder;
  store_.SetStateListener(&recorder);
  const HostID host("a", "127.1.0.1", "3261");
  store_.Add(Made(host, true));
  const SharedPtr<Connection> connection = store_.FindConnection(host);
  connection->SetLastLogin("root", "Saved1");
  store_.SetConnectionState(host, Connection::kConnected, "admin", "");
  EXPECT_EQ(connection->GetLastLoginName(), "admin");
  EXPECT_EQ(connection->GetLastLoginPassword(), "Saved1") << "an empty password keeps the saved";
  store_.SetConnectionState(host, Connection::kNotConnected, "other", "Other2");
  EXPECT_EQ(connection->GetLastLoginName(), "admin") << "only a login changes the saved login";
  EXPECT_EQ(connection->GetLastLoginPassword(), "Saved1");
  store_.SetConnectionState(HostID("b", "127.1.0.9", "3261"), Connection::kConnected, "", "");
  EXPECT_EQ(recorder.states, (std::vector<int>{0, 1})) << "an unknown server sends no notice";
  store_.SetStateListener(nullptr);
}

TEST_F(ConnectionsStorageTest, LoadKeepsTheFirstOfTwinsAndSaveOnlyPersistentOnes) {
  xml::XmlDocument document;
  const auto element = [](const char* address, const char* name) {
    return std::string("<connection><HostId><ipaddress>") + address +
           "</ipaddress><port>3261</port></HostId><HostAuthentication><BasicConnection>1"
           "</BasicConnection></HostAuthentication><LastLoginName>" + name +
           "</LastLoginName></connection>";
  };
  store_.Load(Parse(document, "<connections>" + element("127.1.0.1", "first") +
                                  element("127.1.0.1", "second") + "<connection/>" +
                                  element("127.1.0.2", "third") + "</connections>"));
  ASSERT_EQ(store_.GetCount(), 2);
  EXPECT_EQ(store_.GetConnectionAt(0)->GetLastLoginName(), "first");
  EXPECT_EQ(store_.GetConnectionAt(1)->GetLastLoginName(), "third");
  EXPECT_EQ(GetSavedConnections(), &store_) << "the background tasks read the store";
  EXPECT_EQ(GetSavedConnections()->GetHostID(1).GetIPAddressText(), "127.1.0.2");
  EXPECT_FALSE(GetSavedConnections()->HasApplianceModel(0));

  store_.Add(Made(HostID("t", "127.1.0.3", "3261"), false));
  xml::XmlDocument saved;
  saved.Create("connections");
  store_.Save(saved.GetRoot());
  EXPECT_EQ(saved.GetRoot().GetChildren("connection").GetCount(), 2);
}

TEST_F(ConnectionsStorageTest, ListsStayWholeWhileOtherThreadsLookUp) {
  std::atomic<bool> stop{false};
  std::atomic<int> lookups{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        SavedConnections* saved = GetSavedConnections();
        for (int index = 0; index < saved->GetCount(); ++index) saved->GetHostID(index);
        store_.FindConnection(HostID("x", "127.1.0.200", "3261"));
        lookups.fetch_add(1);
      }
    });
  }
  for (int round = 0; round < 2000; ++round) {
    const HostID host("n", "127.1.0." + std::to_string(1 + round % 200), "3261");
    store_.Add(Made(host, round % 2 == 0));
    if (round % 3 == 0) store_.RemoveConnection(host);
  }
  stop.store(true);
  for (std::thread& reader : readers) reader.join();
  EXPECT_GT(lookups.load(), 0);
  EXPECT_LE(store_.GetCount(), 200);
}

}  // namespace
