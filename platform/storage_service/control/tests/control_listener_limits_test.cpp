// The control listener against hostile and careless clients on loopback: floods, descriptor
// exhaustion, clients that never log in, and threads and memory that cannot be had.
#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/tests/hostile_clients.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/os/tests/thread_start_failure.h"
#include "platform/storage_service/control/control_listener.h"
#include "tests/support/failing_allocation/failing_allocation.h"

namespace storage_service::control {
namespace {

using os::testing::ForkedServer;
using os::testing::LoopbackClient;
using namespace std::chrono_literals;
using namespace std::string_literals;

const std::string kEnd = "\r\n\r\n";

class ControlListenerLimitsTest : public ::testing::Test {
 protected:
  ControlListenerLimitsTest() {
    settings_.dataFolder = data_.path();
    settings_.listenAddress = *os::ParseIpv4("127.0.0.1");
    settings_.controlPort = 0;
    settings_.servicePort = 0;
    settings_.initialPassword = "pass word";
  }

  // A client from `from` is greeted, logs in and is served, each answer within `patience`.
  void ExpectServed(std::uint16_t port, const char* from = "127.0.0.1",
                    std::chrono::milliseconds patience = 10s) {
    LoopbackClient client(port, from, patience);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.ReceiveThrough(kEnd), settings_.greeting + kEnd);
    ASSERT_TRUE(client.Send("login root pass word\r\nnop\r\n"));
    EXPECT_EQ(client.ReceiveThrough(kEnd), "200 OK" + kEnd);
    EXPECT_EQ(client.ReceiveThrough(kEnd), "200 OK" + kEnd);
  }

  // Starts a listener in a forked child whose descriptors are limited to 64; it lives until
  // the child is killed.
  std::unique_ptr<ForkedServer> ServeUnderDescriptorLimit() {
    return std::make_unique<ForkedServer>([this]() -> std::uint16_t {
      if (!os::testing::SetSoftLimit(RLIMIT_NOFILE, 64)) return 0;
      auto* listener = new ControlListener(settings_);  // ends with the child
      std::string error;
      return listener->Start(&error) ? listener->ControlPort() : 0;
    });
  }

  // Whether the server still holds `client`: what it sent is read, without waiting, up to a
  // close.
  static bool StillOpen(LoopbackClient& client) {
    char buffer[4096];
    for (;;) {
      const long got = ::recv(client.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) continue;
      return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  os::testing::TempFolder data_;
  ControlSettings settings_;
};

// The flooding peer's share is full of idle clients, and a new client is greeted, logs in and
// is served while they are all still connected: the cap turns the flood away, not the others.
TEST_F(ControlListenerLimitsTest, AFloodFromOnePeerIsCappedAndAnotherClientIsServed) {
  settings_.maxPendingConnectionsPerPeer = 8;
  auto server = ServeUnderDescriptorLimit();
  ASSERT_NE(server->port(), 0);
  std::vector<LoopbackClient> flood;
  for (int i = 0; i < 80; ++i) flood.emplace_back(server->port(), "127.0.0.2", 5s);
  std::vector<LoopbackClient*> greeted;
  for (LoopbackClient& client : flood) {
    ASSERT_TRUE(client.connected());
    // The refused are closed unanswered.
    if (!client.ReceiveThrough(kEnd).empty()) greeted.push_back(&client);
  }
  EXPECT_EQ(greeted.size(), 8u);
  ExpectServed(server->port());
  for (LoopbackClient* idle : greeted) {
    pollfd ended{idle->fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 0), 0) << "an idle client was let go to make room";
  }
}

// Idle clients from ten addresses fill the places of connections that have not logged in, on
// both ports and again as soon as one gives way; an administrator from another address is
// greeted and logs in all the same, each answer within 2 s, while the flood goes on, and once
// logged in no flood takes the place away.
TEST_F(ControlListenerLimitsTest, AFloodFromManyPeersGivesWayToAnAdministrator) {
  settings_.loginTimeLimit = 60s;  // the flood holds its places for the whole test
  ControlListener listener(settings_);
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;
  std::vector<LoopbackClient> flood;
  auto flood_round = [&] {
    for (int source = 1; source <= 10; ++source) {
      const std::string from = "127.0.1." + std::to_string(source);
      for (int i = 0; i < 15; ++i) {
        flood.emplace_back(listener.ServicePort(), from.c_str(), 2s);
        flood.emplace_back(listener.ControlPort(), from.c_str(), 2s);
      }
    }
  };
  flood_round();
  // A second client from the flood's address has no place either way; the flood's own went to
  // newcomers of its own or were refused.
  ExpectServed(listener.ControlPort(), "127.0.2.1", 2s);
  LoopbackClient administrator(listener.ControlPort(), "127.0.2.2", 2s);
  ASSERT_EQ(administrator.ReceiveThrough(kEnd), settings_.greeting + kEnd);
  ASSERT_TRUE(administrator.Send("login root pass word\r\n"));
  ASSERT_EQ(administrator.ReceiveThrough(kEnd), "200 OK" + kEnd);
  flood_round();
  ASSERT_TRUE(administrator.Send("nop\r\n"));
  EXPECT_EQ(administrator.ReceiveThrough(kEnd), "200 OK" + kEnd) << "a logged-in client kept its place";
  ExpectServed(listener.ServicePort(), "127.0.2.3", 2s);
  size_t held = 0;
  for (LoopbackClient& client : flood) held += StillOpen(client) ? 1 : 0;
  EXPECT_LE(held, settings_.maxPendingConnections) << "the flood holds no more than its pool";
}

TEST_F(ControlListenerLimitsTest, OutOfDescriptorsItBacksOffAndServesAgainAsIdleClientsTimeOut) {
  settings_.maxPendingConnectionsPerPeer = 1000;
  settings_.maxPendingConnections = 1000;
  settings_.loginTimeLimit = 500ms;
  auto server = ServeUnderDescriptorLimit();
  ASSERT_NE(server->port(), 0);
  std::vector<LoopbackClient> flood;
  for (int i = 0; i < 80; ++i) flood.emplace_back(server->port(), "127.0.0.2");
  // The idle clients that got in are dropped at their deadline and their descriptors come back
  // although no accept succeeds meanwhile; then the rest of the backlog is taken in turn.
  for (LoopbackClient& client : flood) EXPECT_TRUE(client.ClosedByServer());
  ExpectServed(server->port());
}

TEST_F(ControlListenerLimitsTest, BeforeLoginAConnectionHoldsAFewKiBOnly) {
  ControlListener listener(settings_);
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;
  const long residentBefore = os::testing::ProcessStatus("VmRSS");
  std::vector<LoopbackClient> clients;
  const std::string noLineEnd(4u << 20, 'x');
  for (int i = 0; i < 40; ++i) {
    clients.emplace_back(listener.ControlPort(), "127.0.0.2", 3s);
    clients.back().Send(noLineEnd);  // cut off by the server after a few KiB
  }
  const long grownKiB = os::testing::ProcessStatus("VmRSS") - residentBefore;
  EXPECT_LT(grownKiB, 32 * 1024) << "40 clients that never log in grew the service by that much";
  for (LoopbackClient& client : clients) EXPECT_TRUE(client.ClosedByServer());
  ExpectServed(listener.ControlPort());
}

TEST_F(ControlListenerLimitsTest, ALoginTrickledByteByByteIsCutAtAnAbsoluteDeadline) {
  settings_.loginTimeLimit = 300ms;
  ControlListener listener(settings_);
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;
  LoopbackClient slow(listener.ControlPort());
  ASSERT_EQ(slow.ReceiveThrough(kEnd), settings_.greeting + kEnd);
  // One byte every 50 ms never leaves the connection idle for long; the deadline still ends it
  // long before 60 bytes (3 s) have gone.
  const std::string text = "login root pass word and some more words that never end a line";
  bool closed = false;
  for (std::size_t i = 0; i < 60 && !closed; ++i) {
    if (!slow.Send(text.substr(i, 1))) break;
    pollfd ready{slow.fd(), POLLIN, 0};
    closed = ::poll(&ready, 1, 50) == 1;
  }
  EXPECT_TRUE(closed && slow.ClosedByServer());
  ExpectServed(listener.ControlPort());
}

TEST_F(ControlListenerLimitsTest, AConnectionWhoseThreadCannotBeMadeIsRefusedAndServiceGoesOn) {
  constexpr char kLimit = 'L', kUnlimit = 'U';
  ForkedServer server(
      [this]() -> std::uint16_t {
        auto* listener = new ControlListener(settings_);  // ends with the child
        std::string error;
        return listener->Start(&error) ? listener->ControlPort() : 0;
      },
      [](char command) -> char {
        const bool done = command == kLimit ? os::testing::ForbidNewThreads()
                                            : os::testing::AllowNewThreads();
        return done ? command : '!';
      });
  ASSERT_NE(server.port(), 0);
  ASSERT_EQ(server.Ask(kLimit), kLimit);
  LoopbackClient refused(server.port());
  ASSERT_TRUE(refused.connected());
  EXPECT_EQ(refused.ReceiveThrough(kEnd), "");
  EXPECT_EQ(server.Ask(kUnlimit), kUnlimit) << "the service ended";
  ASSERT_TRUE(server.Alive());
  ExpectServed(server.port());
}

// A connection whose thread cannot be made, and whose refusal runs out of memory as well, gives
// its place back: with one place per peer, a place kept for it would keep its peer out for good.
// Each allocation of the refusal fails in turn, the program's and then the library's, until a
// refusal has none failing.
TEST_F(ControlListenerLimitsTest, ARefusalThatRunsOutOfMemoryGivesThePeersPlaceBack) {
  settings_.maxPendingConnectionsPerPeer = 1;
  ControlListener listener(settings_);
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;
  // The listener's own code, and the library's (the system's reason for the thread's refusal).
  const void* const modules[] = {test_support::ModuleBaseOf(reinterpret_cast<const void*>(&test_support::ArmFor)),
                                 test_support::ModuleBaseOfFile("libstdc++.so.6")};
  for (const void* module : modules) {
    ASSERT_NE(module, nullptr);
    os::testing::ScopedThreadStartFailure no_threads;
    bool failed = true;
    for (int skip = 0; failed && skip < 100; ++skip) {
      test_support::ArmFor(module, skip);
      LoopbackClient refused(listener.ControlPort());
      EXPECT_TRUE(refused.connected() && refused.ClosedByServer()) << "failing allocation " << skip;
      failed = test_support::AllocationFailed();
      test_support::Disarm();
    }
    EXPECT_FALSE(failed) << "every refusal ran out of memory";
  }
  ExpectServed(listener.ControlPort());
}

TEST_F(ControlListenerLimitsTest, RepliesNeverEndEarlyOrCarryControlBytes) {
  struct Case {
    const char* label;
    std::string description;
    std::string expected;  // the description part of the reply
  };
  const Case cases[] = {
      {"an empty line inside", "first\r\n\r\nsecond\r\n", "first\r\nsecond" + kEnd},
      {"bare line ends and a blank line", "one\n \nthree\r", "one\r\nthree" + kEnd},
      {"NUL and control bytes", "a\0b\x01" "c\x7f"s, "a b c " + kEnd},
  };
  CommandTable table = MakeServiceCommandTable();
  std::size_t next = 0;
  table.Add("describe", CommandTable::Access::kAnyone,
            [&cases, &next](ControlSession&, const CommandLine&) {
              ControlReply reply;
              reply.description = cases[next++].description;
              return reply;
            });
  ControlListener listener(settings_, std::move(table));
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;
  LoopbackClient client(listener.ControlPort());
  ASSERT_EQ(client.ReceiveThrough(kEnd), settings_.greeting + kEnd);
  for (const Case& c : cases) {
    ASSERT_TRUE(client.Send("describe\r\n"));
    // A description follows the status line's empty line and ends with one of its own.
    EXPECT_EQ(client.ReceiveThrough(kEnd), "200 OK" + kEnd) << c.label;
    EXPECT_EQ(client.ReceiveThrough(kEnd), c.expected) << c.label;
  }
  // The stream did not shift: the next reply is the next command's.
  ASSERT_TRUE(client.Send("login root pass word\r\n"));
  EXPECT_EQ(client.ReceiveThrough(kEnd), "200 OK" + kEnd);
  // (A NUL would have the line refused whole, before any command is looked up.)
  ASSERT_TRUE(client.Send("fr\x02ob\x01nic\x1b" "ate -x:1\r\n"s));
  EXPECT_EQ(client.ReceiveThrough(kEnd), "200 OK\r\nUnknown_command=fr ob nic ate" + kEnd);
}

}  // namespace
}  // namespace storage_service::control
