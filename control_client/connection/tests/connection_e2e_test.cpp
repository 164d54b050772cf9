// The client's connection table against the storage service's real control listener, over
// TCP on loopback, in both profiles.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/connection/connection_log.h"
#include "control_client/connection/custom_command_receiver.h"
#include "control_client/connection/lv_socket.h"
#include "control_client/connection/socket_profile.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/connection/tests/loopback_peers.h"
#include "control_client/response.h"
#include "foundation/logging/testing/recording_log_sink.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/storage_service/control/control_listener.h"

namespace {

using storage_service::control::CommandLine;
using storage_service::control::CommandTable;
using storage_service::control::ControlListener;
using storage_service::control::ControlReply;
using storage_service::control::ControlSession;
using storage_service::control::ControlSettings;

using namespace control_test;

// One value serves as the service's initial password, the plain login's password and the local
// CHAP secret. The tests also search the log for it, so it must be a text that no trace line holds
// for another reason.
constexpr const char* kPassword = "pass:word";
constexpr const char* kServerName = "storage-node";
constexpr const char* kServerSecret = "server secret";
// Size of both the one-piece "bulkTest" reply and the "streamTest" payload.
constexpr std::size_t kMiB = 1u << 20;

// Collects a streamed payload of the announced size.
class CollectingReceiver : public ICustomCommandReceiver {
 public:
  bool OnData(const std::uint8_t* bytes, std::size_t count) override {
    data.append(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  // Takes the announced payload length from the reply's "Size" element. A header that does not
  // parse, or has no "Size", leaves `expected` at 0, so IsReady stays false. A "Size" that is not
  // a number makes std::stoul throw.
  bool OnReply(const std::string& xmlText) override {
    xml::XmlDocument header;
    header.Create();
    if (header.LoadXml(xmlText)) {
      const xml::XmlElement size = header.GetRoot().GetChild("Size");
      if (size.IsValid()) expected = std::stoul(size.GetText());
    }
    return true;
  }
  // Without the `expected > 0` test a fresh receiver would count as complete, since 0 >= 0 holds
  // before the header has announced a size.
  bool IsComplete() override { return expected > 0 && data.size() >= expected; }
  bool IsReady() override { return expected > 0; }
  void Finish() override { finished = true; }

  std::string data;
  std::size_t expected = 0;
  // Set by Finish alone. The tests assert that it stays false, both after a stream of the full
  // announced size and after a header that was cut off.
  bool finished = false;
};

// A command that answers only when the test lets it.
struct Gate {
  // Runs on the service's side and blocks the command's handler there. `entered` and `released`
  // are never reset, so a gate holds back one command per test: once released, a later Enter
  // passes straight through.
  void Enter() {
    std::unique_lock<std::mutex> hold(lock);
    entered = true;
    changed.notify_all();
    // The wait gives up the mutex while it sleeps, so AwaitEntered and Release can take it. The
    // predicate covers spurious wake-ups and a Release that came first.
    changed.wait(hold, [this] { return released; });
  }
  void AwaitEntered() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
    // Enter and AwaitEntered wait on the same condition variable for different flags, so every
    // waiter is woken and checks its own.
    changed.notify_all();
  }
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
};

// Overlapping matches count, because the search resumes one character after the last hit: "aa" is
// found twice in "aaa". The log checks use it to tell one error line from two.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Repeats 26 consecutive characters, starting at `first`: Text(28, 'a') is the alphabet followed
// by "ab". Since each character depends on its position, a lost or swapped piece normally shows up
// in a comparison, which a run of one letter would hide.
std::string Text(std::size_t size, char first) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % 26);
  return text;
}

// Gives the command's XML, with the parameters in the order of the list. The table receives this
// text, and some commands leave as another line: "GetListDevice" reaches the server as list
// -what:"devices".
std::string Build(const char* name, std::initializer_list<std::pair<const char*, std::string>>
                                        params = {}) {
  LVCommandBuilder builder(name);
  for (const auto& [param, value] : params) builder.AddParam(param, value);
  return builder.GetXml();
}

// Fixture that runs every test once per profile against a service listening in the same process.
// The constructor fills the settings and commands, the test may then add or replace commands,
// StartService opens the listener, and the test itself connects. Tests of broken servers use a
// ScriptedPeer in place of the service.
class ConnectionTest : public ::testing::TestWithParam<Profile> {
 protected:
  // The table that turns XML commands into the server's command lines is loaded once, before the
  // first test of the suite.
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }

  // Nothing listens yet after construction, which leaves a test time to change `commands_` before
  // it calls StartService.
  ConnectionTest() : table_(std::make_unique<CLVSocketsStorage>(GetParam(), log_)) {
    settings_.dataFolder = data_.path();
    settings_.listenAddress = kLoopback;
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The real number
    // is read back from the listener after the start.
    settings_.controlPort = 0;
    settings_.servicePort = 0;
    settings_.initialPassword = kPassword;
    commands_ = storage_service::control::MakeServiceCommandTable();
    // The echo of a command's length and end, to see that a long command arrived whole.
    commands_.Add("echoTest", CommandTable::Access::kLoggedIn,
                  [](ControlSession&, const CommandLine& line) {
                    // The tail is the last 20 characters, so the line must be at least that long.
                    // The tests compare both fields with the XML they built, which also shows that
                    // this command is sent unchanged.
                    return ControlReply::Ok()
                        .Field("Length", std::to_string(line.text.size()))
                        .Field("Tail", line.text.substr(line.text.size() - 20));
                  });
    commands_.Add("bulkTest", CommandTable::Access::kLoggedIn,
                  [](ControlSession&, const CommandLine&) {
                    return ControlReply::Ok().Field("Data", Text(kMiB, 'a'));
                  });
    commands_.Add("streamTest", CommandTable::Access::kLoggedIn,
                  [](ControlSession&, const CommandLine&) {
                    // "Size" must equal the payload's length: CollectingReceiver counts the stream
                    // as complete when it holds that many bytes.
                    ControlReply reply = ControlReply::Ok().Field("Size", std::to_string(kMiB));
                    reply.payload = Text(kMiB, 'A');
                    return reply;
                  });
    commands_.Add("gateTest", CommandTable::Access::kLoggedIn,
                  [this](ControlSession&, const CommandLine&) {
                    // Blocks the service's thread for this connection until the test calls
                    // Release, so the client sees a server that took the command and stays silent.
                    gate_.Enter();
                    return ControlReply::Ok();
                  });
  }
  // The order counts: the gate opens first, then the client's connections close, and the listener
  // stops last. `listener_` is null in a test that ended before StartService.
  ~ConnectionTest() override {
    gate_.Release();  // a failed test must not leave a connection thread waiting
    table_->CloseAll();
    if (listener_) listener_->Stop();
  }

  // A failed ASSERT in here ends this helper only; the calling test runs on with whatever was set
  // up by then.
  void StartService() {
    listener_ = std::make_unique<ControlListener>(settings_, commands_);
    std::string error;
    ASSERT_TRUE(listener_->Start(&error)) << error;
    // The stored credentials are read, changed in the two server fields and written back, so the
    // login made from the initial password stays as it was. Mutual CHAP compares the server's
    // answer with these two values.
    auto credentials = listener_->Accounts()->Get();
    credentials.chapServerName = kServerName;
    credentials.chapServerSecret = kServerSecret;
    ASSERT_TRUE(listener_->Accounts()->Set(credentials, &error)) << error;
    // The address can be built only now, because the port is known only after the listener has
    // started.
    server_ = HostID("127.0.0.1", std::to_string(listener_->ControlPort()));
  }
  bool Automation() const { return GetParam() == Profile::kAutomation; }
  // The error line of a reply wait of one attempt or second that `server` let pass silent.
  std::string WaitedOut(const HostID& server) const {
    // The wait is part of the text, so this matches only a time-out of exactly 1. The server's key
    // is part of it as well, which keeps the lines of several peers in one log apart.
    return Automation() ? "error: No reply from host " + server.GetKey() + " within 1 receive attempt\n"
                        : "error: No reply from the host " + server.GetKey() + " within 1 s\n";
  }
  // A reply time-out long enough for any command here: 40 s, or 600 attempts.
  int Timeout() const { return Automation() ? 600 : 40; }
  // The response is replaced first, so a code left by an earlier command cannot satisfy a check.
  // The result tells whether the exchange took place, not whether the server agreed: a refused
  // plain login returns 0 and leaves 104 in `response_`.
  int Send(const std::string& command, unsigned channel = 0) {
    response_ = CLVResponse(GetParam());
    return table_->SendCommand(server_, &response_, command, Timeout(), channel, nullptr, true);
  }
  // Here, unlike in Send, a refusal by the server also gives a result other than 0, because
  // Authenticate checks the code of every step. An empty `peerName` selects one-way CHAP, and
  // `peerSecret` is then not used.
  int Chap(const std::string& secret, const std::string& peerName,
           const std::string& peerSecret, bool secure, unsigned channel = 0) {
    response_ = CLVResponse(GetParam());
    return table_->Authenticate(server_, &response_, "root", secret, peerName, peerSecret,
                                secure, channel);
  }

  // Declared first and so destroyed last: the folder outlives the listener that was given its
  // path.
  os::testing::TempFolder data_;
  ControlSettings settings_;
  CommandTable commands_;
  // Declared before `listener_`, so it outlives the listener, whose "gateTest" handler uses it.
  Gate gate_;
  std::unique_ptr<ControlListener> listener_;
  RecordingLogSink log_;  // the trace lines, to show that no secret reaches them
  // Must stay below `log_`: the constructor hands the log to the table, so the log has to be built
  // before the table and destroyed after it.
  std::unique_ptr<CLVSocketsStorage> table_;
  HostID server_;
  CLVResponse response_{GetParam()};
};

// The generator gives each run a readable suffix, "Console" or "Automation", in place of an index.
INSTANTIATE_TEST_SUITE_P(Profiles, ConnectionTest,
                         ::testing::Values(Profile::kConsole, Profile::kAutomation),
                         [](const auto& info) {
                           return info.param == Profile::kConsole ? "Console" : "Automation";
                         });

// Each row of the table gets a connection of its own, so no login can profit from the state of the
// one before.
TEST_P(ConnectionTest, LogsInEveryWayAndCarriesLongCommandsAndLargeReplies) {
  StartService();
  struct Login {
    const char* what;
    bool chap;
    bool mutual;
    bool secure;
  };
  const Login logins[] = {
      {"plain", false, false, false},       {"CHAP", true, false, false},
      {"mutual CHAP", true, true, false},   {"CHAP, secure channel", true, false, true},
      {"mutual CHAP, secure channel", true, true, true},
  };
  for (const Login& login : logins) {
    SCOPED_TRACE(login.what);
    std::string greeting;
    ASSERT_EQ(table_->Connect(server_, &response_, &greeting), 0);
    // Connect hands over the greeting without its first three characters but with the empty line
    // that ended it: "100 ready" would come back as " ready" plus two line ends.
    EXPECT_EQ(greeting, settings_.greeting.substr(3) + "\r\n\r\n");
    if (login.chap) {
      ASSERT_EQ(Chap(kPassword, login.mutual ? kServerName : "",
                     login.mutual ? kServerSecret : "", login.secure),
                0);
      EXPECT_EQ(response_.GetCode(), 200);
    } else {
      ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}})), 0);
      EXPECT_TRUE(response_.IsOK());
    }
    // Checked in both directions: a login that did not ask for the secure channel must leave the
    // connection in the clear.
    EXPECT_EQ(table_->GetSocket(server_.GetKey(), 0)->IsSecure(), login.secure);

    // On the secure rows this is the first exchange after the switch. It can succeed only if
    // client and service derived the same key from the challenge and the password.
    ASSERT_EQ(Send(Build("NOP")), 0);
    EXPECT_TRUE(response_.IsSucceeded()) << response_.GetCode();

    // 100,000 characters of data make a line of more than one 99,999-byte chunk.
    const std::string data = Text(100000, 'a');
    ASSERT_EQ(Send(Build("echoTest", {{"data", data}})), 0);
    // The same text is built again to compare with. The length shows that no chunk is missing, and
    // the tail that the end arrived in its place.
    const std::string line = Build("echoTest", {{"data", data}});
    EXPECT_EQ(response_.GetParam("Length"), std::to_string(line.size()));
    EXPECT_EQ(response_.GetParam("Tail"), line.substr(line.size() - 20));

    if (!Automation()) {
      // A reply of 1 MiB in one piece fits the console's reply buffer.
      ASSERT_EQ(Send(Build("bulkTest")), 0);
      EXPECT_EQ(response_.GetParam("Data"), Text(kMiB, 'a'));
    }
    CollectingReceiver receiver;
    response_ = CLVResponse(GetParam());
    // With a receiver the payload goes to its OnData, while the reply's header announces the size
    // through OnReply.
    ASSERT_EQ(table_->SendCommand(server_, &response_, Build("streamTest"), Timeout(), 0,
                                  &receiver, true),
              0);
    EXPECT_EQ(receiver.data.size(), kMiB);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 1 MiB, as
    // EXPECT_EQ would.
    EXPECT_TRUE(receiver.data == Text(kMiB, 'A'));
    EXPECT_FALSE(receiver.finished);

    // The next row connects under the same key, so this connection has to be gone from the table
    // first.
    ASSERT_EQ(table_->Disconnect(server_, &response_, true), 0);
    EXPECT_EQ(response_.GetCode(), 200);
    EXPECT_FALSE(table_->HasConnection(server_));
  }

  // No secret reached a trace line.
  const std::string trace = log_.All();
  // Shows that commands are traced at all; with an empty log the searches for secrets below would
  // pass without proving anything.
  EXPECT_NE(trace.find("nop"), std::string::npos) << "the trace is on";
  for (const char* secret : {kPassword, kServerSecret}) {
    EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
  }
  // The digest must stay out of the trace too. Base64Encode0b writes values that begin with "0b",
  // so this text would appear if CHAP_R were logged with its value.
  EXPECT_EQ(trace.find("CHAP_R=0b"), std::string::npos);
}

TEST_P(ConnectionTest, WrongSecretsAndRefusedLoginsGiveTheirResults) {
  StartService();
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  // FailLogin overwrites the reply with "1900 FAIL" in the automation profile only. The console
  // keeps the server's own answer to "auth check", which is 104.
  const int failureCode = Automation() ? 1900 : 104;

  // A refused login reads as wrong login data (104); a command before any login gets 209.
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", "wrong"}})), 0);
  EXPECT_EQ(response_.GetCode(), 104);
  ASSERT_EQ(Send(Build("NOP")), 0);
  EXPECT_EQ(response_.GetCode(), 209) << "nothing runs before a login";

  // One-way CHAP with a wrong secret: the digest in "auth check" does not fit, the server refuses,
  // and Authenticate turns that into 1.
  EXPECT_EQ(Chap("wrong", "", "", false), 1);
  EXPECT_EQ(response_.GetCode(), failureCode);
  // The local secret is right, so the server accepts "auth check". The login fails afterwards on
  // the client, where the digest computed from the wrong peer secret differs from the server's
  // CHAP_R, and "auth ok" is never sent.
  EXPECT_EQ(Chap(kPassword, kServerName, "wrong server secret", true), 1)
      << "a server that cannot prove itself";
  // The peer secret is right here, so the name comparison, which comes before the proof, is what
  // refuses the login.
  EXPECT_EQ(Chap(kPassword, "other-node", kServerSecret, false), 1) << "a server of another name";
  // One attempt above asked for the secure channel, but the socket gets its secure state only
  // after every step has passed.
  EXPECT_FALSE(table_->GetSocket(server_.GetKey(), 0)->IsSecure());

  // The connection still works for a right login afterwards.
  EXPECT_EQ(Chap(kPassword, "", "", true), 0);
  ASSERT_EQ(Send(Build("NOP")), 0);
  EXPECT_TRUE(response_.IsSucceeded());
}

TEST_P(ConnectionTest, ALoginWhoseLastStepIsNotAnsweredFailsAndStaysOff) {
  // Added before StartService, this takes the place of the service's own "auth ok". It is open to
  // anyone because the login is not complete at that point. Authenticate treats a code other than
  // 200 like a missing reply.
  commands_.Add("auth ok", CommandTable::Access::kAnyone, [](ControlSession&, const CommandLine&) {
    return ControlReply::Failure(209, "User Login Failure");
  });
  StartService();
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  // Password, server name and server secret are all right, so "auth check" and the proof pass and
  // the refused "auth ok" is the one step left to fail. The channel key is made after it, so none
  // exists yet.
  EXPECT_EQ(Chap(kPassword, kServerName, kServerSecret, true), 1);
  EXPECT_FALSE(table_->GetSocket(server_.GetKey(), 0)->IsSecure());
}

TEST_P(ConnectionTest, UnfitChallengesAreRefusedBeforeTheSecretIsUsed) {
  struct Case {
    const char* what;
    const char* challenge;
    const char* crypt;
  };
  // Each row has a single fault. Authenticate looks at `crypt` before the challenge, so the first
  // two rows say "yes" to get as far as the challenge, and the last has a well-formed challenge so
  // that only "no" can refuse it.
  const Case cases[] = {
      {"an empty challenge", "", "yes"},
      {"a challenge that is no 0b value", "not base64", "yes"},
      {"a server without the secure channel", "0bAAECAwQFBgcICQoLDA0ODw==", "no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool checked = false;
    commands_.Add("auth start", CommandTable::Access::kAnyone,
                  [c](ControlSession&, const CommandLine&) {
                    return ControlReply::Ok().Field("CHAP_C", c.challenge).Field("crypt", c.crypt);
                  });
    // Records whether the client got as far as sending a response made from the password. The
    // handler refers to a local of this loop pass, so the listener is stopped before the pass
    // ends.
    commands_.Add("auth check", CommandTable::Access::kAnyone,
                  [&checked](ControlSession&, const CommandLine&) {
                    checked = true;
                    return ControlReply::Ok();
                  });
    // Each case starts a new listener, because the commands are handed over when the listener is
    // made.
    StartService();
    ASSERT_EQ(table_->Connect(server_, &response_), 0);
    EXPECT_EQ(Chap(kPassword, "", "", true), 1);
    // Only the exchange matters here: no login took place, so the reply's code is not looked at.
    ASSERT_EQ(Send(Build("NOP")), 0) << "the connection is still in step";
    EXPECT_FALSE(checked);
    table_->CloseAll();
    listener_->Stop();
  }
}

TEST_P(ConnectionTest, ATamperedSecureFrameGivesNoReply) {
  StartService();
  TamperingRelay relay(listener_->ControlPort());
  // Points the client at the relay instead of the listener, so that every frame passes through it.
  server_ = HostID("127.0.0.1", std::to_string(relay.port()));
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  ASSERT_EQ(Chap(kPassword, "", "", true), 0);
  // Passes the relay unaltered, which shows that the failure below comes from the tampering and
  // not from the relay.
  ASSERT_EQ(Send(Build("NOP")), 0);
  relay.TamperNextReply();
  response_ = CLVResponse(GetParam());
  // The altered frame yields no reply, so a time-out of 1 keeps the wait for one short.
  EXPECT_EQ(table_->SendCommand(server_, &response_, Build("NOP"), 1, 0, nullptr, true), 1);
  EXPECT_EQ(response_.GetCode(), 0) << "nothing was parsed";
}

TEST_P(ConnectionTest, ChannelsAreNumberedWithoutReplacingOneThatIsOpen) {
  StartService();
  std::vector<unsigned> opened;
  for (int i = 0; i < 3; ++i) {
    unsigned channel = 0;
    ASSERT_EQ(table_->OpenChannel(server_, &channel, &response_), 0);
    opened.push_back(channel);
  }
  // Numbering starts at 1 because 0 is the main channel.
  EXPECT_EQ(opened, (std::vector<unsigned>{1, 2, 3}));
  // Each channel is a connection with a login of its own, so channel 2 must log in before its NOP
  // can succeed.
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}}), 2), 0);
  ASSERT_EQ(Send(Build("NOP"), 2), 0);
  EXPECT_TRUE(response_.IsSucceeded());
  EXPECT_EQ(Send(Build("NOP"), 7), 1) << "no such channel";

  EXPECT_EQ(table_->Logoff(server_, 3, &response_), 0);
  EXPECT_EQ(response_.GetCode(), 200);
  unsigned channel = 0;
  ASSERT_EQ(table_->OpenChannel(server_, &channel, &response_), 0);
  // With 1 and 2 still open the next number is 3, so the number just given up is used again.
  EXPECT_EQ(channel, 3u);
  EXPECT_EQ(table_->Logoff(server_, 1, &response_), 0);
  ASSERT_EQ(table_->OpenChannel(server_, &channel, &response_), 0);
  // Now 2 and 3 are open and the gap at 1 is not filled: the new channel gets the number after the
  // highest open one.
  EXPECT_EQ(channel, 4u) << "3 is still open";
  // Channel 1 is already closed, and closing it again is reported as a failure.
  EXPECT_EQ(table_->Logoff(server_, 1, &response_), 1);

  // The service channel on the service port, closed with "exit".
  ASSERT_EQ(table_->ConnectChannel(server_, listener_->ServicePort(), &response_), 0);
  // The service channel is addressed by the fixed number 1000, apart from the numbers that
  // OpenChannel gives out, and needs its own login.
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}}), 1000), 0);
  EXPECT_TRUE(response_.IsOK());
  EXPECT_EQ(table_->Exit(server_, &response_), 0);
  EXPECT_EQ(response_.GetCode(), 200);
  EXPECT_EQ(table_->GetSocket(server_.GetKey(), 1000), nullptr);
}

TEST_P(ConnectionTest, CancelReachesTheRunningReceiveAndIsForgottenByTheNextCommand) {
  StartService();
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}})), 0);
  // Starts at a value that differs from both success (0) and failure (1), so a command that never
  // ran cannot pass.
  int result = -1;
  std::thread waiting([&] {
    CLVResponse response(GetParam());
    result = table_->SendCommand(server_, &response, Build("gateTest"), Timeout(), 0, nullptr,
                                 true);
  });
  // The server must be inside the handler before the cancel is sent; otherwise this would be the
  // case of a cancel that precedes its command.
  gate_.AwaitEntered();
  // The command holds the table's lock; the cancel does not wait for it.
  table_->AbortReceive(server_, 0);
  // The gate is still shut, so the thread can end early only through the cancel. Joining it also
  // makes `result` readable here.
  waiting.join();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(table_->GetSocket(server_.GetKey(), 0)->IsAborted());
  // Opened only after the join, so that the result of 1 cannot have been influenced by a reply.
  // From here on the late reply is on its way.
  gate_.Release();

  // The late reply of the cancelled command is read and dropped by the next one, which starts
  // afresh and gets its own reply.
  const std::string echo = Build("echoTest");
  ASSERT_EQ(Send(echo), 0);
  EXPECT_FALSE(table_->GetSocket(server_.GetKey(), 0)->IsAborted());
  EXPECT_EQ(response_.GetParam("Length"), std::to_string(echo.size()));
}

// A cancel that comes while no command runs (its caller is about to send the command) is that
// command's: the command's start cleared it, and the cancelled work waited out its whole
// time-out. Taken by that command, it ends no later one.
TEST_P(ConnectionTest, ACancelBeforeTheCommandStartsEndsThatCommandsReceive) {
  StartService();
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}})), 0);
  table_->AbortReceive(server_, 0);
  CLVResponse response(GetParam());
  // Runs on the test's own thread with the gate shut. A cancel that got lost would show as a wait
  // of the whole time-out and a cleared abort flag.
  EXPECT_EQ(table_->SendCommand(server_, &response, Build("gateTest"), Timeout(), 0, nullptr, true), 1);
  EXPECT_TRUE(table_->GetSocket(server_.GetKey(), 0)->IsAborted()) << "the cancel was lost";
  // Shows that the cancelled command was sent all the same, so its reply will arrive late and the
  // next command has to drop it.
  gate_.AwaitEntered();
  gate_.Release();

  const std::string echo = Build("echoTest");
  ASSERT_EQ(Send(echo), 0);
  EXPECT_FALSE(table_->GetSocket(server_.GetKey(), 0)->IsAborted());
  EXPECT_EQ(response_.GetParam("Length"), std::to_string(echo.size()));
  // Withdrawn before a command came, a cancel ends none.
  table_->AbortReceive(server_, 0);
  // Withdrawing clears the flag at once, without a command having to take it.
  table_->WithdrawAbort(server_, 0);
  EXPECT_FALSE(table_->GetSocket(server_.GetKey(), 0)->IsAborted());
}

TEST_P(ConnectionTest, AReplyNotReadIsDroppedBeforeTheNextCommandGetsItsOwn) {
  StartService();
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}})), 0);
  for (int i = 0; i < 2; ++i) {
    // The last argument asks not to wait for the reply. Two such commands leave two replies
    // unread, so dropping just one would not be enough.
    ASSERT_EQ(table_->SendCommand(server_, nullptr, Build("NOP"), Timeout(), 0, nullptr, false), 0);
  }
  const std::string echo = Build("echoTest");
  ASSERT_EQ(Send(echo), 0);
  EXPECT_EQ(response_.GetParam("Length"), std::to_string(echo.size()))
      << "the reply of echoTest, not of a NOP before it";
  // A NOP reply has no "Length", so an empty value shows that nothing of the echo's reply is left
  // over.
  ASSERT_EQ(Send(Build("NOP")), 0);
  EXPECT_EQ(response_.GetParam("Length"), "");
}

TEST_P(ConnectionTest, ARefusedValueIsNotALostServer) {
  StartService();
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}})), 0);
  // An empty `command` marks the row that goes through Authenticate instead of SendCommand.
  // `secret` is a piece of the refused value, so that even a part of it in the log is noticed.
  struct Case {
    const char* what;
    std::string command;
    const char* reason;
    const char* secret;  // must not reach the log
  } cases[] = {
      {"a device id with an option behind a blank",
       Build("remove", {{"deviceID", "dev1 -StoredData:yes"}, {"force", "yes"}}),
       "the value of the parameter 'deviceID' holds a blank", "-StoredData"},
      {"a password with a line break",
       Build("login", {{"login", "root"}, {"password", "hidden\r\nsecret"}}),
       "the value of the parameter 'password' holds a line break", "hidden"},
      {"a CHAP name with a quote", "", "'CHAP_N' holds a double quote", "na\"me"},
  };
  for (const Case& c : cases) {
    response_ = CLVResponse(GetParam());
    // In the CHAP row "auth start" succeeds and "auth check" is refused because of the name.
    // Authenticate passes that result on as it is instead of calling FailLogin, which would report
    // 1 and, in the automation profile, code 1900.
    const int result =
        c.command.empty()
            ? table_->Authenticate(server_, &response_, "na\"me", kPassword, "", "", false, 0)
            : table_->SendCommand(server_, &response_, c.command, Timeout(), 0, nullptr, true);
    EXPECT_EQ(result, CLVSocketsStorage::kCommandRefused) << c.what;
    EXPECT_EQ(response_.GetCode(), CLVResponse::kInvalidParameterCode) << c.what;
    EXPECT_FALSE(response_.IsOK()) << c.what;
    EXPECT_FALSE(response_.IsSucceeded()) << c.what;
    EXPECT_NE(response_.GetDescription().find(c.reason), std::string::npos)
        << c.what << ": " << response_.GetDescription();
    // The log grows from row to row. Each row looks for its own reason, so a line from an earlier
    // row cannot stand in for it.
    const std::string logged = log_.All();
    EXPECT_NE(logged.find("refused: the command"), std::string::npos) << c.what;
    EXPECT_NE(logged.find(c.reason), std::string::npos) << c.what;
    EXPECT_EQ(logged.find(c.secret), std::string::npos) << c.what;
  }
  // The connection carries the next commands as before (the CHAP attempt's "auth start" went
  // out and ended the login, so it logs in again).
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}})), 0);
  ASSERT_EQ(Send(Build("NOP")), 0);
  EXPECT_TRUE(response_.IsSucceeded());
}

TEST_P(ConnectionTest, ACutOffReplyFailsAndItsBytesAreDropped) {
  // Half a device list: a status line and one record, without the empty line that ends a reply.
  const std::string half = "200 OK\r\nDeviceName=dev1\r\nDeviceName=dev2\r\n";
  // Pairs both ways a reply can break off, a stall and a close, with both ways of reading it, into
  // the response and through a receiver.
  struct Case {
    const char* what;
    ScriptedPeer::Then then;
    bool streamed;
  } cases[] = {
      {"a server that stalls", ScriptedPeer::Then::kSend, false},
      {"a server that closes", ScriptedPeer::Then::kSendAndClose, false},
      {"a streamed header that stalls", ScriptedPeer::Then::kSend, true},
      {"a streamed header cut off by a close", ScriptedPeer::Then::kSendAndClose, true},
  };
  for (const Case& c : cases) {
    // The greeting is complete, so Connect succeeds and the cut falls in the reply to the first
    // command.
    ScriptedPeer peer("100 ready\r\n\r\n", c.then, half);
    const HostID host("127.0.0.1", std::to_string(peer.port()));
    ASSERT_EQ(table_->Connect(host, &response_), 0) << c.what;
    CLVResponse response(GetParam());
    CollectingReceiver receiver;
    // The unit depends on the profile: receive attempts for the automation library, seconds for
    // the console.
    const int timeout = Automation() ? 2 : 1;
    EXPECT_EQ(table_->SendCommand(host, &response, Build("GetListDevice"), timeout, 0,
                                  c.streamed ? &receiver : nullptr, true),
              1)
        << c.what;
    EXPECT_EQ(peer.AwaitCommand(), "list -what:\"devices\"\r\n") << c.what;
    EXPECT_EQ(response.GetCode(), 0) << c.what << ": nothing was parsed";
    EXPECT_EQ(response.GetXmlText(), "") << c.what;
    // The header never ended, so none of its bytes may be passed off as payload.
    EXPECT_TRUE(receiver.data.empty()) << c.what;
    EXPECT_FALSE(receiver.finished) << c.what;
    // The connection waits for the rest of that reply before it takes another command.
    EXPECT_EQ(table_->SendCommand(host, &response, Build("NOP"), timeout, 0, nullptr, true), 1)
        << c.what;
    table_->RemoveSocket(host.GetKey(), 0);
  }
}

// A listing longer than the reply buffer: the console reads it whole, in pieces of the buffer,
// up to its longest reply; the automation library keeps its buffer's bound. A longer one is
// cut, and the response says so with the bound, never a shorter list that looks whole.
TEST_P(ConnectionTest, AListingLongerThanTheBufferIsReadWholeOrSaidToBeCut) {
  const SocketProfile& profile = SocketProfile::For(GetParam());
  // Adds records until the text holds at least `bytes`, then the empty line that ends a reply, and
  // leaves the last name in `last`. For 20 bytes: the status line has 8, one record brings it to
  // 25, `last` is "dev0" and the reply is 27 bytes long.
  const auto listing = [](std::size_t bytes, std::string* last) {
    std::string text = "200 OK\r\n";
    for (int n = 0; text.size() < bytes; ++n) {
      *last = "dev" + std::to_string(n);
      text += "DeviceName=" + *last + "\r\n";
    }
    return text + "\r\n";
  };
  struct Case {
    const char* what;
    std::size_t bytes;
  } cases[] = {
      {"a buffer and a half", profile.replyBufferBytes * 3 / 2},
      {"just over the longest", profile.longestReplyBytes + 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string last;
    const std::string reply = listing(c.bytes, &last);
    ScriptedPeer peer("100 ready\r\n\r\n", ScriptedPeer::Then::kSend, reply);
    const HostID host("127.0.0.1", std::to_string(peer.port()));
    ASSERT_EQ(table_->Connect(host, &response_), 0);
    CLVResponse response(GetParam());
    // A cut reply still counts as a completed exchange, so the result is 0 and the response alone
    // tells that it was cut.
    EXPECT_EQ(table_->SendCommand(host, &response, Build("GetListDevice"), Timeout(), 0, nullptr, true), 0);
    EXPECT_EQ(peer.AwaitCommand(), "list -what:\"devices\"\r\n");
    // The size decides, not the row: a buffer and a half fits the console's longest reply but
    // exceeds the automation library's. A reply may have at most `longestReplyBytes` - 1 bytes,
    // the number that the message names.
    if (reply.size() < profile.longestReplyBytes) {
      EXPECT_EQ(response.GetCode(), 200);
      // The last name must stand directly before the closing tags, so a list that lost its final
      // records does not match.
      EXPECT_NE(response.GetXmlText().find("[" + last + "]]></DeviceName></Device></response>"), std::string::npos)
          << "the last record arrived";
    } else {
      EXPECT_EQ(response.GetCode(), CLVSocketsStorage::kReplyCutCode);
      EXPECT_EQ(response.GetDescription(), "the reply is longer than the " +
                                               std::to_string(profile.longestReplyBytes - 1) +
                                               " bytes the client reads and is not read");
    }
    table_->RemoveSocket(host.GetKey(), 0);
  }
}

// A server's XML reply crowded with attributes is refused before it is parsed (the XML library's
// time grows with the square of one element's attributes, all inside the connection table's
// lock): the command fails with the bound as its reason, and one at the bound is read. One
// longer than the profile's longest reply (the automation library's) is not read at all.
TEST_P(ConnectionTest, AnXmlReplyCrowdedWithAttributesIsRefusedNamingTheBound) {
  // `code` and `desc` are the first two attributes, so the loop starts at 2. For 512 it adds a2 to
  // a511, which are 510 more.
  const auto reply = [](int attributes) {
    std::string text = "<?xml version=\"1.0\"?><response code=\"200\" desc=\"read\"";
    for (int i = 2; i < attributes; ++i) text += " a" + std::to_string(i) + "=\"1\"";
    return text + "/>\r\n\r\n";
  };
  struct Case {
    int attributes;
    bool succeeded;
    std::string description;
  };
  // The first two rows sit on either side of the bound. The third makes a reply of about 1.09
  // million bytes, so in a profile with a shorter longest reply the length refuses it before the
  // attributes are counted.
  const Case cases[] = {
      {512, true, "read"},
      {513, false, "the reply is refused (line 1): an element has more than 512 attributes, the "
                   "most one may have"},
      {100000, false, "the reply is refused (line 1): an element has more than 512 attributes, "
                      "the most one may have"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer("100 ready\r\n\r\n", ScriptedPeer::Then::kSend, reply(c.attributes));
    const HostID host("127.0.0.1", std::to_string(peer.port()));
    ASSERT_EQ(table_->Connect(host, &response_), 0) << c.attributes;
    CLVResponse response(GetParam());
    // The refusal is no transport failure: the whole exchange took place, so the result is 0 and
    // the response carries the reason.
    EXPECT_EQ(table_->SendCommand(host, &response, Build("NOP"), Timeout(), 0, nullptr, true), 0)
        << c.attributes;
    EXPECT_EQ(peer.AwaitCommand(), "nop\r\n");
    EXPECT_EQ(response.IsSucceeded(), c.succeeded) << c.attributes;
    const std::size_t held = SocketProfile::For(GetParam()).longestReplyBytes - 1;
    if (reply(c.attributes).size() > held) {
      EXPECT_EQ(response.GetDescription(), std::string("the reply is longer than the ")
                                               .append(std::to_string(held))
                                               .append(" bytes the client reads and is not read"));
      EXPECT_EQ(response.GetCode(), 103);
    } else {
      EXPECT_EQ(response.GetDescription(), c.description) << c.attributes;
      if (!c.succeeded) {
        // The code for refused XML depends on the profile, while a reply that is too long gives
        // 103 in both, as checked above.
        EXPECT_EQ(response.GetCode(), Automation() ? 201 : 103) << c.attributes;
        EXPECT_EQ(response.GetXmlText(), "") << c.attributes;
      }
    }
    table_->RemoveSocket(host.GetKey(), 0);
  }
}

TEST_P(ConnectionTest, ServersThatAnswerNothingOrCloseGiveFailures) {
  {
    ScriptedPeer mute("", ScriptedPeer::Then::kClose);
    const HostID host("127.0.0.1", std::to_string(mute.port()));
    EXPECT_EQ(table_->Connect(host, &response_), 1) << "no greeting within 1 s";
    // A connection without a greeting must not stay in the table, where later commands would find
    // it.
    EXPECT_FALSE(table_->HasConnection(host));
    EXPECT_EQ(Occurrences(log_.All(), WaitedOut(host)), 1u) << log_.All();
  }
  {
    ScriptedPeer silent("100 ready\r\n\r\n", ScriptedPeer::Then::kSend, "");
    const HostID host("127.0.0.1", std::to_string(silent.port()));
    ASSERT_EQ(table_->Connect(host, &response_), 0);
    CLVResponse response(GetParam());
    EXPECT_EQ(table_->SendCommand(host, &response, Build("NOP"), 1, 0, nullptr, true), 1);
    EXPECT_EQ(silent.AwaitCommand(), "nop\r\n");
    // The wait spent is in the log, once: the next command finds the server still silent and
    // fails unsent, without a wait of its own.
    EXPECT_EQ(Occurrences(log_.All(), WaitedOut(host)), 1u) << log_.All();
    EXPECT_EQ(table_->SendCommand(host, &response, Build("NOP"), 1, 0, nullptr, true), 1);
    // Still one line: a second wait would have logged a second one.
    EXPECT_EQ(Occurrences(log_.All(), WaitedOut(host)), 1u) << log_.All();
  }
  {
    ScriptedPeer closing("100 ready\r\n\r\n", ScriptedPeer::Then::kClose);
    const HostID host("127.0.0.1", std::to_string(closing.port()));
    ASSERT_EQ(table_->Connect(host, &response_), 0);
    CLVResponse response(GetParam());
    EXPECT_EQ(table_->SendCommand(host, &response, Build("NOP"), Timeout(), 0, nullptr, true),
              1);
    closing.AwaitCommand();
    std::string text;
    CLVSocket* socket = table_->GetSocket(host.GetKey(), 0);
    // Reads from the socket directly, below the table, to see how each profile names a closed
    // peer: the console reports the close, the automation library an empty last read.
    socket->SetTimeout(Automation() ? 3 : 1);
    EXPECT_EQ(socket->ReceiveText(text, CLVSocket::kModeWholeReply),
              Automation() ? CLVSocket::kLastReadEmpty : CLVSocket::kPeerClosed);
  }
  {
    // What arrived before the time-out is handed over, not dropped.
    ScriptedPeer partial("100 ready\r\n\r\n", ScriptedPeer::Then::kSend, "log bytes without end");
    const HostID host("127.0.0.1", std::to_string(partial.port()));
    ASSERT_EQ(table_->Connect(host, &response_), 0);
    CLVResponse response(GetParam());
    // Sent without waiting for the reply, so that its bytes are left for ReceiveRaw.
    ASSERT_EQ(table_->SendCommand(host, &response, Build("NOP"), 1, 0, nullptr, false), 0);
    partial.AwaitCommand();
    std::uint8_t buffer[256];
    // Goes in as the buffer's capacity and comes back as the number of bytes received.
    int length = sizeof buffer;
    EXPECT_EQ(table_->ReceiveRaw(host, buffer, &length, 1, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(length)),
              "log bytes without end");
  }
  const HostID nobody("127.0.0.1", "1");
  EXPECT_EQ(table_->Connect(nobody, &response_), 1);
  // The failed Connect left no connection, so the command fails for want of one.
  EXPECT_EQ(table_->SendCommand(nobody, &response_, Build("NOP"), 1, 0, nullptr, true), 1);
}

}  // namespace

namespace {

TEST_P(ConnectionTest, NamesResolveToIpv4AndEachServerKeepsItsOwnKey) {
  StartService();
  const std::string port = std::to_string(listener_->ControlPort());
  // The same listener under another name. Keys are made from the host text and not from the
  // resolved address, so the table treats the two as different servers.
  const HostID byName("localhost", port);
  ASSERT_EQ(table_->Connect(byName, &response_), 0);
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  // The key holds the host name in capitals.
  EXPECT_EQ(byName.GetKey(), "LOCALHOST:" + port);
  EXPECT_EQ(server_.GetKey(), "127.0.0.1:" + port);
  EXPECT_NE(table_->GetSocket(byName.GetKey(), 0), table_->GetSocket(server_.GetKey(), 0));

  // A login on one connection does not log the other in.
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}})), 0);
  CLVResponse response(GetParam());
  ASSERT_EQ(table_->SendCommand(byName, &response, Build("NOP"), Timeout(), 0, nullptr, true), 0);
  EXPECT_EQ(response.GetCode(), 209);

  EXPECT_EQ(table_->RemoveSocket(byName.GetKey(), 0), 0);
  EXPECT_FALSE(table_->HasConnection(byName));
  EXPECT_TRUE(table_->IsConnected(server_));
  // A second main connection of one server shares its key; removing the key drops both.
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  EXPECT_EQ(table_->RemoveSocket(server_.GetKey(), 0), 0);
  EXPECT_FALSE(table_->HasConnection(server_));

  // A name with IPv6 addresses only (or none) gives no connection.
  EXPECT_EQ(table_->Connect(HostID("ip6-localhost", port), &response_), 1);
}

// A server that does not answer (a stopped partner) holds its own commands only: another
// server connects, logs in, is sent commands and closes meanwhile, and the table's close waits
// for the held exchange instead of taking its connection from under it.
TEST_P(ConnectionTest, AServerThatDoesNotAnswerHoldsNoOtherServersCommands) {
  StartService();
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  ASSERT_EQ(Send(Build("login", {{"login", "root"}, {"password", kPassword}})), 0);
  // Written by the waiting thread and read by the test while that thread still runs, hence atomic.
  std::atomic<bool> held{true};
  int result = -1;
  std::thread waiting([&] {
    CLVResponse response(GetParam());
    result = table_->SendCommand(server_, &response, Build("gateTest"), Timeout(), 0, nullptr, true);
    held = false;
  });
  gate_.AwaitEntered();
  // Reaches the same listener under a key of its own. Authenticate locks by key, and the test
  // expects the same separation of the other calls.
  const HostID other("localhost", std::to_string(listener_->ControlPort()));
  CLVResponse response(GetParam());
  ASSERT_EQ(table_->Connect(other, &response), 0);
  ASSERT_EQ(table_->SendCommand(other, &response, Build("login", {{"login", "root"}, {"password", kPassword}}),
                                Timeout(), 0, nullptr, true),
            0);
  EXPECT_TRUE(response.IsOK());
  const std::string echo = Build("echoTest");
  ASSERT_EQ(table_->SendCommand(other, &response, echo, Timeout(), 0, nullptr, true), 0);
  EXPECT_EQ(response.GetParam("Length"), std::to_string(echo.size()));
  CollectingReceiver receiver;
  ASSERT_EQ(table_->SendCommand(other, &response, Build("streamTest"), Timeout(), 0, &receiver, true), 0);
  EXPECT_EQ(receiver.data.size(), kMiB);
  EXPECT_EQ(table_->Disconnect(other, &response, true), 0);
  // `held` is cleared only after the first command has returned, so true here proves that the
  // other server's work did not have to wait for it.
  EXPECT_TRUE(held) << "all that while the first server's command was still waiting";
  gate_.Release();
  waiting.join();
  // The held command gets its own reply in the end, undisturbed by the other connection's traffic
  // and close.
  EXPECT_EQ(result, 0);
  table_->CloseAll();
  EXPECT_FALSE(table_->HasConnection(server_));
}

}  // namespace

namespace {

TEST_P(ConnectionTest, TheLoginSecurePseudoCommandRunsTheChapLoginOnTheMainConnection) {
  StartService();
  ASSERT_EQ(table_->Connect(server_, &response_), 0);
  // LoginSecure does not read "MutualChap": a "PeerName" that is not empty makes the login mutual.
  // "SecureChannel" counts as asked for when it is "1" or "yes".
  const std::string command = Build("LoginSecure", {{"LocalName", "root"},
                                                    {"LocalSecret", kPassword},
                                                    {"MutualChap", "yes"},
                                                    {"PeerName", kServerName},
                                                    {"PeerSecret", kServerSecret},
                                                    {"SecureChannel", "1"}});
  // Goes through the ordinary SendCommand path. The 200 checked next is the reply Authenticate
  // sets after its last step.
  ASSERT_EQ(Send(command), 0);
  EXPECT_EQ(response_.GetCode(), 200);
  EXPECT_TRUE(table_->GetSocket(server_.GetKey(), 0)->IsSecure());
  ASSERT_EQ(Send(Build("NOP")), 0);
  EXPECT_TRUE(response_.IsSucceeded());
  // The command's XML carries the password in the clear, so tracing the pseudo-command as it came
  // would show it here.
  EXPECT_EQ(log_.All().find(kPassword), std::string::npos);
}

}  // namespace
