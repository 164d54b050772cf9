// One iSCSI connection against the storage service's target engine in this process: logins,
// the local address, the ISID, data in the caller's buffers, status and sense, cancellation,
// time-outs on the injectable clock, a cut connection, how the TCP connection ends and discovery.
#include "platform/iscsi/common/connection.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/iscsi/common/status_codes.h"
#include "platform/iscsi/testing/scsi_commands.h"
#include "platform/iscsi/testing/target_site.h"
#include "platform/iscsi/testing/tcp_relay.h"
#include "platform/os/clock.h"
#include "platform/os/send_batch.h"

namespace initiator {
namespace {

using testing::ScsiCommand;

// Records the completions of one request.
class Recorder final : public PendingRequest {
 public:
  explicit Recorder(ScsiCommand& command) : PendingRequest(&command.request) {}
  void Completed(os::ErrorCode status) override {
    status_ = status;
    ++calls_;
  }
  int calls() const { return calls_; }
  std::optional<os::ErrorCode> status() const { return status_; }

 private:
  std::atomic<int> calls_{0};
  std::optional<os::ErrorCode> status_;
};

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(site_.Start(&error)) << error;
  }

  LoginSettings Settings(const char* target, uint16_t port = 0) {
    LoginSettings settings;
    settings.initiator_name = testing::kInitiatorName;
    settings.target_name = target;
    settings.portal_address = "127.0.0.1";
    settings.portal_port = port ? port : site_.port();
    settings.isid = Isid{0x123456, 0x9DD6};
    return settings;
  }

  std::unique_ptr<Connection> Open(const LoginSettings& settings) {
    std::unique_ptr<Connection> connection;
    std::string reason;
    EXPECT_EQ(Connection::Open(settings, &connection, &reason), os::kErrorSuccess) << reason;
    return connection;
  }

  std::unique_ptr<Connection> OpenDiscovery() {
    LoginSettings settings = Settings("");
    settings.kind = SessionKind::kDiscovery;
    return Open(settings);
  }

  // Services the connection until every recorder has completed (bounded; never sleeps).
  static void ServiceUntilDone(Connection& connection, std::initializer_list<const Recorder*> recorders) {
    auto done = [&] {
      for (const Recorder* r : recorders) {
        if (r->calls() == 0) return false;
      }
      return true;
    };
    for (int turn = 0; turn < 1000 && !done(); ++turn) connection.Service(100);
    ASSERT_TRUE(done());
  }

  testing::TargetSite site_;
};

struct LoginCase {
  const char* description;
  const char* target;
  std::optional<ChapCredentials> chap;
  std::optional<ChapCredentials> mutual;
  os::ErrorCode expected;
};

TEST_F(ConnectionTest, LogsInWithTheCredentialsTheTargetAsksFor) {
  const ChapCredentials alice{testing::kChapName, testing::kChapSecret};
  const ChapCredentials target{testing::kTargetChapName, testing::kTargetChapSecret};
  const LoginCase cases[] = {
      {"no authentication", testing::kOpenTarget, {}, {}, os::kErrorSuccess},
      {"CHAP", testing::kChapTarget, alice, {}, os::kErrorSuccess},
      {"mutual CHAP", testing::kMutualTarget, alice, target, os::kErrorSuccess},
      {"mutual CHAP knowing only the target's secret", testing::kMutualTarget, alice,
       ChapCredentials{"", testing::kTargetChapSecret}, os::kErrorSuccess},
      {"a wrong secret", testing::kChapTarget, ChapCredentials{testing::kChapName, "wrong-secret-99"}, {},
       os::kErrorLogonFailure},
      {"no CHAP where it is required", testing::kChapTarget, {}, {}, os::kErrorLogonFailure},
      {"a target that proves the wrong secret", testing::kMutualTarget, alice,
       ChapCredentials{"", "other-secret-56"}, os::kErrorLogonFailure},
      {"a target under another CHAP name", testing::kMutualTarget, alice,
       ChapCredentials{"someone-else", testing::kTargetChapSecret}, os::kErrorLogonFailure},
      {"an unknown target", "iqn.2026-12.local.lumivane:missing", {}, {}, os::kErrorNotFound},
  };
  for (const LoginCase& c : cases) {
    LoginSettings settings = Settings(c.target);
    settings.chap = c.chap;
    settings.mutual_chap = c.mutual;
    std::unique_ptr<Connection> connection;
    std::string reason;
    EXPECT_EQ(Connection::Open(settings, &connection, &reason), c.expected) << c.description << ": " << reason;
    EXPECT_EQ(connection != nullptr, c.expected == os::kErrorSuccess) << c.description;
    EXPECT_EQ(reason.find("secret"), std::string::npos) << c.description << ": " << reason;
  }
}

TEST_F(ConnectionTest, TcpFailuresKeepTheirSocketCodes) {
  struct TcpCase {
    const char* description;
    std::string local;
    uint16_t port;
    os::ErrorCode expected;
  } cases[] = {
      {"nobody listening", "", 1, os::kErrorConnectionRefused},
      {"a local address this host lacks", "192.0.2.1", site_.port(), os::kErrorAddressNotAvailable},
      {"a local address that is no address", "node-one", site_.port(), os::kErrorInvalidParameter},
  };
  for (const TcpCase& c : cases) {
    LoginSettings settings = Settings(testing::kOpenTarget, c.port);
    settings.local_address = c.local;
    std::unique_ptr<Connection> connection;
    std::string reason;
    EXPECT_EQ(Connection::Open(settings, &connection, &reason), c.expected) << c.description;
    EXPECT_FALSE(reason.empty()) << c.description;
  }
}

TEST_F(ConnectionTest, LeavesFromTheLocalAddressWithTheIsidItWasGiven) {
  LoginSettings settings = Settings(testing::kOpenTarget);
  settings.local_address = "127.0.0.5";
  auto connection = Open(settings);
  ASSERT_TRUE(connection);
  const auto sessions = site_.open_disk().Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].initiator_ipv4, inet_addr("127.0.0.5"));
  EXPECT_EQ(sessions[0].initiator_name, testing::kInitiatorName);
  EXPECT_EQ(testing::IsidOf(sessions[0]), "801234569dd6");
}

TEST_F(ConnectionTest, MovesDataInTheCallersBuffersAndReportsStatusAndSense) {
  auto connection = Open(Settings(testing::kOpenTarget));
  ASSERT_TRUE(connection);
  ScsiCommand write, read, beyond, luns;
  testing::MakeWrite(&write, 7, 2, 0x5A);
  testing::MakeRead(&read, 7, 2);
  testing::MakeRead(&beyond, testing::kDiskBlocks, 1);
  testing::MakeReportLuns(&luns);
  Recorder wrote(write), red(read), refused(beyond), listed(luns);
  ASSERT_EQ(connection->Submit(&wrote, 0), os::kErrorSuccess);
  ServiceUntilDone(*connection, {&wrote});
  ASSERT_EQ(connection->Submit(&red, 0), os::kErrorSuccess);
  ASSERT_EQ(connection->Submit(&refused, 0), os::kErrorSuccess);
  ASSERT_EQ(connection->Submit(&listed, 0), os::kErrorSuccess);
  ServiceUntilDone(*connection, {&red, &refused, &listed});

  EXPECT_EQ(wrote.status(), os::kErrorSuccess);
  EXPECT_EQ(write.request.ScsiStatus, 0);
  EXPECT_EQ(red.status(), os::kErrorSuccess);
  EXPECT_EQ(read.request.DataTransferLength, 2 * testing::kBlockSize);
  EXPECT_EQ(read.data, write.data);
  EXPECT_EQ(refused.status(), os::kErrorSuccess);
  EXPECT_EQ(beyond.request.ScsiStatus, 2);  // CHECK CONDITION
  EXPECT_EQ(beyond.sense_key(), 5);         // ILLEGAL REQUEST
  EXPECT_EQ(beyond.asc(), 0x21);            // LBA out of range
  EXPECT_EQ(beyond.request.SenseInfo[0], 0x70);
  EXPECT_EQ(beyond.request.DataTransferLength, 0u);
  EXPECT_EQ(testing::ReportedLuns(luns), std::vector<uint64_t>{0});
  EXPECT_EQ(connection->Outstanding(), 0u);
  for (const Recorder* r : {&wrote, &red, &refused, &listed}) EXPECT_EQ(r->calls(), 1);
}

TEST_F(ConnectionTest, ACancelledRequestIsAbortedAtTheTargetAndNeverCompletes) {
  auto connection = Open(Settings(testing::kOpenTarget));
  ASSERT_TRUE(connection);
  auto& disk = site_.open_disk().disk();
  disk.HoldTasks(true);
  ScsiCommand held;
  testing::MakeRead(&held, 0, 1);
  held.data.assign(held.data.size(), 0xCC);
  Recorder recorder(held);
  ASSERT_EQ(connection->Submit(&recorder, 0), os::kErrorSuccess);
  disk.WaitUntilHeld(1);

  EXPECT_TRUE(connection->Cancel(&recorder));
  EXPECT_FALSE(connection->Cancel(&recorder));
  EXPECT_EQ(connection->Outstanding(), 0u);
  disk.HoldTasks(false);

  // The connection stays usable; the aborted read never reaches the caller's buffer.
  ScsiCommand ready;
  testing::MakeTestUnitReady(&ready);
  Recorder after(ready);
  ASSERT_EQ(connection->Submit(&after, 0), os::kErrorSuccess);
  ServiceUntilDone(*connection, {&after});
  EXPECT_EQ(after.status(), os::kErrorSuccess);
  EXPECT_EQ(recorder.calls(), 0);
  EXPECT_EQ(held.data, std::vector<uint8_t>(held.data.size(), 0xCC));
  EXPECT_EQ(disk.counts().aborts, 1u);
}

TEST_F(ConnectionTest, ARequestPastItsTimeOutIsAbortedWithTheTimeOutCode) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  auto connection = Open(Settings(testing::kOpenTarget));
  ASSERT_TRUE(connection);
  auto& disk = site_.open_disk().disk();
  disk.HoldTasks(true);
  ScsiCommand held, patient;
  testing::MakeRead(&held, 0, 1);
  testing::MakeRead(&patient, 1, 1);
  Recorder hurried(held), waiting(patient);
  ASSERT_EQ(connection->Submit(&hurried, 1000), os::kErrorSuccess);
  ASSERT_EQ(connection->Submit(&waiting, 0), os::kErrorSuccess);
  disk.WaitUntilHeld(2);

  clock.Advance(999);
  connection->Service(0);
  EXPECT_EQ(hurried.calls(), 0);
  clock.Advance(1);
  connection->Service(0);
  EXPECT_EQ(hurried.calls(), 1);
  EXPECT_EQ(hurried.status(), os::kErrorTimeout);

  disk.ReleaseHeld();
  disk.HoldTasks(false);
  ServiceUntilDone(*connection, {&waiting});
  EXPECT_EQ(waiting.status(), os::kErrorSuccess);
  EXPECT_EQ(hurried.calls(), 1);
}

// A request given up on behind a network that stopped carrying: its abort goes unanswered, and
// once the target has had its time to answer, the connection is lost and ends with a reset, so
// that the system never sends the request (still in its queue) later, when the network carries
// again, after whatever its caller did since. A target that answers the abort keeps the
// connection (ARequestPastItsTimeOutIsAbortedWithTheTimeOutCode).
TEST_F(ConnectionTest, AnAbortTheTargetDoesNotAnswerEndsTheConnectionWithAReset) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  testing::TcpRelay relay(site_.port());
  auto connection = Open(Settings(testing::kOpenTarget, relay.port()));
  ASSERT_TRUE(connection);
  relay.Silence();
  ScsiCommand given_up, waiting;
  testing::MakeRead(&given_up, 0, 1);
  testing::MakeRead(&waiting, 1, 1);
  Recorder hurried(given_up), patient(waiting);
  ASSERT_EQ(connection->Submit(&hurried, 1000), os::kErrorSuccess);
  ASSERT_EQ(connection->Submit(&patient, 0), os::kErrorSuccess);

  clock.Advance(1000);
  EXPECT_EQ(connection->Service(0), os::kErrorSuccess);
  EXPECT_EQ(hurried.status(), os::kErrorTimeout);
  clock.Advance(Connection::kAbortAnswerMs - 1);
  EXPECT_EQ(connection->Service(0), os::kErrorSuccess);
  EXPECT_FALSE(connection->IsLost());
  EXPECT_EQ(patient.calls(), 0);

  clock.Advance(1);
  EXPECT_EQ(connection->Service(0), kErrorConnectionLost);
  EXPECT_NE(connection->LossReason().find("abort"), std::string::npos) << connection->LossReason();
  EXPECT_EQ(relay.InitiatorEnd(0, std::chrono::seconds(10)), testing::TcpRelay::End::kReset);
  EXPECT_EQ(patient.calls(), 1);
  EXPECT_EQ(patient.status(), kErrorConnectionLost);
  EXPECT_EQ(hurried.calls(), 1);
}

TEST_F(ConnectionTest, ACutConnectionCompletesEveryOutstandingRequestOnceAsLost) {
  testing::TcpRelay relay(site_.port());
  auto connection = Open(Settings(testing::kOpenTarget, relay.port()));
  ASSERT_TRUE(connection);
  auto& disk = site_.open_disk().disk();
  disk.HoldTasks(true);
  ScsiCommand commands[4];
  std::vector<std::unique_ptr<Recorder>> recorders;
  for (ScsiCommand& command : commands) {
    testing::MakeRead(&command, 0, 1);
    recorders.push_back(std::make_unique<Recorder>(command));
    ASSERT_EQ(connection->Submit(recorders.back().get(), 0), os::kErrorSuccess);
  }
  disk.WaitUntilHeld(4);
  relay.Cut();

  os::ErrorCode serviced = os::kErrorSuccess;
  for (int turn = 0; turn < 1000 && serviced == os::kErrorSuccess; ++turn) serviced = connection->Service(100);
  EXPECT_EQ(serviced, kErrorConnectionLost);
  EXPECT_TRUE(connection->IsLost());
  EXPECT_FALSE(connection->LossReason().empty());
  EXPECT_EQ(connection->Outstanding(), 0u);
  for (const auto& recorder : recorders) {
    EXPECT_EQ(recorder->calls(), 1);
    EXPECT_EQ(recorder->status(), kErrorConnectionLost);
  }
  ScsiCommand late;
  testing::MakeTestUnitReady(&late);
  Recorder refused(late);
  EXPECT_EQ(connection->Submit(&refused, 0), kErrorConnectionLost);
  disk.ReleaseHeld();
  disk.HoldTasks(false);
}

// A request nobody waits for may be held back by the calling thread's batch of requests: it
// leaves when the batch ends, so a read held back returns what a write sent meanwhile through
// another connection left; a Service meanwhile leaves it to the batch (it wrote each held
// request on its own as answers woke it). A request its caller waits for is sent at once,
// batch or not.
TEST_F(ConnectionTest, ARequestHeldBackByABatchLeavesWhenTheBatchEnds) {
  std::shared_ptr<Connection> batched = Open(Settings(testing::kOpenTarget));
  LoginSettings second = Settings(testing::kOpenTarget);
  second.isid = Isid{0x654321, 0x1};
  auto other = Open(second);
  ASSERT_TRUE(batched && other);
  auto& disk = site_.open_disk().disk();
  ScsiCommand before, held_read, meanwhile, waited_for;
  testing::MakeWrite(&before, 3, 1, 0x11);
  testing::MakeRead(&held_read, 3, 1);
  testing::MakeWrite(&meanwhile, 3, 1, 0x22);
  testing::MakeTestUnitReady(&waited_for);
  ScsiCommand first;
  testing::MakeTestUnitReady(&first);
  Recorder wrote(before), held(held_read), overwrote(meanwhile), ready(waited_for), answered(first);
  ASSERT_EQ(other->Submit(&wrote, 0), os::kErrorSuccess);
  ServiceUntilDone(*other, {&wrote});
  // A first command answered, so that the target's window lets the next one go at once.
  ASSERT_EQ(batched->Submit(&answered, 0), os::kErrorSuccess);
  ServiceUntilDone(*batched, {&answered});
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    ASSERT_EQ(batched->Submit(&held, 0, kPassThroughRequestSize, true), os::kErrorSuccess);
    ASSERT_EQ(batched->Service(0), os::kErrorSuccess);
    ASSERT_EQ(other->Submit(&overwrote, 0), os::kErrorSuccess);
    ServiceUntilDone(*other, {&overwrote});
    // Sent at once: it reaches the disk with nobody servicing its connection.
    disk.HoldTasks(true);
    ASSERT_EQ(other->Submit(&ready, 0), os::kErrorSuccess);
    disk.WaitUntilHeld(1);
    disk.HoldTasks(false);
    // Not on this thread: the target's answer would be this batch's to hold.
    std::thread([&disk] { disk.ReleaseHeld(); }).join();
    ServiceUntilDone(*other, {&ready});
    EXPECT_EQ(held.calls(), 0);
  }
  ServiceUntilDone(*batched, {&held});
  EXPECT_EQ(held.status(), os::kErrorSuccess);
  EXPECT_EQ(held_read.data, meanwhile.data);
}

// A batch whose thread goes on without sending what it holds does not keep it from the target:
// Service writes it once it was held for the connection's grace.
TEST_F(ConnectionTest, AServiceWritesARequestABatchHeldPastTheGrace) {
  std::shared_ptr<Connection> connection = Open(Settings(testing::kOpenTarget));
  ASSERT_TRUE(connection);
  ScsiCommand write;
  testing::MakeWrite(&write, 6, 1, 0x44);
  Recorder held(write);
  const os::SendBatch batch(os::SendKind::kRequest);
  const os::HeldRequests requests;
  ASSERT_EQ(connection->Submit(&held, 0, kPassThroughRequestSize, true), os::kErrorSuccess);
  ServiceUntilDone(*connection, {&held});
  EXPECT_EQ(held.status(), os::kErrorSuccess);
}

// A connection that ends while a batch holds its request back completes the request as
// aborted, once; the batch's end then leaves the connection alone.
TEST_F(ConnectionTest, AConnectionEndedWhileABatchHoldsItsRequestCompletesItAsAborted) {
  ScsiCommand write;
  testing::MakeWrite(&write, 5, 1, 0x33);
  Recorder held(write);
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    std::shared_ptr<Connection> connection = Open(Settings(testing::kOpenTarget));
    ASSERT_TRUE(connection);
    ASSERT_EQ(connection->Submit(&held, 0, kPassThroughRequestSize, true), os::kErrorSuccess);
    connection.reset();
    EXPECT_EQ(held.calls(), 1);
    EXPECT_EQ(held.status(), os::kErrorOperationAborted);
  }
  EXPECT_EQ(held.calls(), 1);
}

// A connection that ends without an answered logout resets its TCP connection, so that nothing
// it had not sent yet (a command given up on behind a silent network) reaches the target later,
// after what its caller did since; one whose logout was answered has nothing left and closes.
TEST_F(ConnectionTest, EndsWithAResetUnlessItsLogoutWasAnswered) {
  testing::TcpRelay relay(site_.port());
  auto& disk = site_.open_disk().disk();
  {
    auto connection = Open(Settings(testing::kOpenTarget, relay.port()));
    ASSERT_TRUE(connection);
    connection->Close(5000);
  }
  EXPECT_EQ(relay.InitiatorEnd(0, std::chrono::seconds(10)), testing::TcpRelay::End::kClosed);

  disk.HoldTasks(true);
  ScsiCommand held;
  testing::MakeRead(&held, 0, 1);
  Recorder recorder(held);
  {
    auto connection = Open(Settings(testing::kOpenTarget, relay.port()));
    ASSERT_TRUE(connection);
    ASSERT_EQ(connection->Submit(&recorder, 0), os::kErrorSuccess);
    disk.WaitUntilHeld(1);
  }  // gone without a logout, the read still held at the target
  EXPECT_EQ(relay.InitiatorEnd(1, std::chrono::seconds(10)), testing::TcpRelay::End::kReset);
  disk.HoldTasks(false);
  disk.ReleaseHeld();
}

TEST_F(ConnectionTest, CloseCompletesWhatIsOutstandingAsAbortedAndLogsOut) {
  auto connection = Open(Settings(testing::kOpenTarget));
  ASSERT_TRUE(connection);
  auto& disk = site_.open_disk().disk();
  disk.HoldTasks(true);
  ScsiCommand held;
  testing::MakeRead(&held, 0, 1);
  Recorder recorder(held);
  ASSERT_EQ(connection->Submit(&recorder, 0), os::kErrorSuccess);
  disk.WaitUntilHeld(1);
  connection->Close(200);  // the target may answer the logout only once the held read ends
  EXPECT_EQ(recorder.calls(), 1);
  EXPECT_EQ(recorder.status(), os::kErrorOperationAborted);
  EXPECT_EQ(connection->Submit(&recorder, 0), os::kErrorOperationAborted);
  EXPECT_EQ(connection->Service(0), os::kErrorOperationAborted);
  disk.HoldTasks(false);
  disk.ReleaseHeld();
}

TEST_F(ConnectionTest, DiscoveryListsTheTargetsWithTheirPortals) {
  auto connection = OpenDiscovery();
  ASSERT_TRUE(connection);
  std::vector<DiscoveredTarget> targets;
  ASSERT_EQ(connection->Discover(5000, &targets), os::kErrorSuccess);
  std::vector<std::string> names;
  for (const auto& target : targets) {
    names.push_back(target.name);
    ASSERT_FALSE(target.portals.empty());
    EXPECT_EQ(target.portals[0].rfind("127.0.0.1:" + std::to_string(site_.port()), 0), 0u) << target.portals[0];
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{testing::kChapTarget, testing::kMutualTarget, testing::kOpenTarget}));
}

TEST_F(ConnectionTest, DiscoveryKeepsThePortalsOrder) {
  // The site lists its targets by name, and they come in that order.
  auto connection = OpenDiscovery();
  ASSERT_TRUE(connection);
  std::vector<DiscoveredTarget> targets;
  ASSERT_EQ(connection->Discover(5000, &targets), os::kErrorSuccess);
  std::vector<std::string> names;
  for (const auto& target : targets) names.push_back(target.name);
  EXPECT_EQ(names, (std::vector<std::string>{testing::kChapTarget, testing::kMutualTarget, testing::kOpenTarget}));
}

TEST_F(ConnectionTest, ADiscoveryAnswerTooLongToReadIsAFailure) {
  // So many targets that the portal sends its answer in parts, which the initiator library
  // does not take: the answer is lost, and no empty list may stand in for it.
  const auto disk = std::make_shared<storage_service::iscsi::RamDisk>("many", 8);
  for (int i = 0; i < 4000; ++i) {
    storage_service::iscsi::TargetInfo target;
    target.name = testing::kOpenTarget;
    target.name.append(".many").append(std::to_string(i));
    target.luns.push_back({0, disk});
    site_.catalogue().Add(std::move(target));
  }
  auto connection = OpenDiscovery();
  ASSERT_TRUE(connection);
  std::vector<DiscoveredTarget> targets;
  EXPECT_NE(connection->Discover(5000, &targets), os::kErrorSuccess);
  EXPECT_TRUE(targets.empty());
}

}  // namespace
}  // namespace initiator
