/*
 * Checks the server table and its entries: sharing by key, reference and connection counts,
 * concurrent use and the kept login. Most tests build a local table so that counts start from
 * nothing; the threaded one uses the process-wide instance and empties it at the end. Entries held
 * in local pointers let the tests look at a descriptor after the table has dropped it.
 */
#include "automation/model/servers/server_storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using lumivanex::LVHostID;
using lumivanex::ServerDescriptor;
using lumivanex::ServerStorage;

TEST(ServerStorage, EntriesAreSharedByKeyAndCounted) {
  ServerStorage table;
  const SharedPtr<ServerDescriptor> first = table.AddServer(LVHostID("srv", "", "3261"));
  ASSERT_NE(first.Get(), nullptr);
  EXPECT_EQ(first->GetReferenceCount(), 1);
  EXPECT_EQ(first->GetConnectionCount(), 0);
  EXPECT_FALSE(first->IsConnected());
  EXPECT_EQ(first->GetServerInformation(), "");

  // Both identities have the key "SRV:3261", so this call returns the existing entry and raises
  // its count from 1 to 2.
  const SharedPtr<ServerDescriptor> second = table.AddServer(LVHostID("SRV", "", "3261"));
  EXPECT_EQ(second.Get(), first.Get()) << "names differing in case name one server";
  EXPECT_EQ(first->GetReferenceCount(), 2);
  EXPECT_EQ(first->GetHostID().GetHostName(), "srv") << "the first identity stays";

  // The name is passed as the address here, which gives the key "SRV:3262"; the port alone
  // separates it from the first entry.
  const SharedPtr<ServerDescriptor> otherPort = table.AddServer(LVHostID("", "srv", "3262"));
  EXPECT_NE(otherPort.Get(), first.Get());
  EXPECT_EQ(table.FindServer(LVHostID("", "10.0.0.5", "3261")).Get(), nullptr);

  table.ReleaseServer(LVHostID("srv", "", "3261"));
  EXPECT_EQ(first->GetReferenceCount(), 1);
  EXPECT_EQ(table.FindServer(LVHostID("srv", "", "3261")).Get(), first.Get());
  // This second release matches the second AddServer and brings the count to 0, so the table
  // erases the entry while `first` still keeps the object alive.
  table.ReleaseServer(LVHostID("srv", "", "3261"));
  EXPECT_EQ(table.FindServer(LVHostID("srv", "", "3261")).Get(), nullptr);
  EXPECT_EQ(first->GetReferenceCount(), 0) << "a holder keeps the entry alive";

  table.ReleaseServer(LVHostID("absent", "", "1"));
  EXPECT_EQ(otherPort->GetReferenceCount(), 1) << "releasing an unknown server changes nothing";
  EXPECT_EQ(table.FindServer(LVHostID("", "SRV", "3262")).Get(), otherPort.Get());

  // A re-added server gets a fresh entry.
  const SharedPtr<ServerDescriptor> again = table.AddServer(LVHostID("srv", "", "3261"));
  EXPECT_NE(again.Get(), first.Get());
  EXPECT_EQ(again->GetReferenceCount(), 1);
}

TEST(ServerStorage, AddressesWithDifferentPortsAndKeysThatOnceMetStayApart) {
  ServerStorage table;
  const auto a = table.AddServer(LVHostID("", "10.0.0.5", "3261"));
  const auto b = table.AddServer(LVHostID("", "10.0.0.5", "3262"));
  // The log keys of these two servers are both "NODE13261"; the table must go by "NODE1:3261" and
  // "NODE13:261" instead, or d would be a second reference on c's entry.
  const auto c = table.AddServer(LVHostID("NODE1", "", "3261"));
  const auto d = table.AddServer(LVHostID("NODE13", "", "261"));
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_NE(c.Get(), d.Get());
  EXPECT_EQ(c->GetReferenceCount(), 1);
  EXPECT_EQ(d->GetReferenceCount(), 1);
}

TEST(ServerStorage, ConnectionsAreCountedOnTheEntry) {
  ServerStorage table;
  const auto entry = table.AddServer(LVHostID("", "10.0.0.5", "3261"));
  entry->SetConnected(true);
  entry->SetServerInformation("version 5");
  entry->AddConnection();
  entry->AddConnection();
  // The name "x" does not matter because the address decides the key, so this finds the entry made
  // without a name.
  const auto joined = table.FindServer(LVHostID("x", "10.0.0.5", "3261"));
  EXPECT_TRUE(joined->IsConnected());
  EXPECT_EQ(joined->GetServerInformation(), "version 5");
  EXPECT_EQ(joined->GetConnectionCount(), 2);
  joined->RemoveConnection();
  EXPECT_EQ(entry->GetConnectionCount(), 1);
  entry->ResetConnections();
  EXPECT_EQ(entry->GetConnectionCount(), 0);
  EXPECT_EQ(entry->GetReferenceCount(), 1) << "connections leave the references alone";
}

// Server objects made and released on many threads at once, on the process-wide table made by
// whichever comes first: every count adds up.
TEST(ServerStorage, ManyThreadsAddConnectAndReleaseAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  // Holds the started threads in a spin until all of them exist, so that their first calls to
  // Instance and AddServer overlap as much as possible.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop changes t while earlier threads are still
    // running; a reference would give them wrong names.
    threads.emplace_back([&go, t] {
      while (!go) std::this_thread::yield();
      const LVHostID shared("", "10.0.0.5", "3261");
      const LVHostID own("node" + std::to_string(t), "", "3261");
      for (int i = 0; i < kRounds; ++i) {
        ServerStorage& table = ServerStorage::Instance();
        // The shared entry gains a reference and a connection in each round and is not released,
        // so 8 threads with 2000 rounds must leave both counts at 16000. A lost update or a second
        // entry for the key would make the total smaller.
        table.AddServer(shared)->AddConnection();
        // No other thread uses this key, so its count goes from 1 to 0 in each round. That keeps
        // inserting and erasing map nodes while other threads look up the shared entry.
        table.AddServer(own);
        table.ReleaseServer(own);
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  ServerStorage& table = ServerStorage::Instance();
  const auto entry = table.FindServer(LVHostID("", "10.0.0.5", "3261"));
  ASSERT_NE(entry.Get(), nullptr);
  EXPECT_EQ(entry->GetReferenceCount(), kThreads * kRounds);
  EXPECT_EQ(entry->GetConnectionCount(), kThreads * kRounds);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(table.FindServer(LVHostID("node" + std::to_string(t), "", "3261")).Get(), nullptr);
  }
  // Clears the 16000 references left on the shared entry. The table object itself is not
  // destroyed, so the reference `table` remains usable on the next line.
  ServerStorage::DestroyInstance();
  EXPECT_EQ(table.FindServer(LVHostID("", "10.0.0.5", "3261")).Get(), nullptr);
  EXPECT_EQ(entry->GetReferenceCount(), kThreads * kRounds) << "a holder's entry lives on";
}

}  // namespace

namespace {

// The shared login is recognised by its credentials alone, and only while it is kept.
TEST(ServerDescriptorLogin, OnlyTheSameCredentialsMatchTheKeptLogin) {
  ServerDescriptor entry(LVHostID("", "10.0.0.5", "3261"));
  EXPECT_FALSE(entry.IsSameLogin("", "")) << "no login kept yet";
  entry.SetLogin("root", "s3cret");
  // The rows "roots" with "3cret" and an empty login with "roots3cret" join to the same characters
  // as "root" with "s3cret". They fail to match because the digest also takes in the two lengths,
  // 4 and 6 for the kept login against 5 and 5 or 0 and 10.
  const struct {
    const char* login;
    const char* password;
    bool same;
  } cases[] = {{"root", "s3cret", true},  {"root", "s3creT", false}, {"Root", "s3cret", false},
               {"roots", "3cret", false}, {"root", "", false},       {"", "roots3cret", false}};
  for (const auto& c : cases) EXPECT_EQ(entry.IsSameLogin(c.login, c.password), c.same) << c.login << "/" << c.password;
  entry.ClearLogin();
  EXPECT_FALSE(entry.IsSameLogin("root", "s3cret")) << "a login that ended is joined by no one";
  // Keeping an empty login differs from keeping none: the same call returned false at the start of
  // the test, when no login had been set.
  entry.SetLogin("", "");
  EXPECT_TRUE(entry.IsSameLogin("", "")) << "empty credentials are credentials too";
}

}  // namespace
