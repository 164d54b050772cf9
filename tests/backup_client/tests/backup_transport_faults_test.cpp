// What reaches the console unasked, and what a facade call reports when the server stops
// answering or goes away: the time-out moved on the manual clock, never waited out.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/model/event_notification.h"
#include "platform/os/clock.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"
#include "tests/support/freeze.h"
#include "tests/support/stopping_line.h"

namespace {

using backup_transport_testing::BackupTransportTest;

class BackupTransportEvents : public BackupTransportTest {
 protected:
  void SetUp() override {
    BackupTransportTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }
  // Has the server send the lines to every logged-in connection; waits until they were sent.
  void Push(const std::string& lines, int expected) {
    std::ofstream(data_.path() + "/push", std::ios::trunc) << lines;
    ASSERT_TRUE(server_.Signal(SIGUSR1));
    const std::optional<std::string> pushed = server_.WaitForLine("pushed ", 10000);
    ASSERT_TRUE(pushed.has_value()) << server_.output();
    EXPECT_EQ(*pushed, "pushed " + std::to_string(expected));
  }
  // Messages on one connection are delivered in order: once a ping sent after them is
  // answered, they have been handled.
  void AwaitDelivered(const SharedPtr<BackupServer>& server) {
    ASSERT_EQ(BackupFacade::Ping(server, false, Fresh()), 0);
  }
};

TEST_F(BackupTransportEvents, AnUnaskedEventReachesItsServerAndOtherCodesAreDropped) {
  const SharedPtr<BackupServer> server = LoggedIn();
  const SharedPtr<BackupServer> other = LoggedIn();
  // The storage holds both; an event goes to the server of its own connection only.
  ASSERT_TRUE(GetBackupServersStorage().AddServer(server));
  SharedPtr<BackupServer> elsewhere(new BackupServer(HostID("", "127.0.0.2", "1")));
  ASSERT_TRUE(GetBackupServersStorage().AddServer(elsewhere));
  // A later server of the storage that holds the same connection handle gets nothing.
  SharedPtr<BackupServer> twin(new BackupServer(HostID("", "127.0.0.3", "1")));
  twin->OnConnection(server->GetConnection(), SharedPtr<QuarlenCommand>());
  ASSERT_TRUE(GetBackupServersStorage().AddServer(twin));
  ASSERT_NO_FATAL_FAILURE(Push(
      "0x4002 3 Disk D: of the pool is full\n"
      "0x4001 3 a status nobody asked for\n"
      "0x5002 3 a client list nobody asked for\n",
      6));
  ASSERT_NO_FATAL_FAILURE(AwaitDelivered(server));
  ASSERT_NO_FATAL_FAILURE(AwaitDelivered(other));
  const SharedPtr<EventNotificationList> events = server->GetEvents();
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ((*events)[0]->GetText(), "Disk D: of the pool is full");
  EXPECT_EQ(server->GetAgentCount(), 0) << "the unasked client list was dropped";
  EXPECT_EQ(other->GetEvents()->size(), 0u) << "not in the storage: nobody receives for it";
  EXPECT_EQ(elsewhere->GetEvents()->size(), 0u);
  EXPECT_EQ(twin->GetEvents()->size(), 0u) << "only the first holder in storage order";
}

// A push (SIGUSR1) is no stop; a stop names its sender in the server's log, its standard error.
TEST_F(BackupTransportEvents, TheServerPushesOnSigusr1AndSaysWhoStoppedIt) {
  ASSERT_NO_FATAL_FAILURE(Push("", 0));
  ASSERT_TRUE(server_.Signal(SIGTERM));
  EXPECT_EQ(server_.WaitForExit(60'000), 0) << server_.output();
  EXPECT_NE(server_.output().find("lumivane-backup-server: " + test_support::StoppingLineFromHere("SIGTERM")),
            std::string::npos)
      << server_.output();
}

class BackupTransportFaults : public BackupTransportEvents {
 protected:
  // Runs `call` on a worker while the manual clock moves past the command time-out.
  template <class Call>
  EQuarlenResponse TimedOut(Call call) {
    os::ManualClock clock;
    os::ScopedClockOverride override(clock);
    EQuarlenResponse result = kQuarlenResponseOk;
    std::thread worker([&] { result = call(); });
    clock.AwaitBlockedWaiters(1);
    clock.Advance(60000);
    worker.join();
    return result;
  }
};

TEST_F(BackupTransportFaults, AStoppedServerTimesOutWithStatus2AndItsLateAnswerStillCounts) {
  const SharedPtr<BackupServer> server = LoggedIn();
  const std::size_t pending = SettledPendingCount();
  ASSERT_TRUE(test_support::FreezeChild(server_.pid()));
  const SharedPtr<QuarlenResponse> response = Fresh();
  EXPECT_EQ(TimedOut([&] { return BackupFacade::GetVersion(server, response); }), 1);
  EXPECT_EQ(response->GetStatus(), QuarlenResponse::kStatusTimedOut);
  EXPECT_FALSE(server->GetVersionInfo().IsAccepted());
  EXPECT_EQ(SettledPendingCount(), pending + 1) << "pending for a late answer";
  ASSERT_TRUE(test_support::ThawChild(server_.pid()));
  ASSERT_EQ(BackupFacade::Ping(server, false, Fresh()), 0);
  EXPECT_TRUE(server->GetVersionInfo().IsAccepted()) << "the late answer reached the model";
  EXPECT_EQ(SettledPendingCount(), pending);
}

TEST_F(BackupTransportFaults, AClosedServerGivesStatus3AndARestartOnItsPortAndDataServesAgain) {
  const SharedPtr<BackupServer> server = LoggedIn();
  ASSERT_EQ(BackupFacade::SetLogin(server, "admin", "Secret7", Fresh()), 0);
  const int port = port_;
  server_.Stop(SIGKILL);
  const std::size_t pending = SettledPendingCount();
  const SharedPtr<QuarlenResponse> response = Fresh();
  EXPECT_EQ(BackupFacade::GetVersion(server, response), 1);
  EXPECT_EQ(response->GetStatus(), QuarlenResponse::kStatusNotSent);
  EXPECT_EQ(SettledPendingCount(), pending) << "a command not sent is not pending";
  const SharedPtr<QuarlenResponse> refused = Fresh();
  EXPECT_EQ(BackupFacade::ConnectAndLogin(ServerModel(), "admin", "Secret1", refused), 1);
  EXPECT_EQ(refused->GetStatus(), QuarlenResponse::kStatusNotSent) << "nobody listens";

  std::string error;
  ASSERT_TRUE(server_.Start(backup_transport_testing::kServerProgram,
                            {"--data", data_.path(), "--listen", "127.0.0.1", "--port",
                             std::to_string(port)},
                            &error))
      << error;
  ASSERT_TRUE(server_.WaitForLine("ready port=", 10000).has_value()) << server_.output();
  const SharedPtr<QuarlenResponse> again = Fresh();
  EXPECT_EQ(BackupFacade::ConnectAndLogin(server, "admin", "Secret7", again), 0)
      << again->GetMessage();
  EXPECT_EQ(BackupFacade::GetVersion(server, Fresh()), 0);
}

// The command's wait ends with its connection, not at its time-out (the clock never moves): the
// call fails as one whose connection is gone, which the console shows as a lost server, and the
// command leaves the pending table.
TEST_F(BackupTransportFaults, AServerKilledWhileACommandWaitsEndsItAtOnceAndServesAfterARestart) {
  const SharedPtr<BackupServer> server = LoggedIn();
  const int port = port_;
  const std::size_t pending = SettledPendingCount();
  ASSERT_TRUE(test_support::FreezeChild(server_.pid()));
  const SharedPtr<QuarlenResponse> response = Fresh();
  {
    os::ManualClock clock;
    os::ScopedClockOverride override(clock);
    std::future<EQuarlenResponse> result =
        std::async(std::launch::async, [&] { return BackupFacade::SetLogin(server, "admin", "Secret3", response); });
    clock.AwaitBlockedWaiters(1);
    // The command is on the wire; its server dies before it reads it.
    server_.Stop(SIGKILL);
    const bool ended = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Without the connection's word the wait ends only at its time-out.
    if (!ended) clock.Advance(60000);
    EXPECT_TRUE(ended) << "the lost connection ended the wait";
    EXPECT_EQ(result.get(), 1);
  }
  EXPECT_EQ(response->GetStatus(), QuarlenResponse::kStatusNotSent);
  EXPECT_TRUE(response->GetMessage().empty()) << "a connection gone, not a refusal: " << response->GetMessage();
  EXPECT_EQ(SettledPendingCount(), pending) << "no command waits for the gone server's answer";
  std::string error;
  ASSERT_TRUE(server_.Start(backup_transport_testing::kServerProgram,
                            {"--data", data_.path(), "--listen", "127.0.0.1", "--port",
                             std::to_string(port)},
                            &error))
      << error;
  ASSERT_TRUE(server_.WaitForLine("ready port=", 10000).has_value()) << server_.output();
  const SharedPtr<QuarlenResponse> again = Fresh();
  ASSERT_EQ(BackupFacade::ConnectAndLogin(server, "admin", "Secret1", again), 0)
      << "the login the killed server never took: " << again->GetMessage();
  EXPECT_EQ(BackupFacade::GetVersion(server, Fresh()), 0);
}

}  // namespace
