// The local backup server against clients that connect and never log in, from loopback as an
// outsider would: idle connections filling every place, and frames that declare more payload
// than they send; and running out of memory while it serves. A client that logs in is served all
// the same, and the server holds no memory for what a stranger only declared.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backup/frame.h"
#include "platform/os/tests/hostile_clients.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"
#include "tests/support/allocation_failure_rounds.h"
#include "tests/support/preloaded_allocation_failure.h"

namespace {

using backup_transport_testing::BackupTransportTest;
using os::testing::LoopbackClient;
using namespace std::chrono_literals;

constexpr uint32_t kPing = 0x2001;
constexpr uint32_t kEcho = 0x2002;
constexpr uint32_t kLogin = 0x3002;
constexpr uint32_t kAccepted = 0x3003;
constexpr uint32_t kGetVersion = 0x5003;
constexpr uint32_t kVersion = 0x5004;
constexpr std::size_t kPlaces = 64;  // the connections the server serves at once

class BackupServerLimits : public BackupTransportTest {
 protected:
  void SetUp() override {
    BackupTransportTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }

  // The server's resident memory in KiB.
  long ServerResidentKiB() const {
    std::ifstream status("/proc/" + std::to_string(server_.pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
  }

  // A frame's header declaring `size` bytes of payload, and `payload` after it.
  static std::string Frame(uint32_t code, uint32_t size, const std::string& payload = "") {
    std::string frame(backup_transport::kHeaderSize, '\0');
    auto* header = reinterpret_cast<uint8_t*>(frame.data());
    backup_transport::PutLittleEndian(header, size, 4);
    backup_transport::PutLittleEndian(header + 16, code, 4);
    return frame + payload;
  }

  // The last bytes of an answer's header: its code (the answers here have no payload).
  static std::string Code(uint32_t code) {
    std::string bytes(4, '\0');
    backup_transport::PutLittleEndian(reinterpret_cast<uint8_t*>(bytes.data()), code, 4);
    return bytes;
  }

  // The 608-byte login of the inventory's administrator.
  static std::string LoginPayload() {
    std::string payload(608, '\0');
    std::memcpy(payload.data() + 96, "admin", 5);
    std::memcpy(payload.data() + 224, "Secret1", 7);
    return payload;
  }

  LoopbackClient Connect() { return LoopbackClient(static_cast<uint16_t>(port_), "127.0.0.1", 5s); }
};

// Idle clients hold every place and more wait behind them; a console that connects then logs in
// and is served, and so are clients logging in until every place holds a login. Then a
// newcomer is turned away, and the logged-in keep their places.
TEST_F(BackupServerLimits, IdleClientsInEveryPlaceGiveWayToAClientThatLogsIn) {
  std::vector<LoopbackClient> idle;
  for (std::size_t i = 0; i < kPlaces + 8; ++i) idle.push_back(Connect());
  // A ping on the last is answered: it got a place, so the flood's earliest gave way to the later.
  ASSERT_TRUE(idle.back().Send(Frame(kPing, 0)));
  EXPECT_EQ(idle.back().ReceiveThrough(Code(kEcho)).size(), backup_transport::kHeaderSize);
  const SharedPtr<BackupServer> console = LoggedIn();
  EXPECT_EQ(BackupFacade::Ping(console, false, Fresh()), 0);

  std::vector<LoopbackClient> loggedIn;
  for (std::size_t i = 0; i < kPlaces - 1; ++i) {
    loggedIn.push_back(Connect());
    ASSERT_TRUE(loggedIn.back().Send(Frame(kLogin, 608, LoginPayload())));
  }
  for (LoopbackClient& client : loggedIn) {
    EXPECT_EQ(client.ReceiveThrough(Code(kAccepted)).size(), backup_transport::kHeaderSize)
        << "logged in";
  }
  // Every place now holds a login: each idle client gave way, a further client is turned away
  // and none of the logged-in goes.
  for (LoopbackClient& client : idle) EXPECT_TRUE(client.ClosedByServer());
  LoopbackClient late = Connect();
  EXPECT_TRUE(late.ClosedByServer());
  EXPECT_EQ(BackupFacade::Ping(console, false, Fresh()), 0);
}

// Clients that never log in declare the largest payload and send none of it: each is closed at
// its header, and the server holds nothing for what they declared.
TEST_F(BackupServerLimits, APayloadDeclaredBeforeALoginHoldsNoMemory) {
  const long before = ServerResidentKiB();
  std::vector<LoopbackClient> strangers;
  for (int i = 0; i < 16; ++i) {
    strangers.push_back(Connect());
    ASSERT_TRUE(strangers.back().Send(Frame(kLogin, backup_transport::kMaxPayload)));
  }
  for (LoopbackClient& stranger : strangers) EXPECT_TRUE(stranger.ClosedByServer());
  const long grownKiB = ServerResidentKiB() - before;
  EXPECT_LT(grownKiB, 64 * 1024) << "16 strangers' declared 64 MiB each grew the server by that much";
  const SharedPtr<BackupServer> console = LoggedIn();
  EXPECT_EQ(BackupFacade::Ping(console, false, Fresh()), 0);
}

class BackupServerOutOfMemory : public BackupServerLimits {
 protected:
  void SetUp() override {
    BackupTransportTest::SetUp();
    test_support::PreloadedAllocationFailure preloaded;
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }
};

// The server's first allocation on a client's path (its accept, login, ping and version) fails,
// then its second, and so on: that client is refused or closed at most, the server goes on, a
// console logged in before is answered and a client that comes next logs in.
TEST_F(BackupServerOutOfMemory, AClientThatRunsOutEndsAloneAndTheNextIsServed) {
  const SharedPtr<BackupServer> console = LoggedIn();
  std::optional<LoopbackClient> client;  // the round's, open until the next client has logged in
  test_support::FailEachAllocationInTurn(
      server_, "a client's path", 200,
      {{},
       [&](const std::string&) {
         client.emplace(Connect());
         return ::testing::AssertionResult(
             client->Send(Frame(kLogin, 608, LoginPayload())) &&
             client->ReceiveThrough(Code(kAccepted)).size() == backup_transport::kHeaderSize &&
             client->Send(Frame(kPing, 0)) &&
             client->ReceiveThrough(Code(kEcho)).size() == backup_transport::kHeaderSize &&
             client->Send(Frame(kGetVersion, 0)) && !client->ReceiveThrough(Code(kVersion)).empty());
       },
       [&](const std::string& what) {
         EXPECT_EQ(BackupFacade::Ping(console, false, Fresh()), 0) << what;
         LoopbackClient next = Connect();
         ASSERT_TRUE(next.Send(Frame(kLogin, 608, LoginPayload()))) << what;
         EXPECT_EQ(next.ReceiveThrough(Code(kAccepted)).size(), backup_transport::kHeaderSize) << what;
         client.reset();
       }});
}

}  // namespace
