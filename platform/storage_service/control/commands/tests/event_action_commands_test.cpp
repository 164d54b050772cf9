// Event actions added through the control commands: what a client may name as a setting, and
// where and how a text-file action writes when events come.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/tests/file_size_limit.h"
#include "platform/storage_service/control/commands/event_actions.h"
#include "platform/storage_service/control/commands/event_log.h"
#include "platform/storage_service/control/commands/tests/commands_fixture.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service::control {
namespace {

constexpr char kAddRule[] = "eventaction -cmd:add -type:\"textfile\" -severity:\"254\" -plugins:\"4095\" ";

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EventActionCommandsTest : public CommandsFixture {
 protected:
  std::filesystem::path Volume() const { return root_ / "volumes" / "C"; }
};

// The rules' list gives each setting as a field the clients read as an element named like it,
// and a field named "cookie" in any case starts the next rule there: a setting that could not be
// read back so would hide the rules or split one in two.
TEST_F(EventActionCommandsTest, SettingsTheRulesListCouldNotGiveBackAreRefused) {
  for (const char* name : {"Cookie", "TYPE", "maskcode", "MaskSeverity", "1st", "a=b", "a<b>", "a&b", "é", "-x"}) {
    SCOPED_TRACE(name);
    const ControlReply reply = Run(kAddRule + std::string("-") + name + ":\"v\"");
    EXPECT_EQ(reply.code, kStatusParameterError);
    EXPECT_NE(reply.description.find("is no action setting"), std::string::npos) << reply.description;
  }
  EXPECT_TRUE(store_->Rows("eventactions").empty());
  const ControlReply added =
      Run(kAddRule + std::string("-filename:\"C:\\a.log\" -smtp.Host_2-b:\"a;b=c <i>'x'</i>\""));
  ASSERT_EQ(added.code, kStatusOk) << added.description;
  const ControlReply listed = Run("list -what:\"eventactions\"");
  ASSERT_FALSE(listed.fields.empty());
  EXPECT_EQ(listed.fields.back(), (std::pair<std::string, std::string>{"smtp.Host_2-b", "a;b=c <i>'x'</i>"}));
}

// A rule whose file no event line could ever reach is refused when it is added, not listed to
// write nothing.
TEST_F(EventActionCommandsTest, ARuleFileNoLineCouldReachIsRefused) {
  const std::filesystem::path outside = root_ / "outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directories(Volume() / "EventLogs" / "folder.log");
  std::filesystem::create_directory_symlink(outside, Volume() / "EventLogs" / "out");
  const struct {
    const char* type;
    std::string file;
    std::string reason;
  } cases[] = {
      {"textfile", "C:\\..\\outside\\victim.log", "C:\\..\\outside\\victim.log"},
      {"textfile", (outside / "victim.log").string(), (outside / "victim.log").string()},
      {"textfile", "C:\\EventLogs\\out\\victim.log", "leads out of its volume"},
      {"textfile", "C:\\EventLogs\\folder.log", "is a folder"},
      {"textfile", "\\\\.\\C:\\x.log", "\\\\.\\C:\\x.log"},
      {"textfile", "\\\\server\\share\\x.log", "\\\\server\\share\\x.log"},
      {"textfile", "Z:\\x.log", "Z:\\x.log"},
      {"textfile", "", "empty"},
      {"journal", "C:\\..\\journal.log", "C:\\..\\journal.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string setting = std::string(c.type) == "journal" ? "journalfile" : "filename";
    const ControlReply reply = Run("eventaction -cmd:add -type:\"" + std::string(c.type) +
                                   "\" -severity:\"254\" -plugins:\"4095\" -" + setting + ":\"" + c.file + "\"");
    EXPECT_EQ(reply.code, kStatusParameterError);
    EXPECT_NE(reply.description.find("the event action's file is refused: "), std::string::npos) << reply.description;
    EXPECT_NE(reply.description.find(c.reason), std::string::npos) << reply.description;
  }
  EXPECT_TRUE(store_->Rows("eventactions").empty());
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

// A link placed in a rule's way after the rule was added, in the file's own place or as its
// folder, takes no line out of the volume, and the other rules' lines keep coming.
TEST_F(EventActionCommandsTest, ARuleFileNeverTakesAnEventOutOfItsVolume) {
  const std::filesystem::path outside = root_ / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "victim.log") << "kept\n";
  std::filesystem::create_directories(Volume() / "EventLogs");
  for (const char* file : {"link.log", "later\\victim.log", "good.log"}) {
    ASSERT_EQ(Run(kAddRule + std::string("-filename:\"C:\\EventLogs\\") + file + "\"").code, kStatusOk) << file;
  }
  std::filesystem::create_symlink(outside / "victim.log", Volume() / "EventLogs" / "link.log");
  std::filesystem::create_directory_symlink(outside, Volume() / "EventLogs" / "later");
  RecordEvent(*services_, EventCode::kDeviceAdded, EventSeverity::kInformation, "disk1;target1");
  EXPECT_EQ(Contents(outside / "victim.log"), "kept\n");
  EXPECT_TRUE(std::filesystem::is_symlink(Volume() / "EventLogs" / "link.log"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);
  EXPECT_NE(Contents(Volume() / "EventLogs" / "good.log").find(";msg=disk1;target1\r\n"), std::string::npos);
}

// Events of several clients come at once, each on its connection's thread: every line reaches the
// rule's file whole, none written over by another.
TEST_F(EventActionCommandsTest, EventsThatComeAtOnceEachLeaveTheirWholeLine) {
  constexpr int kClients = 8;
  constexpr int kEventsPerClient = 500;
  ASSERT_EQ(Run(kAddRule + std::string("-filename:\"C:\\EventLogs\\all.log\"")).code, kStatusOk);
  std::filesystem::create_directories(Volume() / "EventLogs");
  std::set<std::string> expected;
  std::vector<std::thread> clients;
  for (int client = 0; client < kClients; ++client) {
    for (int k = 0; k < kEventsPerClient; ++k) expected.insert("event " + std::to_string(client) + "-" + std::to_string(k));
    clients.emplace_back([this, client] {
      for (int k = 0; k < kEventsPerClient; ++k) {
        RunEventActions(*services_, static_cast<uint32_t>(EventCode::kDeviceAdded),
                        static_cast<uint32_t>(EventSeverity::kInformation),
                        "event " + std::to_string(client) + "-" + std::to_string(k));
      }
    });
  }
  for (std::thread& thread : clients) thread.join();
  std::ifstream in(Volume() / "EventLogs" / "all.log", std::ios::binary);
  std::set<std::string> written;
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
    written.insert(line.substr(0, line.size() - 1));
  }
  EXPECT_EQ(written, expected);
}


// An e-mail rule that could never send, or whose settings could add a header, a recipient or a
// command of their own, is refused when it is added, naming what is wrong; nothing is kept.
TEST_F(EventActionCommandsTest, AnEMailRuleThatCouldNotSendOrCouldInjectIsRefused) {
  const std::string good = "-smtpHost:\"mail.test\" -recepient:\"ops@storage.test\" ";
  const struct {
    std::string settings;
    const char* reason;
  } cases[] = {
      {"-recepient:\"ops@storage.test\"", "names no mail server"},
      {"-smtpHost:\"mail.test\"", "names no recipient"},
      {"-smtpHost:\"mail.test\" -recepient:\" ; \"", "names no recipient"},
      {"-smtpHost:\"mail.test\r\nX\" -recepient:\"ops@storage.test\"", "is no host name"},
      {"-smtpHost:\"mail\x1b[2Jtest\" -recepient:\"ops@storage.test\"", "is no host name"},
      {"-smtpHost:\"mail test\" -recepient:\"ops@storage.test\"", "is no host name"},
      {good + "-smtpPort:\"0\"", "is not from 1 to 65535"},
      {good + "-smtpPort:\"65536\"", "is not from 1 to 65535"},
      {good + "-smtpPort:\"25x\"", "is not from 1 to 65535"},
      {good + "-smtpPort:\"-25\"", "is not from 1 to 65535"},
      {"-smtpHost:\"mail.test\" -recepient:\"ops@storage.test>\r\nRCPT TO:<evil@elsewhere.test\"",
       "the recipient is refused"},
      {"-smtpHost:\"mail.test\" -recepient:\"ops@storage.test; not an address\"", "the recipient is refused"},
      {good + "-mailFrom:\"san@storage.test>\r\nRCPT TO:<evil@elsewhere.test\"", "the sender (mailFrom) is refused"},
      {good + "-subj:\"Disk\r\nBcc: evil@elsewhere.test\"", "the subject (subj) holds a line break"},
      {good + "-subj:\"Disk\nBcc: evil@elsewhere.test\"", "the subject (subj) holds a line break"},
      {good + "-smtpLogin:\"mailer\r\nRSET\"", "the login name (smtpLogin) holds a line break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    const ControlReply reply =
        Run("eventaction -cmd:add -type:\"smtp\" -severity:\"14\" -plugins:\"4095\" " + c.settings);
    EXPECT_EQ(reply.code, kStatusParameterError);
    EXPECT_NE(reply.description.find(c.reason), std::string::npos) << reply.description;
  }
  EXPECT_TRUE(store_->Rows("eventactions").empty());
  // The console's own spelling of the kind in any case is the e-mail kind.
  EXPECT_EQ(Run("eventaction -cmd:add -type:\"SMTP\" -severity:\"14\" -plugins:\"4095\" -smtpHost:\"mail.test\"").code,
            kStatusParameterError);
  EXPECT_EQ(Run("eventaction -cmd:add -type:\"smtp\" -severity:\"14\" -plugins:\"4095\" " + good).code, kStatusOk);
}

// A rule's password is kept sealed under the service's key, under any spelling of its name, and
// listed as stars; the service opens it again for the login.
TEST_F(EventActionCommandsTest, ARulesPasswordIsSealedAtRestAndListedAsStars) {
  const std::string add = "eventaction -cmd:add -type:\"smtp\" -severity:\"14\" -plugins:\"4095\" "
                          "-smtpHost:\"mail.test\" -recepient:\"ops@storage.test\" -smtpLogin:\"mailer\" ";
  ASSERT_EQ(Run(add + "-smtpPassword:\"open-Sesame-77\"").code, kStatusOk);
  ASSERT_EQ(Run(add + "-SMTPPASSWORD:\"other-Secret-88\"").code, kStatusOk);
  const std::string kept = Contents(root_ / "config" / "control.conf");
  EXPECT_EQ(kept.find("open-Sesame-77"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("other-Secret-88"), std::string::npos) << kept;
  EXPECT_NE(kept.find("sealed1:"), std::string::npos) << kept;
  const ControlReply listed = Run("list -what:\"eventactions\"");
  std::vector<std::string> shown;
  for (const auto& [name, value] : listed.fields) {
    if (ssc::EqualsNoCase(name, kMailPasswordSetting)) shown.push_back(value);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"**************", "***************"}));
  std::vector<std::string> secrets = EventActionSecrets(*services_);
  std::sort(secrets.begin(), secrets.end());
  EXPECT_EQ(secrets, (std::vector<std::string>{"open-Sesame-77", "other-Secret-88"}));
}

// A client that changes a rule adds it again naming the old one, whose password it never saw:
// the new rule takes the old one's password only for the same mail server and login name, and
// never beside a password of its own.
std::string FieldOf(const ControlReply& reply, const std::string& name) {
  for (const auto& [field, value] : reply.fields) {
    if (field == name) return value;
  }
  return {};
}

TEST_F(EventActionCommandsTest, AChangedRuleTakesTheOldRulesPasswordOnlyForItsOwnServerAndLogin) {
  const std::string add = "eventaction -cmd:add -type:\"smtp\" -severity:\"14\" -plugins:\"4095\" "
                          "-recepient:\"ops@storage.test\" ";
  const ControlReply first = Run(add + "-smtpHost:\"mail.test\" -smtpLogin:\"mailer\" -smtpPassword:\"open-Sesame-77\"");
  ASSERT_EQ(first.code, kStatusOk);
  const std::string cookie = FieldOf(first, "cookie");
  const ControlReply textFile = Run(std::string(kAddRule) + "-filename:\"C:\\rules.log\"");
  ASSERT_EQ(textFile.code, kStatusOk);
  struct Case {
    std::string settings;
    std::string from;
    const char* refusal;  // null: added, holding the old rule's password
  } cases[] = {
      {"-smtpHost:\"MAIL.test\" -smtpLogin:\"mailer\" -subj:\"changed\"", cookie, nullptr},
      {"-smtpHost:\"other.test\" -smtpLogin:\"mailer\"", cookie, "goes only to its own mail server and login"},
      {"-smtpHost:\"mail.test\" -smtpPort:\"2525\" -smtpLogin:\"mailer\"", cookie, "goes only to its own mail server"},
      {"-smtpHost:\"mail.test\" -smtpPort:\"25\" -smtpLogin:\"mailer\"", cookie, nullptr},
      {"-smtpHost:\"mail.test\" -smtpLogin:\"Mailer\"", cookie, "goes only to its own mail server and login"},
      {"-smtpHost:\"mail.test\" -smtpLogin:\"mailer\" -smtpPassword:\"new-one\"", cookie, "names a password"},
      {"-smtpHost:\"mail.test\" -smtpLogin:\"mailer\"", "9999", "no event action '9999'"},
      {"-smtpHost:\"mail.test\" -smtpLogin:\"mailer\"", FieldOf(textFile, "cookie"), "goes only to its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings + " from " + c.from);
    const std::size_t before = services_->store.Rows(kEventActionsTable).size();
    const ControlReply added = Run(add + c.settings + " -passwordFrom:\"" + c.from + "\"");
    if (c.refusal != nullptr) {
      EXPECT_EQ(added.code, kStatusParameterError);
      EXPECT_NE(added.description.find(c.refusal), std::string::npos) << added.description;
      EXPECT_EQ(services_->store.Rows(kEventActionsTable).size(), before);
      continue;
    }
    ASSERT_EQ(added.code, kStatusOk) << added.description;
    const auto rows = services_->store.Rows(kEventActionsTable);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r[kActionCookie] == FieldOf(added, "cookie"); });
    ASSERT_NE(row, rows.end());
    // The option is no setting of the rule; the password is the old one, still sealed.
    EXPECT_EQ(std::find(row->begin(), row->end(), kPasswordFromOption), row->end());
    const auto at = std::find(row->begin(), row->end(), kMailPasswordSetting);
    ASSERT_NE(at, row->end());
    EXPECT_EQ(services_->config.RevealSecret(*(at + 1)).value_or(""), "open-Sesame-77");
  }
}

// A disk without room for a whole line: nothing of it stays, and the next line that fits starts
// on a line of its own.
TEST_F(EventActionCommandsTest, ALineTheDiskHasNoRoomForLeavesNothingOfItself) {
  ASSERT_EQ(Run(kAddRule + std::string("-filename:\"C:\\EventLogs\\full.log\"")).code, kStatusOk);
  std::filesystem::create_directories(Volume() / "EventLogs");
  const auto event = [this](const std::string& text) {
    RunEventActions(*services_, static_cast<uint32_t>(EventCode::kDeviceAdded),
                    static_cast<uint32_t>(EventSeverity::kInformation), text);
  };
  event("first");
  {
    const os::testing::FileSizeLimit full(16);
    event("a line longer than the room that is left");
  }
  event("third");
  EXPECT_EQ(Contents(Volume() / "EventLogs" / "full.log"), "first\r\nthird\r\n");
}

}  // namespace
}  // namespace storage_service::control
