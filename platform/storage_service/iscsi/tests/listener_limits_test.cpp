// The iSCSI listener against hostile and careless clients on loopback: floods of idle sockets,
// logins that never end, and threads that cannot be made.
#include <poll.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/tests/hostile_clients.h"
#include "platform/os/tests/thread_start_failure.h"
#include "platform/storage_service/iscsi/tests/raw_initiator.h"
#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

using os::testing::LoopbackClient;
using namespace std::chrono_literals;

class ListenerLimitsTest : public TargetFixture {
 protected:
  // An initiator on 127.0.0.1 logs in through libiscsi and reads its LUN's capacity.
  void ExpectServed() {
    IscsiContext context = NewContext();
    ASSERT_TRUE(Connect(context.get())) << iscsi_get_error(context.get());
    ScsiTaskPtr task(iscsi_readcapacity10_sync(context.get(), 0, 0, 0));
    ASSERT_NE(task, nullptr) << iscsi_get_error(context.get());
    EXPECT_EQ(task->status, SCSI_STATUS_GOOD);
  }

  // Whether the server has already closed `client` (looked at without waiting).
  static bool AlreadyClosed(const LoopbackClient& client) {
    pollfd ready{client.fd(), POLLIN, 0};
    char byte;
    return ::poll(&ready, 1, 0) == 1 && ::recv(client.fd(), &byte, 1, MSG_DONTWAIT) <= 0;
  }
};

TEST_F(ListenerLimitsTest, AFloodOfIdleSocketsIsCappedAndAnotherInitiatorIsServed) {
  EngineSettings settings;
  settings.max_pending_connections_per_peer = 16;
  StartEngine(settings);
  const long threadsBefore = os::testing::ProcessStatus("Threads");
  std::vector<LoopbackClient> flood;
  for (int i = 0; i < 200; ++i) {
    flood.emplace_back(engine_->port(), "127.0.0.2");
    ASSERT_TRUE(flood.back().connected()) << i;
  }
  // Connections are accepted in turn: once this login is served, every socket of the flood
  // has been taken in or refused.
  ExpectServed();
  int refused = 0;
  for (const LoopbackClient& client : flood) refused += AlreadyClosed(client) ? 1 : 0;
  EXPECT_EQ(refused, 200 - 16);
  // Sixteen idle sockets that have not logged in hold one thread each, no writer thread.
  EXPECT_LE(os::testing::ProcessStatus("Threads") - threadsBefore, 16 + 2);
}

// Idle sockets from six addresses fill the places of connections that have not logged in, and
// again as each gives way; an initiator from elsewhere logs in and is served, and a session
// that has logged in keeps its place through the next flood.
TEST_F(ListenerLimitsTest, AFloodFromManyAddressesGivesWayToAnInitiatorThatLogsIn) {
  EngineSettings settings;
  settings.login_time_limit = 60s;  // the flood holds its places for the whole test
  StartEngine(settings);
  std::vector<LoopbackClient> flood;
  auto flood_round = [&] {
    for (int source = 1; source <= 6; ++source) {
      const std::string from = "127.0.1." + std::to_string(source);
      for (int i = 0; i < 100; ++i) flood.emplace_back(engine_->port(), from.c_str(), 2s);
    }
  };
  flood_round();
  IscsiContext context = NewContext();
  ASSERT_TRUE(Connect(context.get())) << iscsi_get_error(context.get());
  flood_round();
  ScsiTaskPtr task(iscsi_readcapacity10_sync(context.get(), 0, 0, 0));
  ASSERT_NE(task, nullptr) << iscsi_get_error(context.get());
  EXPECT_EQ(task->status, SCSI_STATUS_GOOD);
  ExpectServed();
  int held = 0;
  for (const LoopbackClient& client : flood) held += AlreadyClosed(client) ? 0 : 1;
  EXPECT_LE(held, int(settings.max_pending_connections)) << "the flood holds no more than its pool";
}

// Connections to an address the service does not serve are closed; a flood of them writes one
// log line per run of refusals, not one each, so no peer fills the disk with the service's log.
TEST_F(ListenerLimitsTest, AFloodToAnUnservedAddressIsLoggedOncePerRun) {
  std::atomic<bool> serving{false};
  std::mutex lines_mutex;
  std::vector<std::string> refusals;
  EngineSettings settings;
  settings.admits = [&serving](std::string_view) { return serving.load(); };
  settings.log = [&](LogSeverity, std::string_view line) {
    std::lock_guard lock(lines_mutex);
    if (line.find("does not listen there") != std::string_view::npos) refusals.emplace_back(line);
  };
  StartEngine(settings);
  for (int run = 1; run <= 2; ++run) {
    serving = false;
    for (int i = 0; i < 50; ++i) {
      LoopbackClient client(engine_->port());
      ASSERT_TRUE(client.connected() && client.ClosedByServer()) << i;
    }
    serving = true;
    ExpectServed();
    std::lock_guard lock(lines_mutex);
    EXPECT_EQ(refusals.size(), static_cast<std::size_t>(run));
  }
}

TEST_F(ListenerLimitsTest, ALoginThatDoesNotEndInTimeIsClosedHoweverItTrickles) {
  EngineSettings settings;
  settings.login_time_limit = 300ms;
  StartEngine(settings);
  LoopbackClient idle(engine_->port());
  LoopbackClient trickling(engine_->port());
  ASSERT_TRUE(idle.connected() && trickling.connected());
  // A byte every 50 ms of a Login Request's 48-byte header: the PDU never completes in time.
  const Header header = LoginHeader();
  bool closed = false;
  for (std::size_t i = 0; i < header.size() && !closed; ++i) {
    if (!trickling.Send(std::string(1, char(header[i])))) break;
    pollfd ready{trickling.fd(), POLLIN, 0};
    closed = ::poll(&ready, 1, 50) == 1;
  }
  EXPECT_TRUE(closed && trickling.ClosedByServer());
  EXPECT_TRUE(idle.ClosedByServer());
  ExpectServed();  // a login that goes straight on takes far less than the limit
}

TEST_F(ListenerLimitsTest, AConnectionWhoseThreadCannotBeMadeIsRefusedAndTheEngineGoesOn) {
  constexpr char kLimit = 'L', kUnlimit = 'U';
  os::testing::ForkedServer server(
      []() -> std::uint16_t {
        auto* catalogue = new MemoryCatalogue;  // these end with the child
        catalogue->Add(TargetInfo{kTargetName, "fixture disk", {},
                                  {{0, std::make_shared<RamDisk>("fixture", kDiskBlocks)}}});
        EngineSettings settings;
        settings.listen_address = "127.0.0.1";
        settings.port = 0;
        auto* engine = new TargetEngine(*catalogue, settings);
        std::string error;
        return engine->Start(&error) ? engine->port() : 0;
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
  EXPECT_TRUE(refused.ClosedByServer());
  EXPECT_EQ(server.Ask(kUnlimit), kUnlimit) << "the engine ended";
  ASSERT_TRUE(server.Alive());
  portal_ = "127.0.0.1:" + std::to_string(server.port());
  ExpectServed();
}

// An engine whose listening thread cannot be made fails its start with the reason, where the
// exception of the thread left the start and ended the service; a later start serves.
TEST_F(ListenerLimitsTest, AnEngineWhoseListenerThreadCannotBeMadeFailsItsStartWithTheReason) {
  MemoryCatalogue catalogue;
  EngineSettings settings;
  settings.listen_address = "127.0.0.1";
  settings.port = 0;
  TargetEngine engine(catalogue, settings);
  std::string error;
  {
    os::testing::ScopedThreadStartFailure no_threads;
    EXPECT_FALSE(engine.Start(&error));
  }
  EXPECT_NE(error.find("cannot start the iSCSI listener's thread"), std::string::npos) << error;
  EXPECT_EQ(engine.port(), 0);
  error.clear();
  ASSERT_TRUE(engine.Start(&error)) << error;
  LoopbackClient client(engine.port());
  EXPECT_TRUE(client.connected());
}

}  // namespace
}  // namespace storage_service::iscsi
