#include "platform/storage_service/control/control_listener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/tests/hostile_clients.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/os/tests/thread_start_failure.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/wire/control/chap_digest.h"
#include "platform/wire/control/secure_frame.h"
#include "platform/wire/crypto/base64_0b.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace storage_service::control {
namespace {

// Every refused login, whichever part was wrong: the status, then its description.
const std::string kLoginRefused = "104 User Login Failure\r\n\r\n";
const std::string kLoginRefusedDescription =
    "The user name and password, or the CHAP response, were not accepted.\r\n\r\n";

const os::Ipv4Address kLoopback = *os::ParseIpv4("127.0.0.1");

// The reply at the head of `pending`, up to and including its empty line, taken out of it; none
// while `pending` holds no whole reply.
std::optional<std::string> TakeReply(std::string& pending) {
  const std::size_t end = pending.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  std::string reply = pending.substr(0, end + 4);
  pending.erase(0, end + 4);
  return reply;
}

// The next reply in plain text on `socket`, what is read beyond it kept in `pending`; "" when
// the connection closed first.
std::string ReadPlainReply(os::Socket& socket, std::string& pending) {
  for (;;) {
    if (std::optional<std::string> reply = TakeReply(pending)) return *reply;
    char buffer[4096];
    const long got = socket.Receive(buffer, sizeof buffer);
    if (got <= 0) return "";
    pending.append(buffer, static_cast<std::size_t>(got));
  }
}

// A bare client that speaks the plain protocol by hand.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) {
    socket_.Create(os::SocketKind::kStream);
    connected_ = socket_.Connect(kLoopback, port) == os::kErrorSuccess;
  }
  bool connected() const { return connected_; }
  // The next reply, up to and including its empty line; "" when the connection closed first.
  std::string Reply() { return ReadPlainReply(socket_, pending_); }
  std::string Ask(const std::string& line) {
    socket_.SendAll(line.data(), line.size());
    return Reply();
  }
  bool ClosedByPeer() {
    char byte;
    return pending_.empty() && socket_.Receive(&byte, 1) == 0;
  }

 private:
  os::Socket socket_;
  bool connected_ = false;
  std::string pending_;
};

class ControlListenerTest : public ::testing::Test {
 protected:
  ControlListenerTest() {
    settings_.dataFolder = data_.path();
    settings_.listenAddress = kLoopback;
    settings_.controlPort = 0;
    settings_.servicePort = 0;
    settings_.initialPassword = "pass word";
  }
  os::testing::TempFolder data_;
  ControlSettings settings_;
};

TEST_F(ControlListenerTest, AnswersThePlainSessionOnBothPorts) {
  ControlListener listener(settings_);
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;
  ASSERT_NE(listener.ControlPort(), 0);
  ASSERT_NE(listener.ServicePort(), listener.ControlPort());

  for (const std::uint16_t port : {listener.ControlPort(), listener.ServicePort()}) {
    RawClient client(port);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.Reply(), settings_.greeting + "\r\n\r\n");
    struct Exchange {
      const char* line;
      std::string reply;
    };
    const Exchange exchanges[] = {
        {"nop\r\n", "209 Not logged in\r\n\r\n"},
        {"login root wrong\r\n", kLoginRefused},
        {"login admin pass word\r\n", kLoginRefused},
        {"login root pass word\r\n", "200 OK\r\n\r\n"},
        {"nop\r\n", "200 OK\r\n\r\n"},
        {"frobnicate -x:1\r\n", "200 OK\r\nUnknown_command=frobnicate\r\n\r\n"},
        {"<cmd name=\"GetThing\"><id>1</id></cmd>\r\n",
         "200 OK\r\nUnknown_command=GetThing\r\n\r\n"},
        {"auth ok\r\n", kLoginRefused},  // no CHAP under way
    };
    for (const Exchange& e : exchanges) {
      EXPECT_EQ(client.Ask(e.line), e.reply) << e.line;
      if (e.reply == kLoginRefused) {
        EXPECT_EQ(client.Reply(), kLoginRefusedDescription) << e.line;
      }
    }
    EXPECT_EQ(client.Ask(port == listener.ControlPort() ? "logoff\n" : "exit\r\n"),
              "200 OK\r\n\r\n");
    EXPECT_TRUE(client.ClosedByPeer());
  }
}

// On a machine with no thread left for the listener, its start fails with the reason instead of
// ending the service (a thread it could not start threw out of the start, and the stop that
// followed joined threads that never ran); a later start serves.
TEST_F(ControlListenerTest, AStartWithoutThreadsFailsWithTheReasonAndTheNextStartServes) {
  ControlListener listener(settings_);
  std::string error;
  {
    os::testing::ScopedThreadStartFailure no_threads;
    EXPECT_FALSE(listener.Start(&error));
  }
  EXPECT_NE(error.find("cannot start the control listener's threads"), std::string::npos) << error;
  error.clear();
  ASSERT_TRUE(listener.Start(&error)) << error;
  RawClient client(listener.ControlPort());
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(client.Reply(), settings_.greeting + "\r\n\r\n");
}

TEST_F(ControlListenerTest, APasswordWithQuotesLogsInWhileOtherLinesWithBrokenQuotesAreRefused) {
  // The password is the raw text after the name; quotes in it close no value.
  settings_.initialPassword = "x \"y\"z \"";
  ControlListener listener(settings_);
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;
  RawClient client(listener.ControlPort());
  ASSERT_TRUE(client.connected());
  client.Reply();
  EXPECT_EQ(client.Ask("login root x \"y\"z\r\n"), kLoginRefused);
  EXPECT_EQ(client.Reply(), kLoginRefusedDescription);
  EXPECT_EQ(client.Ask("login root x \"y\"z \"\r\n"), "200 OK\r\n\r\n");
  const std::string refused = client.Ask("nop -x:\"a\"b\"\r\n");
  EXPECT_EQ(refused, "103 Syntax error\r\n\r\n");
  const std::string why = client.Reply();
  EXPECT_NE(why.find("'-x'"), std::string::npos) << why;
  EXPECT_EQ(client.Ask("nop\r\n"), "200 OK\r\n\r\n");
}

TEST_F(ControlListenerTest, StopEndsOpenConnectionsAndABusyPortIsNamed) {
  ControlListener listener(settings_);
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;
  RawClient idle(listener.ControlPort());
  ASSERT_EQ(idle.Reply(), settings_.greeting + "\r\n\r\n");

  ControlSettings clash = settings_;
  clash.controlPort = listener.ControlPort();
  ControlListener second(clash);
  EXPECT_FALSE(second.Start(&error));
  EXPECT_NE(error.find("127.0.0.1:" + std::to_string(listener.ControlPort())), std::string::npos)
      << error;
  EXPECT_EQ(second.ControlPort(), 0);

  listener.Stop();
  EXPECT_TRUE(idle.ClosedByPeer());
  listener.Stop();
}

}  // namespace
}  // namespace storage_service::control

namespace storage_service::control {
namespace {

// The interface port the accounts keep (set through the protocol's "srvctrl -set:") is the one
// the next start listens on; one that is no port number (a hand-edited file) leaves the
// settings' own.
TEST_F(ControlListenerTest, TheKeptInterfacePortIsTheOneTheNextStartListensOn) {
  struct Case {
    const char* name;
    bool valid;
  };
  for (const Case& c : {Case{"a free port", true}, Case{"70000", false}}) {
    std::string port = c.name;
    if (c.valid) {
      // A port free now: a first listener's service channel, given back when it stops.
      ControlListener first(settings_);
      std::string error;
      ASSERT_TRUE(first.Start(&error)) << error;
      port = std::to_string(first.ServicePort());
      first.Stop();
    }
    std::string error;
    std::unique_ptr<ControlAccounts> accounts = ControlAccounts::Open(data_.path(), std::nullopt, &error);
    ASSERT_NE(accounts, nullptr) << error;
    ControlCredentials credentials = accounts->Get();
    credentials.controlPort = port;
    ASSERT_TRUE(accounts->Set(credentials, &error)) << error;
    ControlListener listener(settings_);
    ASSERT_TRUE(listener.Start(&error)) << c.name << ": " << error;
    if (c.valid) {
      EXPECT_EQ(std::to_string(listener.ControlPort()), port);
    } else {
      EXPECT_NE(listener.ControlPort(), 0) << "the settings' ephemeral port";
      EXPECT_NE(listener.ControlPort(), 70000 - 65536) << "not the number cut to 16 bits";
    }
    listener.Stop();
  }
}

}  // namespace
}  // namespace storage_service::control

namespace storage_service::control {
namespace {

// A kept interface the next start cannot listen on (an address the machine does not have, a
// port another program holds) must not keep the service down: it listens where it was started
// to, and the log says why, so the administrator can still log in and set it again.
TEST_F(ControlListenerTest, AKeptInterfaceThatCannotBeListenedOnGivesWayToTheStartedOne) {
  ControlListener holder(settings_);  // holds a port, as another program would
  std::string error;
  ASSERT_TRUE(holder.Start(&error)) << error;
  const std::string taken = std::to_string(holder.ServicePort());
  struct Case {
    const char* name;
    const char* address;
    std::string port;
  };
  const Case cases[] = {
      {"an address of no interface here", "192.0.2.1", ""},
      {"a taken port", "", taken},
      {"both", "192.0.2.1", taken},
  };
  for (const Case& c : cases) {
    os::testing::TempFolder data;
    ControlSettings settings = settings_;
    settings.dataFolder = data.path();
    std::vector<std::string> logged;
    settings.log = [&logged](const std::string& line) { logged.push_back(line); };
    std::unique_ptr<ControlAccounts> accounts = ControlAccounts::Open(data.path(), "pass word", &error);
    ASSERT_NE(accounts, nullptr) << error;
    ControlCredentials credentials = accounts->Get();
    credentials.controlInterface = c.address;
    credentials.controlPort = c.port;
    ASSERT_TRUE(accounts->Set(credentials, &error)) << error;

    ControlListener listener(settings);
    ASSERT_TRUE(listener.Start(&error)) << c.name << ": " << error;
    EXPECT_NE(std::to_string(listener.ControlPort()), taken) << c.name;
    RawClient client(listener.ControlPort());
    ASSERT_TRUE(client.connected()) << c.name << ": on the started address";
    EXPECT_EQ(client.Reply(), settings.greeting + "\r\n\r\n") << c.name;
    EXPECT_EQ(client.Ask("login root pass word\r\n"), "200 OK\r\n\r\n") << c.name;
    ASSERT_FALSE(logged.empty()) << c.name;
    EXPECT_NE(logged[0].find("is not taken"), std::string::npos) << c.name << ": " << logged[0];
    listener.Stop();
  }
}

}  // namespace
}  // namespace storage_service::control

namespace storage_service::control {
namespace {

// A client of the secure channel by hand: the CHAP login with "crypt", then frames both ways.
class SecureClient {
 public:
  static constexpr char kName[] = "console";
  static constexpr char kSecret[] = "a chap secret of the console";

  explicit SecureClient(std::uint16_t port) : random_(NewCryptoProvider()) {
    socket_.Create(os::SocketKind::kStream);
    socket_.SetReceiveTimeout(5000);  // no reply in 5 s is a hang
    connected_ = socket_.Connect(kLoopback, port) == os::kErrorSuccess;
  }

  // The greeting, the challenge and the checked response; true once the channel is keyed.
  bool LogIn() {
    if (!connected_ || PlainReply().empty()) return false;
    const std::string start = Ask("auth start\r\n");
    const std::size_t at = start.find("CHAP_C=");
    if (at == std::string::npos) return false;
    const std::string text = start.substr(at + 7, start.find("\r\n", at) - at - 7);
    std::uint8_t challenge[64];
    const std::size_t size = Base64Decode0b(text, challenge, sizeof challenge);
    Md5::Value response, key;
    if (size == 0 || !ChapResponse(kSecret, challenge, size, &response) ||
        !SessionKey(challenge, size, kSecret, &key)) {
      return false;
    }
    const std::string check = std::string("auth check -CHAP_N:\"") + kName + "\" -CHAP_R:\"" +
                              Base64Encode0b(response.data(), response.size()) + "\" -crypt:\"yes\"\r\n";
    if (Ask(check).rfind("200 ", 0) != 0) return false;
    if (!aes_.SetKey(key.data(), 128)) return false;
    frames_ = std::make_unique<SecureFrameReader>(aes_, 1u << 20);
    return true;
  }
  bool SendPlain(const std::string& line) { return socket_.SendAll(line.data(), line.size()) >= 0; }
  bool SendFrame(const std::string& text) { return SendBytes(Seal(text)); }
  std::vector<std::uint8_t> Seal(const std::string& text) { return SealSecureFrame(aes_, *random_, text); }
  bool SendBytes(const std::vector<std::uint8_t>& bytes) {
    return !bytes.empty() && socket_.SendAll(bytes.data(), bytes.size()) >= 0;
  }
  // What the service does within `ms`: the next framed reply, or the connection's close.
  struct Heard {
    std::string reply;
    bool closed = false;  // nothing but the close came
  };
  std::optional<Heard> ReplyOrCloseWithin(std::uint32_t ms) {
    socket_.SetReceiveTimeout(ms);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string text;
    for (;;) {
      if (std::optional<std::string> reply = TakeReply(replies_)) return Heard{*reply, false};
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::uint8_t buffer[4096];
      const long got = socket_.Receive(buffer, sizeof buffer);
      if (got < 0 && os::ThreadError() == os::kErrorConnectionTimedOut) return std::nullopt;
      if (got <= 0) return Heard{"", true};
      auto state = frames_->Add(buffer, static_cast<std::size_t>(got), &text);
      while (state == SecureFrameReader::State::kComplete) {
        replies_ += text;
        state = frames_->Next(&text);
      }
      if (state == SecureFrameReader::State::kCorrupt) return Heard{"<a reply frame that fails>", false};
    }
  }
  // The next framed reply (its frames' texts up to the empty line); "" when none came in 5 s.
  std::string FramedReply() {
    std::string text;
    for (;;) {
      if (std::optional<std::string> reply = TakeReply(replies_)) return *reply;
      std::uint8_t buffer[4096];
      const long got = socket_.Receive(buffer, sizeof buffer);
      if (got <= 0) return "";
      auto state = frames_->Add(buffer, static_cast<std::size_t>(got), &text);
      while (state == SecureFrameReader::State::kComplete) {
        replies_ += text;
        state = frames_->Next(&text);
      }
      if (state == SecureFrameReader::State::kCorrupt) return "";
    }
  }

 private:
  std::string PlainReply() { return ReadPlainReply(socket_, replies_); }
  std::string Ask(const std::string& line) { return SendPlain(line) ? PlainReply() : ""; }

  os::Socket socket_;
  bool connected_ = false;
  std::unique_ptr<CryptoProvider> random_;
  AesContext aes_;
  std::unique_ptr<SecureFrameReader> frames_;
  std::string replies_;
};

// Starts `listener` with the CHAP login of SecureClient.
void StartForSecureClients(ControlListener& listener) {
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;
  ASSERT_TRUE(listener.Accounts()->Change(
      [](ControlCredentials& credentials) {
        credentials.chapClientName = SecureClient::kName;
        credentials.chapClientSecret = SecureClient::kSecret;
        return true;
      },
      &error))
      << error;
}

// The log lines of the listener that `settings` set up, as its connection threads write them.
class LogLines {
 public:
  explicit LogLines(ControlSettings& settings) {
    settings.log = [this](const std::string& line) {
      const std::lock_guard<std::mutex> hold(lock_);
      lines_.push_back(line);
    };
  }
  void Clear() {
    const std::lock_guard<std::mutex> hold(lock_);
    lines_.clear();
  }
  // How many lines hold `text`.
  std::size_t Holding(const std::string& text) {
    const std::lock_guard<std::mutex> hold(lock_);
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// A line in plain text on the secure channel gets the answer of an unreadable line, in its
// place among the replies, and the channel reads on: the frame sent right after it with the
// line, one sent after a pause, and a plain line alone, which is answered after a moment of
// quiet. No reply takes more than 5 s.
TEST_F(ControlListenerTest, APlainLineOnTheSecureChannelIsAnsweredAndTheChannelReadsOn) {
  ControlListener listener(settings_);
  ASSERT_NO_FATAL_FAILURE(StartForSecureClients(listener));
  const std::string unreadable = "103 Syntax error\r\n\r\n";
  const std::string why =
      "the line is not read: it came in plain text on the secure channel, where every command is a secure "
      "frame\r\n\r\n";
  const struct {
    const char* what;
    const char* plain;
    bool frame_with_it;
  } cases[] = {
      {"a plain line and a frame in one send", "nop\r\n", true},
      {"a plain login line, then a frame", "login root pass word\r\n", false},
      {"a plain line alone", "serverinfo\n", false},
      {"a line of one character", "x\n", true},
  };
  for (const auto& c : cases) {
    SecureClient client(listener.ControlPort());
    ASSERT_TRUE(client.LogIn()) << c.what;
    ASSERT_TRUE(client.SendFrame("nop\r\n")) << c.what;
    ASSERT_EQ(client.FramedReply(), "200 OK\r\n\r\n") << c.what;
    if (c.frame_with_it) {
      ASSERT_TRUE(client.SendPlain(c.plain));
      ASSERT_TRUE(client.SendFrame("nop\r\n"));
      EXPECT_EQ(client.FramedReply(), unreadable) << c.what;
      EXPECT_EQ(client.FramedReply(), why) << c.what;
    } else {
      ASSERT_TRUE(client.SendPlain(c.plain));
      EXPECT_EQ(client.FramedReply(), unreadable) << c.what;
      EXPECT_EQ(client.FramedReply(), why) << c.what;
      ASSERT_TRUE(client.SendFrame("nop\r\n"));
    }
    EXPECT_EQ(client.FramedReply(), "200 OK\r\n\r\n") << c.what << ": the channel reads on";
    ASSERT_TRUE(client.SendFrame("nop\r\n"));
    EXPECT_EQ(client.FramedReply(), "200 OK\r\n\r\n") << c.what;
  }
}

// Frames altered on the way, each followed by a good frame: the good one is answered or the
// session ends within a second, every row, and nothing else is answered first (no bytes of a bad
// frame or of the good one are read as a line). The service's log says why a session ended.
// Before, after a frame whose digest block was altered the reader read on over the good frames,
// which got no answer at all or a syntax error for a line read out of the noise.
TEST_F(ControlListenerTest, ATamperedSecureFrameEndsTheSessionOrLeavesTheNextFrameAnswered) {
  LogLines logged(settings_);
  ControlListener listener(settings_);
  ASSERT_NO_FATAL_FAILURE(StartForSecureClients(listener));
  using Bytes = std::vector<std::uint8_t>;
  constexpr std::size_t kBlock = kSecureBlockSize;
  const auto cut = [](Bytes bytes, std::size_t from, std::size_t count) {
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
    return bytes;
  };
  const auto flip = [](Bytes bytes, std::size_t at) {
    bytes[at] ^= 0x10;
    return bytes;
  };
  const struct {
    const char* what;
    std::function<Bytes(const Bytes& frame, const Bytes& earlier)> alter;
    // What is answered before the good frame's answer or the close: the frame itself, when it
    // stays whole ahead of what was added, or the earlier frame sent again.
    const char* first;
    bool good_answered;  // else the session ends
  } rows[] = {
      {"digest: a bit of its block", [&](const Bytes& f, const Bytes&) { return flip(f, 3); }, nullptr, false},
      {"digest: the block of another frame",
       [&](const Bytes& f, const Bytes& e) {
         Bytes b = f;
         std::copy(e.begin(), e.begin() + kBlock, b.begin());
         return b;
       },
       nullptr, false},
      {"text: a bit of its first block", [&](const Bytes& f, const Bytes&) { return flip(f, kBlock + 2); }, nullptr, false},
      {"text: a bit of its last block", [&](const Bytes& f, const Bytes&) { return flip(f, f.size() - 1); }, nullptr, false},
      {"length: 7 bytes more",
       [&](const Bytes& f, const Bytes&) {
         Bytes b = f;
         b.insert(b.end(), 7, 0xAA);
         return b;
       },
       "altered_frame", false},
      {"length: a block more",
       [&](const Bytes& f, const Bytes&) {
         Bytes b = f;
         b.insert(b.end(), kBlock, 0xAA);
         return b;
       },
       "altered_frame", false},
      {"length: a block less", [&](const Bytes& f, const Bytes&) { return cut(f, 2 * kBlock, kBlock); }, nullptr, false},
      {"counter: two text blocks swapped",
       [&](const Bytes& f, const Bytes&) {
         Bytes b = f;
         std::swap_ranges(b.begin() + kBlock, b.begin() + 2 * kBlock, b.begin() + 2 * kBlock);
         return b;
       },
       nullptr, false},
      {"counter: an earlier frame again", [&](const Bytes&, const Bytes& e) { return e; }, "earlier_frame", true},
      {"truncated: without its last block", [&](const Bytes& f, const Bytes&) { return cut(f, f.size() - kBlock, kBlock); },
       nullptr, false},
      {"truncated: inside a block", [&](const Bytes& f, const Bytes&) { return cut(f, f.size() - 5, 5); }, nullptr, false},
      {"truncated: its digest block alone", [&](const Bytes& f, const Bytes&) { return Bytes(f.begin(), f.begin() + kBlock); },
       nullptr, false},
      {"truncated: inside its digest block", [&](const Bytes& f, const Bytes&) { return Bytes(f.begin(), f.begin() + 9); },
       nullptr, false},
  };
  for (const auto& row : rows) {
    logged.Clear();
    SecureClient client(listener.ControlPort());
    ASSERT_TRUE(client.LogIn()) << row.what;
    const Bytes earlier = client.Seal("earlier_frame -x:1\r\n");
    ASSERT_TRUE(client.SendBytes(earlier));
    ASSERT_EQ(client.FramedReply(), "200 OK\r\nUnknown_command=earlier_frame\r\n\r\n") << row.what;
    const Bytes frame = client.Seal("altered_frame -text:\"a command whose text spans four blocks\"\r\n");
    ASSERT_GE(frame.size(), 5 * kBlock);
    ASSERT_TRUE(client.SendBytes(row.alter(frame, earlier))) << row.what;
    ASSERT_TRUE(client.SendFrame("good_frame\r\n")) << row.what;
    const std::string good = "200 OK\r\nUnknown_command=good_frame\r\n\r\n";

    std::optional<SecureClient::Heard> heard = client.ReplyOrCloseWithin(1000);
    ASSERT_TRUE(heard) << row.what << ": neither an answer nor the close within 1 s";
    if (row.first != nullptr) {
      EXPECT_EQ(heard->reply, "200 OK\r\nUnknown_command=" + std::string(row.first) + "\r\n\r\n") << row.what;
      heard = client.ReplyOrCloseWithin(1000);
      ASSERT_TRUE(heard) << row.what << ": neither an answer nor the close within 1 s";
    }
    if (row.good_answered) {
      EXPECT_EQ(heard->reply, good) << row.what;
      continue;
    }
    EXPECT_TRUE(heard->closed) << row.what << ": answered " << heard->reply;
    // The session logs its reason before it closes.
    EXPECT_EQ(logged.Holding("a secure frame failed its check ("), 1u) << row.what;
  }
}

// A frame begun and never finished, nothing after it: the session ends after the quiet the
// settings give, with the reason in the log, and its client does not wait for good.
TEST_F(ControlListenerTest, AFrameThatStopsShortEndsTheSessionAfterTheQuiet) {
  LogLines logged(settings_);
  settings_.secureFrameQuiet = std::chrono::milliseconds(50);
  ControlListener listener(settings_);
  ASSERT_NO_FATAL_FAILURE(StartForSecureClients(listener));
  for (const std::size_t kept : {std::size_t{9}, std::size_t{16}, std::size_t{40}}) {
    SecureClient client(listener.ControlPort());
    ASSERT_TRUE(client.LogIn());
    std::vector<std::uint8_t> frame = client.Seal("nop -text:\"long enough for several blocks\"\r\n");
    frame.resize(kept);
    ASSERT_TRUE(client.SendBytes(frame));
    const std::optional<SecureClient::Heard> heard = client.ReplyOrCloseWithin(5000);
    ASSERT_TRUE(heard) << kept;
    EXPECT_TRUE(heard->closed) << kept << ": " << heard->reply;
  }
  EXPECT_EQ(logged.Holding("a secure frame stopped short: "), 3u);
}

// Wrong answers from one address for one login name slow that pair's later answers, right or
// wrong, each checked only at its turn, for a password as for a CHAP response; another address,
// or another name, is answered at once, and a right answer ends the count. Without it a client
// tried hundreds of passwords a second. On a ManualClock: every wait is seen, none slept out.
TEST_F(ControlListenerTest, LoginAnswersAfterAWrongOneWaitTheirTurnAndOthersAreAnsweredAtOnce) {
  os::ManualClock clock;
  os::ScopedClockOverride on(clock);
  ControlListener listener(settings_);
  ASSERT_NO_FATAL_FAILURE(StartForSecureClients(listener));
  const std::string wrongResponse = std::string("auth check -CHAP_N:\"") + SecureClient::kName + "\" -CHAP_R:\"" +
                                    Base64Encode0b(Md5::Value{}.data(), Md5::Value{}.size()) + "\"\r\n";
  struct Attempt {
    const char* what;
    const char* from;
    std::string line;  // after "auth start" when it is a CHAP response
    std::string reply;
    bool waits;  // for its turn
  };
  const Attempt attempts[] = {
      {"a first wrong password", "127.0.0.1", "login root wrong\r\n", kLoginRefused, false},
      {"the right one after it", "127.0.0.1", "login root pass word\r\n", "200 OK\r\n\r\n", true},
      {"a wrong one after the right one", "127.0.0.1", "login root wrong\r\n", kLoginRefused, false},
      {"a second wrong one", "127.0.0.1", "login root wrong\r\n", kLoginRefused, true},
      {"the right one from another address", "127.0.0.2", "login root pass word\r\n", "200 OK\r\n\r\n", false},
      {"another name from the guesser's address", "127.0.0.1", "login admin wrong\r\n", kLoginRefused, false},
      {"a first wrong CHAP response", "127.0.0.3", wrongResponse, kLoginRefused, false},
      {"a second wrong CHAP response", "127.0.0.3", wrongResponse, kLoginRefused, true},
  };
  for (const Attempt& a : attempts) {
    os::testing::LoopbackClient client(listener.ControlPort(), a.from);
    ASSERT_EQ(client.ReceiveThrough("\r\n\r\n"), settings_.greeting + "\r\n\r\n") << a.what;
    if (a.line.starts_with("auth check")) {
      ASSERT_TRUE(client.Send("auth start\r\n"));
      ASSERT_NE(client.ReceiveThrough("\r\n\r\n").find("CHAP_C="), std::string::npos) << a.what;
    }
    ASSERT_TRUE(client.Send(a.line));
    os::Event answered(os::EventReset::kManual, false);
    std::string reply;
    std::thread reader([&] {
      reply = client.ReceiveThrough("\r\n\r\n");
      answered.Set();
    });
    bool waited = false;
    while (clock.AwaitSleepersUnless(1, answered)) {
      waited = true;
      clock.Advance(1);
    }
    reader.join();
    EXPECT_EQ(reply, a.reply) << a.what;
    EXPECT_EQ(waited, a.waits) << a.what;
  }
}

}  // namespace
}  // namespace storage_service::control
