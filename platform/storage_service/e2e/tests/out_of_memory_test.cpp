// The daemon running out of memory in its own code while it answers the control protocol and
// iSCSI: the failing allocator is preloaded into it and armed by SIGUSR2, failing the first
// allocation of a command's or a login's path, then the second, and so on. The command that ran
// out is answered as failed, or its connection is closed; the daemon goes on, and a client that
// comes next is served.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/allocation_failure_rounds.h"
#include "tests/support/preloaded_allocation_failure.h"

namespace {

using storage_service::e2e::LogInToNode;

class OutOfMemoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    bool started = false;
    {
      test_support::PreloadedAllocationFailure preloaded;
      started = nodes_.StartAll(&error);
    }
    ASSERT_TRUE(started) << error;
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  test_support::ChildProcess& daemon() { return nodes_.node(1).process; }

  // The reply to `line` on the logged-in connection to `host`; "" when the connection closed.
  static std::string Reply(const HostID& host, const std::string& line) {
    CLVSocket* socket = LumivaneFacade::SocketsStorage().GetSocket(host.GetKey(), 0);
    std::string reply;
    if (socket == nullptr || socket->Send(line + "\r\n") != 0 ||
        socket->ReceiveText(reply, CLVSocket::kModeWholeReply) <= 0) {
      return {};
    }
    return reply;
  }

  // A client that logs in now is served a command.
  void ExpectNextClientServed(const std::string& after) {
    LumivaneFacade::Shutdown();  // the connections made so far go
    LumivaneFacade::Initialise(Profile::kConsole);
    HostID host;
    ASSERT_NO_FATAL_FAILURE(LogInToNode(nodes_.node(1), &host)) << after;
    EXPECT_TRUE(Reply(host, "list -what:\"targets\"").starts_with("200 ")) << after;
  }

  test_support::StorageNodes nodes_{1};
};

// Each command's first allocation fails, then its second, and so on until the command's whole
// path has been through: the command that ran out is answered as failed or its connection is
// closed, and the daemon serves the next client.
TEST_F(OutOfMemoryTest, ACommandThatRunsOutFailsAloneAndTheNextClientIsServed) {
  const char* const lines[] = {
      "list -what:\"targets\"",
      "list -what:\"serverinfo\"",
      "getloglist",
  };
  int answered_failed = 0;
  for (const char* line : lines) {
    HostID host;
    const test_support::AllocationFailureRound round{
        [&](const std::string& what) { ASSERT_NO_FATAL_FAILURE(LogInToNode(nodes_.node(1), &host)) << what; },
        [&](const std::string&) {
          const std::string reply = Reply(host, line);
          if (reply.starts_with("201 ")) ++answered_failed;
          return ::testing::AssertionResult(reply.starts_with("200 ")) << reply;
        },
        [&](const std::string& what) { ExpectNextClientServed(what); }};
    ASSERT_NO_FATAL_FAILURE(test_support::FailEachAllocationInTurn(daemon(), line, 400, round));
  }
  EXPECT_GT(answered_failed, 0) << "some command was answered as failed";
  std::ifstream log(nodes_.node(1).data_folder + "/logs/service.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("out of memory while answering a command; answered that it failed"), std::string::npos);
}

// A connection accepted and logging in while an allocation fails is refused or closed, and the
// daemon takes the next one.
TEST_F(OutOfMemoryTest, AConnectionThatRunsOutIsRefusedAloneAndTheNextClientIsServed) {
  const std::string password = storage_service::testing::ReadControlPassword(nodes_.node(1).data_folder);
  test_support::FailEachAllocationInTurn(
      daemon(), "login", 400,
      {{},
       [&](const std::string&) {
         HostID host(nodes_.node(1).address, std::to_string(nodes_.node(1).control_port));
         CLVResponse response;
         return ::testing::AssertionResult(LumivaneFacade::Login(host, &response, "root", password) == 0 &&
                                           response.IsOK());
       },
       [&](const std::string& what) { ExpectNextClientServed(what); }});
}

// An initiator's login, READ and WRITE while an allocation fails end that session at most: the
// daemon goes on, and the next initiator logs in and reads.
TEST_F(OutOfMemoryTest, AnIscsiSessionThatRunsOutEndsAloneAndTheNextInitiatorIsServed) {
  using storage_service::testing::LoggedInAt;
  const test_support::StorageNode& node = nodes_.node(1);
  test_support::FailEachAllocationInTurn(
      daemon(), "iSCSI", 400,
      {{},
       [&](const std::string&) {
         auto session = LoggedInAt(node.address, node.iscsi_port, node.demo_target, "iqn.2026-12.local.lumivane:oom");
         if (!session) return ::testing::AssertionFailure() << "no login";
         std::vector<unsigned char> block(512, 0x5a);
         iscsi_context* context = session.get();
         return ::testing::AssertionResult(
             storage_service::testing::Reads(context) &&
             storage_service::testing::EndedGood(
                 storage_service::testing::RunToEnd(context, [&](iscsi_command_cb done, void* end) {
                   return iscsi_write10_task(context, 0, 0, block.data(), 512, 512, 0, 0, 0, 0, 0, done, end);
                 })));
       },
       [&](const std::string& what) {
         auto next = LoggedInAt(node.address, node.iscsi_port, node.demo_target, "iqn.2026-12.local.lumivane:next");
         ASSERT_TRUE(next) << what;
         EXPECT_TRUE(storage_service::testing::Reads(next.get())) << what;
       }});
}

}  // namespace
