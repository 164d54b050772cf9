// The initiator service between two storage nodes: hosted by this test process, it discovers
// node 2's targets, logs in with and without CHAP, reads, writes and reports LUNs through the
// pass-through, carries requests from many threads and brings its session back by itself after
// a kill -9 of node 2's service. Hosted by processes of its own, each node keeps its own
// initiator state, a persistent login comes back in a new process, and the test hooks work.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/iscsi/testing/initiator_service_library.h"
#include "platform/iscsi/testing/scsi_commands.h"
#include "platform/iscsi/tests/nodes_fixture.h"
#include "platform/os/folders.h"

namespace initiator::e2e {
namespace {

using service::DeviceOnSession;
using service::LoginOptions;
using service::UniqueId;

// Hosts the service in the test process itself, on node 1's state folder. A test calls Login for a
// session ID, passes that to OpenLunZero for a port, and gives the port to Send for each command;
// Stop in TearDown ends whatever session a test leaves logged in.
class InitiatorServiceE2eTest : public NodesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NodesTest::SetUp());
    ASSERT_EQ(library_.Load(), os::kErrorSuccess) << library_.error_text();
    ASSERT_EQ(library_.Start((own().data_folder + "/initiator").c_str()), 0u);
  }
  void TearDown() override {
    if (library_.Stop != nullptr) library_.Stop();  // none when SetUp ended before the load
  }

  // Logs in through the partner's portal, not persistently (the 0 before `session`). Null options
  // mean no authentication. On success `session` holds the ID that the device query and the logout
  // take; the connection's ID is not needed.
  uint32_t Login(const std::string& target, const LoginOptions* options, UniqueId* session) {
    const auto portal = testing::PortalRecord(partner().address, partner().iscsi_port);
    UniqueId connection{};
    return library_.LoginTarget(target.c_str(), 0, nullptr, service::kAllInitiatorPorts, &portal, 0, nullptr, options,
                                0, nullptr, 0, session, &connection);
  }

  // Null when the session shows no device or the port does not open. The checks are EXPECTs
  // because an ASSERT cannot be used in a function that returns a value.
  service::ScsiPort* OpenLunZero(const UniqueId& session) {
    // Goes in as the room in `devices` and comes back as the number found.
    uint32_t count = 8;
    DeviceOnSession devices[8];
    EXPECT_EQ(library_.GetDevicesForSession(&session, &count, devices), 0u);
    service::ScsiPort* port = nullptr;
    if (count > 0) {
      EXPECT_EQ(library_.OpenScsiPort(devices[0].Address.PortNumber, &port), 0u);
    }
    return port;
  }

  // 0 says only that the pass-through carried the command; the target's verdict is in ScsiStatus.
  // The one request structure serves as both input and output.
  uint32_t Send(service::ScsiPort* port, testing::ScsiCommand& command) {
    uint32_t returned = 0;
    return library_.ScsiPassThrough(port, &command.request, sizeof command.request, sizeof command.request,
                                    &returned);
  }

  testing::InitiatorServiceLibrary library_;
};

// The options point at the name and the secret without copying them, so both strings must outlive
// every login made with the result.
LoginOptions ChapOptions(uint32_t auth, const char* name, const char* secret) {
  LoginOptions options{};
  // Names the fields that are filled in; the rest stay zero.
  options.InformationSpecified = service::kSpecifiedAuthType | service::kSpecifiedUsername | service::kSpecifiedPassword;
  options.AuthType = auth;
  options.Username = name;
  options.UsernameLength = uint32_t(std::strlen(name));
  options.Password = secret;
  options.PasswordLength = uint32_t(std::strlen(secret));
  return options;
}

TEST_F(InitiatorServiceE2eTest, DiscoveryFindsThePartnersTargets) {
  const auto portal = testing::PortalRecord(partner().address, partner().iscsi_port);
  ASSERT_EQ(library_.AddSendTargetPortal(nullptr, service::kAllInitiatorPorts, nullptr, 0, &portal), 0u);
  uint32_t size = 4096;
  std::vector<char> names(size);
  ASSERT_EQ(library_.ReportTargets(0, &size, names.data()), 0u);
  std::vector<std::string> found;
  // The names lie one after another, each ended by a zero byte, with an empty one after the last.
  // A name of 10 characters at 0 puts the next at 11.
  for (size_t i = 0; i < size && names[i] != '\0'; i += found.back().size() + 1) found.emplace_back(&names[i]);
  std::vector<std::string> expected{kChapTarget, kMutualTarget, partner().demo_target};
  // The order of the report does not matter, but the comparison does fail on a missing, an extra
  // or a repeated target.
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  // The login without a portal of its own takes the one discovery found.
  UniqueId session{}, connection{};
  EXPECT_EQ(library_.LoginTarget(partner().demo_target.c_str(), 0, nullptr, service::kAllInitiatorPorts, nullptr, 0,
                                 nullptr, nullptr, 0, nullptr, 0, &session, &connection),
            0u);
}

TEST_F(InitiatorServiceE2eTest, LogsInWithoutAuthenticationWithChapAndWithMutualChap) {
  const std::string node_secret = kTargetChapSecret;
  // The login options have room for one name and secret, the initiator's own. The secret that the
  // target must prove in mutual CHAP is therefore set on the service, before that login.
  ASSERT_EQ(library_.SetInitiatorChapSharedSecret(uint32_t(node_secret.size()),
                                                  reinterpret_cast<const uint8_t*>(node_secret.data())),
            0u);
  const LoginOptions chap = ChapOptions(service::kAuthChap, kChapName, kChapSecret);
  const LoginOptions mutual = ChapOptions(service::kAuthMutualChap, kChapName, kChapSecret);
  // The name is right, so only the secret can be the reason for the refusal.
  const LoginOptions wrong = ChapOptions(service::kAuthChap, kChapName, "wrong-secret-56");
  struct LoginCase {
    const char* description;
    std::string target;
    const LoginOptions* options;
    uint32_t expected;
  } cases[] = {
      {"no authentication", partner().demo_target, nullptr, 0},
      {"CHAP", kChapTarget, &chap, 0},
      {"mutual CHAP", kMutualTarget, &mutual, 0},
      {"a wrong secret", kChapTarget, &wrong, os::kErrorLogonFailure},
  };
  for (const auto& c : cases) {
    UniqueId session{};
    EXPECT_EQ(Login(c.target, c.options, &session), c.expected) << c.description;
    // A refused login has no session to open a port on or to log out of.
    if (c.expected != 0) continue;
    service::ScsiPort* port = OpenLunZero(session);
    testing::ScsiCommand ready;
    testing::MakeTestUnitReady(&ready);
    EXPECT_EQ(Send(port, ready), 0u) << c.description;
    library_.CloseScsiPort(port);
    EXPECT_EQ(library_.LogoutTarget(&session), 0u) << c.description;
  }
}

TEST_F(InitiatorServiceE2eTest, PassThroughReadsWritesAndReportsLunsFromManyThreads) {
  UniqueId session{};
  ASSERT_EQ(Login(partner().demo_target, nullptr, &session), 0u);
  service::ScsiPort* port = OpenLunZero(session);
  ASSERT_NE(port, nullptr);
  testing::ScsiCommand beyond, luns;
  // Far past the end of the disk: the call itself succeeds, and the refusal shows in status 2
  // (CHECK CONDITION) and sense key 5 (ILLEGAL REQUEST).
  testing::MakeRead(&beyond, 1ull << 40, 1);
  testing::MakeReportLuns(&luns);
  EXPECT_EQ(Send(port, beyond), 0u);
  EXPECT_EQ(beyond.request.ScsiStatus, 2);
  EXPECT_EQ(beyond.sense_key(), 5);
  EXPECT_EQ(Send(port, luns), 0u);
  EXPECT_EQ(testing::ReportedLuns(luns), std::vector<uint64_t>{0});

  constexpr int kThreads = 8, kPerThread = 8;
  // Atomic because eight threads add to it; a write counts 1 only when both the call and the
  // target's status are good.
  std::atomic<int> written{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        testing::ScsiCommand write;
        // No two writes share a block or a fill byte: t = 2, i = 3 is number 19, at LBA 152 with
        // fill 20.
        testing::MakeWrite(&write, uint64_t(t * kPerThread + i) * 8, 8, uint8_t(t * kPerThread + i + 1));
        written += Send(port, write) == 0 && write.request.ScsiStatus == 0;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(written, kThreads * kPerThread);
  // Steps of 9 check one write of each thread, at a different place in its sequence: 0 is thread
  // 0's first, 9 is thread 1's second, and 63 is thread 7's last.
  for (int n = 0; n < kThreads * kPerThread; n += 9) {
    testing::ScsiCommand read;
    testing::MakeRead(&read, uint64_t(n) * 8, 8);
    ASSERT_EQ(Send(port, read), 0u);
    EXPECT_EQ(read.data, std::vector<uint8_t>(read.data.size(), uint8_t(n + 1))) << n;
  }
  library_.CloseScsiPort(port);
}

TEST_F(InitiatorServiceE2eTest, TheSessionComesBackByItselfAfterTheTargetsServiceIsKilled) {
  UniqueId session{};
  ASSERT_EQ(Login(partner().demo_target, nullptr, &session), 0u);
  service::ScsiPort* port = OpenLunZero(session);
  ASSERT_NE(port, nullptr);
  testing::ScsiCommand before;
  // Answered before the kill, so the data must still be there after the restart.
  testing::MakeWrite(&before, 300, 8, 0x42);
  ASSERT_EQ(Send(port, before), 0u);

  nodes_.Kill(2);
  std::string error;
  ASSERT_TRUE(nodes_.Start(2, &error)) << error;
  // No new login by the caller: the request waits for the session to come back.
  testing::ScsiCommand after;
  testing::MakeRead(&after, 300, 8);
  // Goes through the port opened before the kill, which must still lead to the session once it is
  // back.
  ASSERT_EQ(Send(port, after), 0u);
  EXPECT_EQ(after.data, before.data);
  // Room for a single record, so the call succeeds only if the service did not add a second
  // session beside the first.
  uint32_t size = sizeof(service::SessionInfo), count = 0;
  service::SessionInfo info{};
  ASSERT_EQ(library_.GetSessionList(&size, &count, &info), 0u);
  // The same ID as at the login: the session was recovered, not replaced by a new one.
  EXPECT_EQ(info.SessionId.AdapterSpecific, session.AdapterSpecific);
  EXPECT_EQ(info.ConnectionCount, 1u);
  library_.CloseScsiPort(port);
}

// The initiator service of a node in a process of its own.
class InitiatorNodeTest : public NodesTest {
 protected:
  // Runs lumivane-initiator-node on node n's initiator folder; its output.
  std::string RunNode(size_t n, const std::vector<std::string>& commands, int* status = nullptr) {
    std::vector<std::string> arguments{"--state", nodes_.node(n).data_folder + "/initiator"};
    // The commands follow --state directly, so a test can put --hooks in front of them; options
    // are read only up to the first command.
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    test_support::ChildProcess process;
    std::string error;
    EXPECT_TRUE(process.Start(os::ExecutableFolder() + "/lumivane-initiator-node", arguments, &error)) << error;
    // The program prints no such line, so the wait lasts until it ends, or 60 seconds at most.
    process.WaitForLine("\x01", 60000);  // everything, until it ends
    const int ended = process.Stop(SIGTERM);
    if (status != nullptr) *status = ended;
    return process.output();
  }

  // Address and port as one text, which Words splits into the two arguments that a login command
  // takes.
  std::string Partner() { return partner().address + " " + std::to_string(partner().iscsi_port); }
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST_F(InitiatorNodeTest, EachNodeKeepsItsOwnInitiatorState) {
  EXPECT_EQ(RunNode(1, {"set-name", "iqn.2026-12.local.lumivane:node-one", "name"}),
            "ok\nname iqn.2026-12.local.lumivane:node-one\n");
  EXPECT_EQ(RunNode(2, {"set-name", "iqn.2026-12.local.lumivane:node-two"}), "ok\n");
  // A new process, so the name can only come from node 1's folder. Node 2 was named in between:
  // had the two shared their state, its name would show here.
  EXPECT_EQ(RunNode(1, {"name"}), "name iqn.2026-12.local.lumivane:node-one\n");
  EXPECT_EQ(RunNode(2, {"name"}), "name iqn.2026-12.local.lumivane:node-two\n");
}

TEST_F(InitiatorNodeTest, APersistentLoginComesBackInTheNodesNextProcess) {
  const auto partner_words = Words(Partner());
  int status = 0;
  // Becomes "login-persistent TARGET ADDRESS PORT sessions"; the sessions command prints nothing
  // when there are none, which leaves just the "ok" of the login.
  std::vector<std::string> demo{"login-persistent", partner().demo_target};
  demo.insert(demo.end(), partner_words.begin(), partner_words.end());
  demo.push_back("sessions");
  // Only recorded: this process has no session to the target.
  EXPECT_EQ(RunNode(1, demo, &status), "ok\n");
  EXPECT_EQ(status, 0);

  // The wait of up to 20 seconds comes first, since the write and the read look for a session that
  // is already there. The byte goes in as 0x21 and is printed in decimal, as 33.
  const std::string replayed = RunNode(1, {"wait-logins", "20000", "sessions", "write", partner().demo_target,
                                           "64", "0x21", "read", partner().demo_target, "64"},
                                       &status);
  EXPECT_EQ(replayed, "ok\nsession " + partner().demo_target + " 1\nok\ndata 33 uniform\n");
  EXPECT_EQ(status, 0);
  // Node 2's initiator has no such login.
  EXPECT_EQ(RunNode(2, {"wait-logins", "0", "sessions"}), "ok\n");
}

TEST_F(InitiatorNodeTest, TheHooksKeepTheServiceNotRunningAndDelayDevices) {
  int status = 0;
  // The first hook value makes one call answer as not running, and the name query is the one to
  // meet it. The program stops at a failing command with status 1.
  EXPECT_EQ(RunNode(1, {"--hooks", "1", "0", "name"}, &status),
            "error name " + std::to_string(service::kStatusServiceNotRunning) + "\n");
  EXPECT_EQ(status, 1);
  // With every device query hidden, the session's LUN 0 cannot be found for a read.
  std::vector<std::string> commands{"--hooks", "0", "0xFFFFFFFF", "login", partner().demo_target};
  const auto partner_words = Words(Partner());
  commands.insert(commands.end(), partner_words.begin(), partner_words.end());
  commands.insert(commands.end(), {"read", partner().demo_target, "0"});
  const std::string output = RunNode(1, commands, &status);
  // Searched for, not compared whole: the login succeeds and first prints its session ID, which
  // the test cannot know beforehand.
  EXPECT_NE(output.find("error read " + std::to_string(os::kErrorNotFound)), std::string::npos) << output;
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace initiator::e2e
