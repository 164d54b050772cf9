// The event rules that the service carries out beyond its files: an e-mail rule's mail reaches
// a mail server of the test through the rule's server, login, sender and recipients, once per
// event, with the password in no file of the node and only over TLS on the wire (the server
// proving itself by a certificate of the test's authority); a server that cannot give TLS gets
// no password unless the service allows plain mails; a faulty or silent server costs one logged
// failure and nothing else; a flood of events while the server hangs drops mails with one
// counted line, and a stop ends a wait for a silent server at once; a system-log rule's record
// reaches a datagram socket of the test. The real
// daemon on loopback, its rules added by the console's control-protocol client.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/base64.h"
#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "tests/support/smtp_receiver/smtp_receiver.h"
#include "platform/storage_service/e2e/tests/test_authority.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "tests/support/file_lines.h"

namespace storage_service::e2e {
namespace {

namespace fs = std::filesystem;
using test_support::SmtpReceiver;

constexpr char kPassword[] = "pw-Secret-9814";
constexpr int kWaitMs = 20'000;  // the longest any effect is waited for
// Every event's severity and the system codes, where the target events are.
constexpr char kAllSeverities[] = "14";
constexpr char kSystemCodes[] = "2";

// A header's value in a message, or "" when it has none.
std::string Header(const std::string& message, const std::string& name) {
  const std::string head = "\r\n" + message.substr(0, message.find("\r\n\r\n") + 2);
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 4;
  return head.substr(from, head.find("\r\n", from) - from);
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The forms in which a login of `name` with kPassword may cross the wire: the password in
// clear, as AUTH LOGIN sends it and as AUTH PLAIN sends it.
std::vector<std::string> PasswordForms(const std::string& name) {
  const std::string plain = std::string(1, '\0') + name + '\0' + kPassword;
  return {kPassword, os::Base64Encode(kPassword, std::strlen(kPassword)), os::Base64Encode(plain.data(), plain.size())};
}

// The first of `forms` found in `text`, or "" when none is.
std::string FirstFound(const std::string& text, const std::vector<std::string>& forms) {
  for (const std::string& form : forms) {
    if (text.find(form) != std::string::npos) return form;
  }
  return {};
}

class EventRuleDeliveryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(receiver_.Start(&error)) << error;
    ASSERT_TRUE(authority_.ok() && stranger_.ok());
    std::ofstream(CaPath()) << authority_.CertificatePem();
    // The server proves itself by its address and by the loopback name.
    receiver_.UseTls(authority_.ServerIdentity({"localhost"}, {"127.0.0.1"}));
  }

  // Starts the node with `mail_timeout_ms` and the rest of the delivery's settings, trusting
  // the test's authority, and logs in.
  void StartNode(unsigned mail_timeout_ms, std::vector<std::string> more = {}) {
    more.insert(more.end(), {"--mail-timeout", std::to_string(mail_timeout_ms), "--mail-ca-file", CaPath()});
    std::string error;
    ASSERT_NE(daemon_.StartReady(LoopbackArguments(folder_.path(), more), &error), 0) << error;
    host_ = HostID("127.0.0.1", std::to_string(ControlPortOf(daemon_)));
    LumivaneFacade::Initialise(Profile::kConsole);
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root",
                                    storage_service::testing::ReadControlPassword(folder_.path())),
              0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    started_ = true;
  }

  void TearDown() override {
    if (!started_) return;
    LumivaneFacade::Shutdown();
    EXPECT_EQ(daemon_.Terminate(), 0) << daemon_.output();
  }

  std::string CaPath() const { return folder_.path() + "/mail-authority.pem"; }
  // Where the loopback arguments put the node's system log.
  std::string SocketPath() const { return folder_.path() + "/system-log.sock"; }
  std::string LogPath() const { return folder_.path() + "/logs/service.log"; }

  // Adds a rule as the console's action plug-ins send it: their settings as a parameter element.
  CLVResponse AddRule(const std::string& type, const std::vector<std::pair<std::string, std::string>>& settings,
                      const std::string& codes = kSystemCodes) {
    LVCommandBuilder params("");
    for (const auto& [name, value] : settings) params.AddParam(name, value);
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::AddEventAction(host_, &response, type, kAllSeverities, codes, params.GetXml()), 0);
    return response;
  }

  // An e-mail rule to the test's server, named `host`; its cookie.
  std::string AddMailRule(std::vector<std::pair<std::string, std::string>> more = {},
                          const std::string& host = "127.0.0.1") {
    std::vector<std::pair<std::string, std::string>> settings = {
        {"smtpHost", host},
        {"smtpPort", std::to_string(receiver_.port())},
        {"recepient", "ops@storage.test; audit@storage.test"},
        {"mailFrom", "san@storage.test"},
        {"subj", "Storage event on the test node"}};
    settings.insert(settings.end(), more.begin(), more.end());
    CLVResponse added = AddRule("smtp", settings);
    EXPECT_TRUE(added.IsOK()) << added.GetDescription();
    return added.GetParam("cookie");
  }

  void RemoveRule(const std::string& cookie) {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::RemoveEventAction(host_, &response, cookie), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }

  // An event: a new target without devices (code 270, information).
  void MakeEvent(const std::string& target) {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:" + target, target, false, "", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }

  // The next log line holding `text` from `*from` on, which then moves past it.
  std::string WaitForLog(const std::string& text, std::size_t* from) {
    const auto found = test_support::WaitForTextInFile(LogPath(), text, *from, kWaitMs);
    if (!found) {
      ADD_FAILURE() << "no log line with '" << text << "':\n" << test_support::FileTextFrom(LogPath(), *from);
      return {};
    }
    *from = found->end;
    return found->line;
  }

  TemporaryFolder folder_;
  TestAuthority authority_{"Lumivane test mail authority"};
  TestAuthority stranger_{"An authority the node does not know"};
  SmtpReceiver receiver_;
  DaemonProcess daemon_;
  HostID host_;
  bool started_ = false;
};

TEST_F(EventRuleDeliveryTest, AnEventReachesTheMailServerOnceWithTheRulesSettingsAndThePasswordStaysHidden) {
  ASSERT_NO_FATAL_FAILURE(StartNode(kWaitMs));
  AddMailRule({{"smtpLogin", "mailer"}, {"smtpPassword", kPassword}});
  // A rule that takes the image device's codes only sends nothing for the target's event.
  const CLVResponse other = AddRule("smtp", {{"smtpHost", "127.0.0.1"}, {"smtpPort", std::to_string(receiver_.port())},
                                             {"recepient", "image@storage.test"}}, "4");
  ASSERT_TRUE(other.IsOK()) << other.GetDescription();

  MakeEvent("first");
  ASSERT_TRUE(receiver_.WaitForMails(1, kWaitMs)) << FileText(LogPath());
  // A second event's mail comes after the first one's: had the first been sent twice, it would
  // be here before it.
  MakeEvent("second");
  ASSERT_TRUE(receiver_.WaitForMails(2, kWaitMs));
  const std::vector<SmtpReceiver::Mail> mails = receiver_.Mails();
  ASSERT_EQ(mails.size(), 2u);
  for (std::size_t i = 0; i < mails.size(); ++i) {
    const SmtpReceiver::Mail& mail = mails[i];
    SCOPED_TRACE(mail.message);
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(mail.login, std::string("PLAIN mailer ") + kPassword);
    EXPECT_EQ(mail.from, "san@storage.test");
    EXPECT_EQ(mail.recipients, (std::vector<std::string>{"ops@storage.test", "audit@storage.test"}));
    EXPECT_FALSE(mail.helo.empty());
    EXPECT_EQ(Header(mail.message, "Subject"), "Storage event on the test node");
    EXPECT_EQ(Header(mail.message, "From"), "san@storage.test");
    EXPECT_NE(mail.message.find("code=270;sev=1;"), std::string::npos);
    EXPECT_NE(mail.message.find(i == 0 ? "lumivane:first" : "lumivane:second"), std::string::npos);
    EXPECT_EQ(mail.message.find(i == 0 ? "lumivane:second" : "lumivane:first"), std::string::npos);
  }

  // The rules' list shows the password as stars; no file of the node holds it, in clear or in
  // the encoded forms the login sent.
  CLVResponse listed;
  ASSERT_EQ(LumivaneFacade::GetEventActionsList(host_, &listed, 0), 0);
  ASSERT_TRUE(listed.IsOK());
  EXPECT_NE(listed.GetXmlText().find(std::string(std::strlen(kPassword), '*')), std::string::npos) << listed.GetXmlText();
  EXPECT_EQ(listed.GetXmlText().find(kPassword), std::string::npos);
  ASSERT_EQ(daemon_.Terminate(), 0);
  started_ = false;
  LumivaneFacade::Shutdown();
  const std::vector<std::string> forms = PasswordForms("mailer");
  // The login went inside TLS: no form of it crossed the wire.
  for (const std::string& wire : receiver_.Wires()) EXPECT_EQ(FirstFound(wire, forms), "");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string text = FileText(entry.path());
    for (const std::string& form : forms) EXPECT_EQ(text.find(form), std::string::npos) << entry.path() << " holds " << form;
  }
  EXPECT_GT(files, 3);
  EXPECT_NE(FileText(LogPath()).find("went through '127.0.0.1:" + std::to_string(receiver_.port()) +
                                     "' to 2 recipients, over TLS"),
            std::string::npos);
  EXPECT_EQ(daemon_.output().find(kPassword), std::string::npos);

  // After a restart the sealed password opens again for the login.
  ASSERT_NO_FATAL_FAILURE(StartNode(kWaitMs));
  MakeEvent("third");
  ASSERT_TRUE(receiver_.WaitForMails(3, kWaitMs));
  EXPECT_EQ(receiver_.Mails().back().login, std::string("PLAIN mailer ") + kPassword);
}

TEST_F(EventRuleDeliveryTest, TheLoginTakesAMechanismTheServerOffers) {
  ASSERT_NO_FATAL_FAILURE(StartNode(kWaitMs));
  struct Case {
    const char* what;
    std::vector<std::string> offered;
    const char* login;        // of the rule; "" for none
    const char* received;     // the login the server saw; nullptr when no mail may come
    const char* logged;       // the failure logged when none came
  } cases[] = {
      {"both offered", {"LOGIN", "PLAIN"}, "mailer", "PLAIN mailer pw-Secret-9814", nullptr},
      {"LOGIN alone", {"LOGIN"}, "mailer", "LOGIN mailer pw-Secret-9814", nullptr},
      {"no login in the rule", {"PLAIN"}, "", "", nullptr},
      {"neither offered", {"CRAM-MD5"}, "mailer", nullptr, "offers no login by PLAIN or LOGIN"},
      {"no AUTH at all", {}, "mailer", nullptr, "offers no login, and the rule names one"},
  };
  std::size_t log_from = 0;
  std::size_t mails = 0;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    receiver_.Play(SmtpReceiver::Behaviour::kAccept, c.offered);
    std::vector<std::pair<std::string, std::string>> login;
    if (*c.login != '\0') login = {{"smtpLogin", c.login}, {"smtpPassword", kPassword}};
    const std::string cookie = AddMailRule(login);
    MakeEvent("login" + std::to_string(++n));
    if (c.received != nullptr) {
      ASSERT_TRUE(receiver_.WaitForMails(++mails, kWaitMs));
      EXPECT_EQ(receiver_.Mails().back().login, c.received);
    } else {
      const std::string line = WaitForLog("was not sent", &log_from);
      EXPECT_NE(line.find(c.logged), std::string::npos) << line;
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
    RemoveRule(cookie);
  }
  EXPECT_EQ(receiver_.Mails().size(), mails);
}

// How the test's server proves itself after STARTTLS.
enum class Proof { kTrusted, kOtherHost, kOtherAuthority, kNoTls };

struct TlsCase {
  const char* what;
  SmtpReceiver::Behaviour behaviour;
  Proof proof;
  const char* host;    // the rule's server name
  bool login;          // the rule names one
  const char* logged;  // a part of the line the mail leaves in the log
  bool sent;
  bool tls;            // when sent: it came over TLS
  std::size_t conversations = 1;
};

class EventMailTlsTest : public EventRuleDeliveryTest {
 protected:
  std::shared_ptr<ssl_ctx_st> IdentityFor(Proof proof) {
    switch (proof) {
      case Proof::kTrusted:
        return authority_.ServerIdentity({"localhost"}, {"127.0.0.1"});
      case Proof::kOtherHost:
        return authority_.ServerIdentity({"mail.elsewhere.test"}, {"127.0.0.2"});
      case Proof::kOtherAuthority:
        return stranger_.ServerIdentity({"localhost"}, {"127.0.0.1"});
      case Proof::kNoTls:
        break;
    }
    return nullptr;
  }

  // Each case's mail and what it leaves in the log and on the wire: a password crosses the
  // wire in a form the server could read only when the case sends it without TLS.
  void Run(const std::vector<TlsCase>& cases) {
    std::size_t log_from = 0;
    std::size_t mails = 0;
    int n = 0;
    for (const TlsCase& c : cases) {
      SCOPED_TRACE(c.what);
      receiver_.Play(c.behaviour);
      std::shared_ptr<ssl_ctx_st> identity = IdentityFor(c.proof);
      ASSERT_TRUE(identity || c.proof == Proof::kNoTls);
      receiver_.UseTls(std::move(identity));
      std::vector<std::pair<std::string, std::string>> login;
      if (c.login) login = {{"smtpLogin", "mailer"}, {"smtpPassword", kPassword}};
      const std::string cookie = AddMailRule(login, c.host);
      const std::size_t conversations = receiver_.Wires().size();
      MakeEvent("tls" + std::to_string(++n));
      const std::string line = WaitForLog("e-mail of event rule " + cookie + " ", &log_from);
      EXPECT_NE(line.find(c.logged), std::string::npos) << line;
      EXPECT_NE(line.find(c.sent ? "went through" : "was not sent"), std::string::npos) << line;
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
      if (c.sent) {
        ASSERT_TRUE(receiver_.WaitForMails(++mails, kWaitMs));
        const SmtpReceiver::Mail mail = receiver_.Mails().back();
        EXPECT_EQ(mail.tls, c.tls);
        EXPECT_EQ(mail.login, c.login ? std::string("PLAIN mailer ") + kPassword : "");
        EXPECT_NE(mail.message.find("lumivane:tls" + std::to_string(n)), std::string::npos);
      }
      const std::vector<std::string> wires = receiver_.Wires();
      EXPECT_EQ(wires.size() - conversations, c.conversations);
      std::string wire;
      for (std::size_t i = conversations; i < wires.size(); ++i) wire += wires[i];
      const bool in_clear = c.sent && !c.tls && c.login;
      EXPECT_EQ(FirstFound(wire, PasswordForms("mailer")).empty(), !in_clear) << wire;
      EXPECT_EQ(wire.find("AUTH PLAIN") != std::string::npos, in_clear) << wire;
      RemoveRule(cookie);
    }
    EXPECT_EQ(receiver_.Mails().size(), mails);
  }
};

TEST_F(EventMailTlsTest, ALoginGoesOnlyToAServerThatProvedItselfOverTls) {
  // The stalled handshake is waited for this long: the time-out is what the case measures.
  ASSERT_NO_FATAL_FAILURE(StartNode(1000));
  using B = SmtpReceiver::Behaviour;
  constexpr char kNoLoginInClear[] = "was not sent: the mail server offers no STARTTLS, and the rule's login is never sent without it";
  Run({
      {"proved by its address", B::kAccept, Proof::kTrusted, "127.0.0.1", true, "to 2 recipients, over TLS", true, true},
      {"proved by its name", B::kAccept, Proof::kTrusted, "localhost", true, "to 2 recipients, over TLS", true, true},
      {"STARTTLS stripped from the EHLO reply", B::kAccept, Proof::kNoTls, "127.0.0.1", true, kNoLoginInClear, false, false},
      {"a certificate of another host", B::kAccept, Proof::kOtherHost, "127.0.0.1", true,
       "the server's certificate does not prove it is '127.0.0.1'", false, false},
      {"a certificate of another host name", B::kAccept, Proof::kOtherHost, "localhost", true,
       "the server's certificate does not prove it is 'localhost'", false, false},
      {"an authority the node does not trust", B::kAccept, Proof::kOtherAuthority, "127.0.0.1", true,
       "does not prove it is '127.0.0.1': unable to get local issuer certificate", false, false},
      {"STARTTLS answered with 454", B::kRefuseStartTls, Proof::kTrusted, "127.0.0.1", true,
       "answered STARTTLS with 454 4.7.0 TLS not available now, and the rule's login is never sent without it", false,
       false},
      {"garbage in the handshake", B::kGarbageInHandshake, Proof::kTrusted, "127.0.0.1", true,
       "TLS with the mail server failed: the TLS handshake failed", false, false},
      {"closed in the handshake", B::kCloseInHandshake, Proof::kTrusted, "127.0.0.1", true,
       "TLS with the mail server failed: the server closed the connection in the TLS handshake", false, false},
      {"stalled in the handshake", B::kStallInHandshake, Proof::kTrusted, "127.0.0.1", true,
       "TLS with the mail server failed: the TLS handshake did not end within 1000 ms", false, false},
      {"a reply after the go-ahead", B::kReplyAfterGoAhead, Proof::kTrusted, "127.0.0.1", true,
       "the mail server sent more after its STARTTLS reply", false, false},
      {"no login, no STARTTLS", B::kAccept, Proof::kNoTls, "127.0.0.1", false,
       "to 2 recipients, without TLS: the mail server offers no STARTTLS", true, false},
      {"no login, an authority the node does not trust", B::kAccept, Proof::kOtherAuthority, "127.0.0.1", false,
       "unable to get local issuer certificate, and plain e-mails are not allowed", false, false},
      {"proved again after all of them", B::kAccept, Proof::kTrusted, "127.0.0.1", true, "over TLS", true, true},
  });
}

TEST_F(EventMailTlsTest, PlainMailsAllowedByTheSettingGoWithoutTlsOnlyWhereTlsCannotBeHad) {
  ASSERT_NO_FATAL_FAILURE(StartNode(kWaitMs, {"--mail-allow-plain"}));
  using B = SmtpReceiver::Behaviour;
  Run({
      {"STARTTLS stripped", B::kAccept, Proof::kNoTls, "127.0.0.1", true,
       "to 2 recipients, without TLS: the mail server offers no STARTTLS", true, false},
      // The failed handshake leaves no conversation to go on with: a second one, plain.
      {"an authority the node does not trust", B::kAccept, Proof::kOtherAuthority, "127.0.0.1", true,
       "without TLS: TLS with the mail server failed: the server's certificate does not prove it is '127.0.0.1'", true,
       false, 2},
      // A refusal leaves the plain conversation as it was.
      {"STARTTLS answered with 454", B::kRefuseStartTls, Proof::kTrusted, "127.0.0.1", true,
       "without TLS: the mail server answered STARTTLS with 454", true, false},
      {"a server that proves itself", B::kAccept, Proof::kTrusted, "127.0.0.1", true, "over TLS", true, true},
  });
}

TEST_F(EventMailTlsTest, AStopEndsATlsConversationAtOnce) {
  const struct {
    SmtpReceiver::Behaviour behaviour;
    const char* what;
  } cases[] = {
      {SmtpReceiver::Behaviour::kStallInHandshake, "in the handshake"},
      {SmtpReceiver::Behaviour::kSilentAfterHandshake, "waiting for a reply over TLS"},
  };
  std::size_t handshakes = 0;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Before the start: a restarted node's own start event sends a mail of the rule too.
    receiver_.Play(c.behaviour);
    ASSERT_NO_FATAL_FAILURE(StartNode(kWaitMs));
    if (n == 0) AddMailRule({{"smtpLogin", "mailer"}, {"smtpPassword", kPassword}});  // kept by the restart
    MakeEvent("stalled" + std::to_string(++n));
    if (c.behaviour == SmtpReceiver::Behaviour::kStallInHandshake) {
      // The service's hello came: it waits in the handshake.
      ASSERT_TRUE(receiver_.WaitForWire("STARTTLS\r\n\x16\x03", kWaitMs));
    } else {
      ASSERT_TRUE(receiver_.WaitForHandshakes(++handshakes, kWaitMs));
    }
    const std::size_t log_from = FileText(LogPath()).size();
    LumivaneFacade::Shutdown();
    started_ = false;
    ASSERT_EQ(daemon_.Terminate(), 0);
    // Not after its time-out: the wait ended with the stop.
    EXPECT_NE(FileText(LogPath()).find("was not sent: the service stopped", log_from), std::string::npos)
        << FileText(LogPath());
  }
}

TEST_F(EventRuleDeliveryTest, TrustedCertificatesThatCannotBeReadStopTheStart) {
  const std::string empty = folder_.path() + "/no-certificates.pem";
  std::ofstream(empty) << "no certificate here\n";
  for (const std::string& file : {folder_.path() + "/missing.pem", empty}) {
    SCOPED_TRACE(file);
    DaemonProcess daemon;
    std::string error;
    EXPECT_EQ(daemon.StartReady(LoopbackArguments(folder_.path(), {"--mail-ca-file", file}), &error), 0);
    EXPECT_NE(error.find("cannot read trusted certificates from '" + file + "'"), std::string::npos) << error;
  }
}

TEST_F(EventRuleDeliveryTest, AFaultyMailServerCostsOneLoggedFailureAndTheServiceGoesOn) {
  // The silent server is waited for this long: the time-out is what the case measures.
  ASSERT_NO_FATAL_FAILURE(StartNode(1000));
  AddMailRule({{"smtpLogin", "mailer"}, {"smtpPassword", kPassword}});
  const struct {
    SmtpReceiver::Behaviour behaviour;
    std::vector<std::string> reasons;  // one of them is logged
  } cases[] = {
      {SmtpReceiver::Behaviour::kRefuseGreeting, {"answered the greeting with 554 5.3.2 no service for you"}},
      {SmtpReceiver::Behaviour::kSilent, {"did not answer after the greeting within 1000 ms"}},
      {SmtpReceiver::Behaviour::kCloseInData,
       {"closed the connection after the message", "connection to the mail server failed after the message",
        "sending the message failed"}},
  };
  std::size_t log_from = 0;
  std::size_t mails = 0;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.behaviour));
    receiver_.Play(c.behaviour);
    MakeEvent("fault" + std::to_string(++n));
    const std::string line = WaitForLog("was not sent", &log_from);
    bool named = false;
    for (const std::string& reason : c.reasons) named = named || line.find(reason) != std::string::npos;
    EXPECT_TRUE(named) << line;
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    // The service goes on: the next event's mail arrives whole.
    receiver_.Play(SmtpReceiver::Behaviour::kAccept);
    MakeEvent("after" + std::to_string(n));
    ASSERT_TRUE(receiver_.WaitForMails(++mails, kWaitMs));
    EXPECT_NE(receiver_.Mails().back().message.find("lumivane:after" + std::to_string(n)), std::string::npos);
  }
  EXPECT_EQ(FileText(LogPath()).find(kPassword), std::string::npos);
}

TEST_F(EventRuleDeliveryTest, AFloodOfEventsWhileTheServerHangsDropsMailsWithOneCountedLine) {
  ASSERT_NO_FATAL_FAILURE(StartNode(kWaitMs, {"--mail-queue", "2"}));
  // A rule without a sender, its server by name: the mails come from the service.
  const CLVResponse added =
      AddRule("smtp", {{"smtpHost", "localhost"}, {"smtpPort", std::to_string(receiver_.port())},
                       {"recepient", "ops@storage.test"}});
  ASSERT_TRUE(added.IsOK()) << added.GetDescription();
  receiver_.Play(SmtpReceiver::Behaviour::kSilent);
  MakeEvent("hang");
  ASSERT_TRUE(receiver_.WaitForConversations(1, kWaitMs));
  // The delivery is held by the silent server: two mails wait, nine are dropped, and every
  // command is answered at once meanwhile.
  for (int i = 0; i < 11; ++i) MakeEvent("flood" + std::to_string(i));
  receiver_.Play(SmtpReceiver::Behaviour::kAccept);
  receiver_.CloseSilent();
  ASSERT_TRUE(receiver_.WaitForMails(2, kWaitMs));
  std::size_t from = 0;
  EXPECT_NE(WaitForLog("event e-mails were dropped", &from).find("9 event e-mails were dropped"), std::string::npos);
  const std::vector<SmtpReceiver::Mail> mails = receiver_.Mails();
  EXPECT_NE(mails[0].message.find("lumivane:flood0"), std::string::npos);
  EXPECT_NE(mails[1].message.find("lumivane:flood1"), std::string::npos);
  EXPECT_EQ(mails[0].from.rfind("lumivane-storage-service@", 0), 0u) << mails[0].from;
  EXPECT_EQ(Header(mails[0].message, "From"), mails[0].from);
  MakeEvent("later");
  ASSERT_TRUE(receiver_.WaitForMails(3, kWaitMs));
  EXPECT_EQ(Occurrences(FileText(LogPath()), "were dropped"), 1u) << FileText(LogPath());
  // A stop while the server hangs ends the mail under way at once, not after its time-out.
  receiver_.Play(SmtpReceiver::Behaviour::kSilent);
  MakeEvent("stopping");
  ASSERT_TRUE(receiver_.WaitForConversations(5, kWaitMs));
  LumivaneFacade::Shutdown();
  started_ = false;
  ASSERT_EQ(daemon_.Terminate(), 0);
  EXPECT_NE(FileText(LogPath()).find("was not sent: the service stopped"), std::string::npos) << FileText(LogPath());
}

// A datagram socket of the test in the system log's place.
class LogSocket {
 public:
  explicit LogSocket(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~LogSocket() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  bool bound() const { return bound_; }
  // The next record, or "" when none comes within the wait.
  std::string Next() {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, kWaitMs) != 1) return {};
    char buffer[16384];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST_F(EventRuleDeliveryTest, ASystemLogRuleSendsItsRecordToTheSystemLogSocket) {
  auto socket = std::make_unique<LogSocket>(SocketPath());
  ASSERT_TRUE(socket->bound()) << std::strerror(errno);
  ASSERT_NO_FATAL_FAILURE(StartNode(kWaitMs));
  // The console's system-log kind sends no settings.
  const CLVResponse added = AddRule("eventlog", {});
  ASSERT_TRUE(added.IsOK()) << added.GetDescription();
  MakeEvent("logged");
  const std::string record = socket->Next();
  // Facility daemon (3), severity informational (6).
  EXPECT_EQ(record.rfind("<30>", 0), 0u) << record;
  EXPECT_NE(record.find(" lumivane-storage-service[" + std::to_string(daemon_.pid()) + "]: UID="), std::string::npos)
      << record;
  EXPECT_NE(record.find(";code=270;sev=1;"), std::string::npos) << record;
  EXPECT_NE(record.find("lumivane:logged"), std::string::npos) << record;
  EXPECT_EQ(record.find('\n'), std::string::npos) << record;

  // Without its reader the records are lost with one line, and counted once it is back.
  socket.reset();
  std::size_t from = 0;
  MakeEvent("lost1");
  MakeEvent("lost2");
  EXPECT_NE(WaitForLog("takes no records", &from), "");
  socket = std::make_unique<LogSocket>(SocketPath());
  ASSERT_TRUE(socket->bound());
  MakeEvent("back");
  EXPECT_NE(socket->Next().find("lumivane:back"), std::string::npos);
  EXPECT_NE(WaitForLog("takes records again; 2 were lost", &from), "");
  EXPECT_EQ(Occurrences(FileText(LogPath()), "takes no records"), 1u) << FileText(LogPath());
}

}  // namespace
}  // namespace storage_service::e2e
