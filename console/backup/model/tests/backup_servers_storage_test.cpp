// The console's list of backup servers.
#include "console/backup/model/backup_servers_storage.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "console/backup/client/command_codes.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "server_fixtures.h"

namespace {

using namespace backup_fixtures;

// The port is fixed at 3266, so a test that needs two servers apart only by port builds its HostID
// itself. The state matters only to searches and releases that look at connected servers.
SharedPtr<BackupServer> Server(const std::string& name, const std::string& address,
                               int state = BackupServer::kStateNotConnected) {
  SharedPtr<BackupServer> server(new BackupServer(HostID(name, address, "3266")));
  server->SetState(state);
  return server;
}

// GoogleTest builds a new fixture object for each test, so storage_ starts empty every time. The
// release test at the end works on the shared list behind GetBackupServersStorage() instead.
class BackupModelStorage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglish(); }
  BackupServersStorage storage_;
};

TEST_F(BackupModelStorage, EachIdentityIsListedOnce) {
  const SharedPtr<BackupServer> first = Server("backup1", "10.9.0.1");
  EXPECT_TRUE(storage_.AddServer(first));
  EXPECT_FALSE(storage_.AddServer(Server("BACKUP1", "10.9.0.1")));
  EXPECT_FALSE(storage_.AddServer(first));
  // A null pointer is refused with false, like a duplicate, and leaves the count at 1.
  EXPECT_FALSE(storage_.AddServer(SharedPtr<BackupServer>()));
  ASSERT_EQ(storage_.GetCount(), 1);
  EXPECT_EQ(storage_.GetServer(0).Get(), first.Get());
  // An index at or past the count gives a null pointer, while a negative one throws. Callers
  // therefore have to check the pointer before using it.
  EXPECT_EQ(storage_.GetServer(1).Get(), nullptr);
  EXPECT_THROW(storage_.GetServer(-1), std::invalid_argument);
  EXPECT_TRUE(storage_.ContainsHostID(HostID("", "10.9.0.1", "3266")));
  EXPECT_TRUE(storage_.ContainsServer(Server("x", "10.9.0.1")));
  EXPECT_FALSE(storage_.ContainsServer(SharedPtr<BackupServer>()));
  EXPECT_EQ(storage_.FindServer(HostID("", "10.9.0.1", "3266")).Get(), first.Get());
  // Removing an identity that is not listed reports false and keeps the list as it is.
  EXPECT_FALSE(storage_.RemoveServer(HostID("", "10.9.0.2", "3266")));
  EXPECT_TRUE(storage_.RemoveServer(HostID("", "10.9.0.1", "3266")));
  EXPECT_EQ(storage_.GetCount(), 0);
}

TEST_F(BackupModelStorage, TheWizardsFindAServerByAddressOrNameInAnyCaseOrByItsIdentity) {
  storage_.AddServer(Server("Backup1", "10.9.0.1"));
  storage_.AddServer(Server("backup2", "10.9.0.2"));
  EXPECT_EQ(storage_.FindServerByAddress("10.9.0.2")->GetHostID().GetHostName(), "backup2");
  EXPECT_EQ(storage_.FindServerByAddress("BACKUP1")->GetHostID().GetHostName(), "Backup1");
  // An empty text finds nothing, so callers get null here just as for an unknown address.
  EXPECT_EQ(storage_.FindServerByAddress("").Get(), nullptr);
  EXPECT_EQ(storage_.FindServerByAddress("10.9.0.3").Get(), nullptr);
  // Two servers of one address: the identity's text tells them apart.
  const SharedPtr<BackupServer> other(new BackupServer(HostID("", "10.9.0.2", "3300")));
  storage_.AddServer(other);
  EXPECT_EQ(storage_.FindServerByAddress(other->GetHostID().GetValueText()).Get(), other.Get());
  EXPECT_NE(storage_.FindServerByAddress("10.9.0.2").Get(), other.Get()) << "the address finds the first";
  EXPECT_EQ(storage_.FindServerByAddress(" 10.9.0.2 : 33").Get(), nullptr) << "a part of it is none";
}

// The search starts one past the given index and skips servers that are not connected. From 0 it
// passes "b" at 1 and returns "c" at 2; from 2 nothing is left.
TEST_F(BackupModelStorage, TheNextConnectedServerFollowsTheIndex) {
  storage_.AddServer(Server("a", "10.9.0.1", BackupServer::kStateConnected));
  storage_.AddServer(Server("b", "10.9.0.2"));
  storage_.AddServer(Server("c", "10.9.0.3", BackupServer::kStateConnected));
  struct Case {
    int index;
    std::string found;  // empty for none
  };
  // Of the negative indexes, -1 means "from the start" and INT_MIN finds nothing. INT_MAX has no
  // successor in an int, so it must give none without stepping past the limit.
  const Case cases[] = {{-1, "a"}, {0, "c"}, {1, "c"}, {2, ""}, {3, ""}, {INT_MAX, ""}, {INT_MIN, ""}};
  for (const Case& c : cases) {
    const SharedPtr<BackupServer> next = storage_.FindNextConnected(c.index);
    // A null result is turned into an empty name so that one comparison covers both outcomes.
    EXPECT_EQ(next.Get() != nullptr ? next->GetHostID().GetHostName() : std::string(), c.found)
        << c.index;
  }
}

// The machine belongs to the second server, so the search has to go past a server without machines
// and report which one held it.
TEST_F(BackupModelStorage, AMachineIsFoundWithItsServer) {
  TableResolver resolver({}, {{"esx01", "10.0.0.7"}});
  const SharedPtr<BackupServer> without = Server("a", "10.9.0.1");
  const SharedPtr<BackupServer> with = Server("b", "10.9.0.2");
  storage_.AddServer(without);
  storage_.AddServer(with);
  // The three messages must come in this order, because each creates the object the next is
  // delivered to: the client list makes agent 0, the agent's server list makes "esx", and "esx"
  // then takes the machine "vm".
  const Bytes clients = CountedList({ClientEntry(BACKUP_SERVER_CLIENT_INFO::kTypeAgent, 3, true)});
  with->Notify(OSQ_BACKUP_SERVER_CLIENTS_LIST, 0, 0, clients.data(), static_cast<uint32_t>(clients.size()), {});
  const Bytes servers = CountedList({ServerEntry(BackupServerListEntry::kTypeEsx, "esx", "esx01")});
  with->GetAgent(0)->Notify(OSQ_CLIENT_GET_SERVERS_RESULT, 0, 0, servers.data(),
                            static_cast<uint32_t>(servers.size()), {});
  const Bytes machines = Machines({"vm"});
  with->FindESXServerByName("esx")->Notify(OSQ_CLIENT_VHOST_INFO, 0, 0, machines.data(),
                                           static_cast<uint32_t>(machines.size()), {});
  // The holder is an output. It starts as the wrong server, so the check below proves that a
  // successful search overwrites it.
  SharedPtr<BackupServer> holder = without;
  const SharedPtr<VirtualHostInfo> machine = storage_.FindVirtualMachine("vm", holder);
  ASSERT_NE(machine.Get(), nullptr);
  EXPECT_EQ(holder.Get(), with.Get());
  // A failed search also clears the holder, so a caller cannot keep its earlier server by passing
  // it in.
  EXPECT_EQ(storage_.FindVirtualMachine("none", holder).Get(), nullptr);
  EXPECT_EQ(holder.Get(), nullptr);
}

// Reading a file keeps each identity once by the same rule as AddServer, also against the
// servers listed before.
TEST_F(BackupModelStorage, ReadingKeepsEachIdentityOnceAsAddingDoes) {
  storage_.AddServer(Server("listed", "10.9.0.9"));
  const auto element = [](const std::string& host, const std::string& address, const std::string& port) {
    return "<storageServer><HostId><host>" + host + "</host><ipaddress>" + address +
           "</ipaddress><port>" + port + "</port></HostId></storageServer>";
  };
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(
      "<storageServers>" + element("srv", "", "3266") + element("SRV", "", "3266") +  // one
      element("a", "10.0.0.1", "3266") + element("b", "10.0.0.1", "3266") +        // one
      element("a", "", "3266") +                        // no address: another server
      element("a", "10.0.0.1", "3267") +                // another port
      element("again", "10.9.0.9", "3266") +            // listed before
      "</storageServers>"));
  // Reading adds to the list and does not replace it. Of the seven elements three repeat an
  // identity, which leaves four new servers beside "listed".
  storage_.ReadXml(document.GetRoot());
  ASSERT_EQ(storage_.GetCount(), 5);
  // The first server of an identity wins and the order of the file is kept: "SRV", "b" and "again"
  // are missing here. Without an address the name decides, in any case, so "srv" and "SRV" are
  // one.
  const char* const names[] = {"listed", "srv", "a", "a", "a"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(storage_.GetServer(i)->GetHostID().GetHostName(), names[i]) << i;
  EXPECT_EQ(storage_.GetServer(2)->GetHostID().GetIPAddressText(), "10.0.0.1");
  EXPECT_EQ(storage_.GetServer(3)->GetHostID().GetIPAddressText(), "0.0.0.0");
  EXPECT_EQ(storage_.GetServer(4)->GetHostID().GetPort().GetPort(), 3267);
  for (int i = 0; i < 5; ++i) {
    // Each try uses a new object with a copied identity, so the refusal comes from comparing
    // identities and not pointers.
    EXPECT_FALSE(storage_.AddServer(SharedPtr<BackupServer>(new BackupServer(storage_.GetServer(i)->GetHostID()))))
        << "reading and adding agree on " << i;
  }
}

// A server can outlive the list because holders share it. Releasing therefore has to set the state
// on the servers themselves, or a holder would go on seeing a connected one.
TEST_F(BackupModelStorage, ReleasingTheListDisconnectsTheServersItsHoldersKeep) {
  const SharedPtr<BackupServer> held = Server("a", "10.9.0.1", BackupServer::kStateConnected);
  GetBackupServersStorage().AddServer(held);
  ReleaseBackupServersStorage();
  EXPECT_EQ(held->GetState(), BackupServer::kStateNotConnected);
  EXPECT_EQ(GetBackupServersStorage().GetCount(), 0) << "a new, empty list";
  // The first call drops the list that the check above created; the second runs with no list and
  // must return quietly too.
  ReleaseBackupServersStorage();
  ReleaseBackupServersStorage();
}

}  // namespace
