// The provider configuration file through the manager: what a save writes byte for byte, what
// a load takes from documents written by hand, and what a failed save leaves behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "provider_config/configuration_manager.h"
#include "provider_config/tests/read_file.h"
#include "platform/os/error.h"
#include "tests/support/temporary_folder.h"

namespace {

// Runs ConfigurationManager and its LVStorageSettings against a real file in a temporary folder.
// The fixture points PEGASUS_HOME at that folder, and Fresh() replaces the single manager, so
// values seen after a load come from the file and not from the fields that were just saved. Most
// tests either fill the settings, save and compare, or write a document by hand, load it and check
// the fields. Paths are taken at the first Init(), so the environment has to be set before it. The
// last tests cover file modes, failing saves and the texts that the setters refuse.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

using provider_config_test::ReadFile;

// The stream is a temporary that closes at the end of the statement, so the content is on file
// before the next call reads it. Binary mode keeps the bytes exactly as given.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// GoogleTest builds a new fixture object for each test, so each one gets its own empty home
// folder, while the manager is shared by the whole process and has to be dropped by hand.
class ConfigurationFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A manager left from before would keep its old paths, so it goes before the variable is
    // changed.
    ConfigurationManager::DestroyInstance();
    setenv("PEGASUS_HOME", home_.path().c_str(), 1);
  }
  void TearDown() override { ConfigurationManager::DestroyInstance(); }

  // A fresh manager on the file in the home folder.
  static ConfigurationManager* Fresh() {
    // Callers take the pointer and any reference to m_settings anew after this call, since both
    // belonged to the manager dropped here.
    ConfigurationManager::DestroyInstance();
    ConfigurationManager* manager = ConfigurationManager::GetInstance();
    manager->Init();
    return manager;
  }
  std::string FilePath() const { return home_.Path("SMIS-config.xml"); }

  test_support::TemporaryFolder home_{"lumivane-provider-config"};
};

TEST_F(ConfigurationFile, PathsFollowTheHomeVariableAndAnUnsetOneStaysLiteral) {
  ConfigurationManager* manager = Fresh();
  EXPECT_TRUE(manager->IsInitialized());
  EXPECT_EQ(manager->GetConfigFilePath(), FilePath());
  EXPECT_EQ(manager->GetPlannedConfigPath(), home_.Path("cimserver_planned.conf"));
  // The second Init() on the same manager names another file and has no effect on the path.
  manager->Init("/elsewhere/x.xml");
  EXPECT_EQ(manager->GetConfigFilePath(), FilePath()) << "the paths are set once";

  // The variable stays unset for the rest of this test; SetUp() sets it again for the next one.
  unsetenv("PEGASUS_HOME");
  manager = Fresh();
  EXPECT_EQ(manager->GetConfigFilePath(), "%PEGASUS_HOME%/SMIS-config.xml");
  // Only a new manager takes a path again, so the one from Fresh() is dropped before the explicit
  // path is given.
  ConfigurationManager::DestroyInstance();
  manager = ConfigurationManager::GetInstance();
  manager->Init("/given/SMIS-config.xml");
  EXPECT_EQ(manager->GetConfigFilePath(), "/given/SMIS-config.xml");
  // The explicit path replaces the configuration file's path alone; the planned file still follows
  // the home variable, which is unset here.
  EXPECT_EQ(manager->GetPlannedConfigPath(), "%PEGASUS_HOME%/cimserver_planned.conf");
}

TEST_F(ConfigurationFile, AFirstRunWithoutAFileKeepsTheDefaults) {
  ConfigurationManager* manager = Fresh();
  // The defaults are checked after the failed load, so this also shows that a missing file changes
  // no field.
  EXPECT_FALSE(manager->LoadConfigFile());
  const LVStorageSettings& s = manager->m_settings;
  EXPECT_EQ(manager->GetLogLevel(), 1);
  EXPECT_EQ(s.port, 0);
  EXPECT_TRUE(s.BasicConnection);
  // The joined text is empty only when all four fields are.
  EXPECT_EQ(s.host + s.ipaddress + s.LoginName + s.LoginPassword, "");
  EXPECT_EQ(s.GetConcretePoolCount(), 0);
}

TEST_F(ConfigurationFile, SaveWritesOneLineInTheTablesOrderWithoutALineEnd) {
  ConfigurationManager* manager = Fresh();
  manager->SetLogLevel(3);
  LVStorageSettings& s = manager->m_settings;
  // The two blanks are written to the file as they are and fold to one only when the host is
  // loaded, so this field does not come back exactly.
  s.SetHost("storage  one");
  s.SetIPAddress("");
  s.SetPort("3261");
  s.SetBasicConnection("false");
  s.SetLoginName("admin");
  s.SetLoginPassword("p<&>w");
  auto pool = std::make_unique<LVStorageConcretePool>();
  // The parameters are set as type, name, path but saved as name, path, type: the file's order
  // does not depend on the order of these calls.
  pool->SetParameter("type", "disk");
  pool->SetParameter("name", "pool1");
  pool->SetParameter("path", "/srv/pool1");
  ASSERT_TRUE(s.AddConcretePool(std::move(pool)));
  EXPECT_FALSE(s.AddConcretePool(nullptr));
  // A pool without a name is accepted and saved like the others; it is the load that drops it,
  // which is why one pool of two comes back.
  auto unnamed = std::make_unique<LVStorageConcretePool>();
  unnamed->SetParameter("type", "file");
  unnamed->SetParameter("path", "/srv/x");
  s.AddConcretePool(std::move(unnamed));
  ASSERT_TRUE(manager->SaveConfigFile());

  // The whole file is compared, so a line end after the last tag, a changed element order or a
  // different form of the empty address would all fail here. The basic connection is written as 0,
  // not as "false".
  EXPECT_EQ(ReadFile(FilePath()),
            kDeclaration +
                "<configuration><LogLevel>3</LogLevel><storage><HostId><host>storage  one</host><ipaddress />"
                "<port>3261</port></HostId><HostAuthentication><BasicConnection>0</BasicConnection>"
                "<LoginName>admin</LoginName><LoginPassword>p&lt;&amp;&gt;w</LoginPassword></HostAuthentication>"
                "<ConcretePool><name>pool1</name><path>/srv/pool1</path><type>disk</type></ConcretePool>"
                "<ConcretePool><path>/srv/x</path><type>file</type></ConcretePool></storage></configuration>");

  manager = Fresh();
  ASSERT_TRUE(manager->LoadConfigFile());
  const LVStorageSettings& loaded = manager->m_settings;
  EXPECT_EQ(manager->GetLogLevel(), 3);
  EXPECT_EQ(loaded.host, "storage one");
  EXPECT_EQ(loaded.ipaddress, "");
  EXPECT_EQ(loaded.port, 3261);
  EXPECT_FALSE(loaded.BasicConnection);
  EXPECT_EQ(loaded.LoginPassword, "p<&>w");
  ASSERT_EQ(loaded.GetConcretePoolCount(), 1) << "the pool without a name is dropped";
  EXPECT_EQ(loaded.GetConcretePoolName(0), "pool1");
  std::string value;
  EXPECT_TRUE(loaded.GetConcretePoolParameter("pool1", "path", &value));
  EXPECT_EQ(value, "/srv/pool1");
}

// One row of the load test: a document and the complete state expected after loading it into a
// fresh manager. Fields the document does not mention are expected at their defaults: empty texts,
// port 0, basic connection true, log level 1 and no pools.
struct LoadCase {
  const char* what;
  std::string document;
  std::string host, ipaddress, login, password;
  int port;
  bool basic;
  int log_level;
  int pools;
};

TEST_F(ConfigurationFile, LoadTakesTextsAsTheLibraryReadsThem) {
  // "<configuration>" is 15 characters long, so start.substr(15) in the rows below is just
  // "<storage>", which lets a row put its own elements ahead of the section.
  const std::string start = "<configuration><storage>";
  const std::string end = "</storage></configuration>";
  // White space is treated by field. The host folds "  a   b \n c  " to " a b c"; the address,
  // login name and password keep blanks within a line but lose the layout around a text set on its
  // own lines. Numbers take their leading digits, so " 42abc" gives port 42, and a basic
  // connection of 7 counts as true. An empty element is not the same as an absent one: an empty
  // BasicConnection gives false, an absent one leaves true.
  const LoadCase cases[] = {
      {"blanks in host fold to one, one leading blank stays, trailing ones go",
       start + "<HostId><host>  a   b \n c  </host></HostId>" + end, " a b c", "", "", "", 0, true, 1, 0},
      {"the address and the login's texts whole, the first words of the numbers", start +
           "<HostId><ipaddress> 10.0.0.1 x</ipaddress><port> 42abc</port></HostId><HostAuthentication>"
           "<BasicConnection>7</BasicConnection><LoginName>ad  min</LoginName><LoginPassword> se cret </LoginPassword>"
           "</HostAuthentication>" + end,
       "", " 10.0.0.1 x", "ad  min", " se cret ", 42, true, 1, 0},
      {"texts laid out over lines by hand lose the white space around them", start +
           "<HostId>\n  <ipaddress>\n    10.0.0.2\n  </ipaddress>\n</HostId><HostAuthentication><LoginName>\n\tad min\n"
           "</LoginName><LoginPassword>\r\n se  cret \r\n</LoginPassword></HostAuthentication>" + end,
       "", "10.0.0.2", "ad min", "se  cret", 0, true, 1, 0},
      {"empty elements: port 0, basic connection false, texts kept", start +
           "<HostId><ipaddress/><port/></HostId><HostAuthentication><BasicConnection/><LoginName/>"
           "</HostAuthentication>" + end,
       "", "", "", "", 0, false, 1, 0},
      {"a LogLevel without text leaves the level", "<configuration><LogLevel/>" + start.substr(15) + end,
       "", "", "", "", 0, true, 1, 0},
      {"a LogLevel anywhere", "<configuration><x><LogLevel> 5 </LogLevel></x>" + start.substr(15) + end,
       "", "", "", "", 0, true, 5, 0},
      {"children only within their own section", start + "<HostId/><host>h</host><LoginName>n</LoginName>" + end,
       "", "", "", "", 0, true, 1, 0},
      {"pools at any depth, those without a name dropped", start +
           "<ConcretePool><name>a</name></ConcretePool><x><ConcretePool><name>b</name></ConcretePool></x>"
           "<ConcretePool><type>t</type></ConcretePool>" + end,
       "", "", "", "", 0, true, 1, 2},
      {"a file that ends without a line end is read to its last character",
       start + "<HostId><host>last</host></HostId>" + end, "last", "", "", "", 0, true, 1, 0},
  };
  for (const LoadCase& c : cases) {
    WriteFile(FilePath(), c.document);
    // A new manager for each row is needed because a load writes over the fields held and adds to
    // the pools; with a shared one, rows would see what earlier rows left.
    ConfigurationManager* manager = Fresh();
    EXPECT_TRUE(manager->LoadConfigFile()) << c.what;
    const LVStorageSettings& s = manager->m_settings;
    EXPECT_EQ(s.host, c.host) << c.what;
    EXPECT_EQ(s.ipaddress, c.ipaddress) << c.what;
    EXPECT_EQ(s.LoginName, c.login) << c.what;
    EXPECT_EQ(s.LoginPassword, c.password) << c.what;
    EXPECT_EQ(s.port, c.port) << c.what;
    EXPECT_EQ(s.BasicConnection, c.basic) << c.what;
    EXPECT_EQ(manager->GetLogLevel(), c.log_level) << c.what;
    EXPECT_EQ(s.GetConcretePoolCount(), c.pools) << c.what;
  }
}

// A failed load is not undone. The log level is taken before the missing storage section ends the
// load, so the second document returns false and still leaves level 4.
TEST_F(ConfigurationFile, DocumentsThatDoNotLoad) {
  const struct {
    const char* what;
    std::string document;
    int log_level;
  } cases[] = {
      {"no XML", "this is not XML <", 1},
      {"no storage section, the level already taken", "<configuration><LogLevel>4</LogLevel></configuration>", 4},
  };
  for (const auto& c : cases) {
    WriteFile(FilePath(), c.document);
    ConfigurationManager* manager = Fresh();
    EXPECT_FALSE(manager->LoadConfigFile()) << c.what;
    EXPECT_EQ(manager->GetLogLevel(), c.log_level) << c.what;
  }
}

TEST_F(ConfigurationFile, TwoLoadsDoubleThePoolsAndALongDocumentIsSavedWhole) {
  ConfigurationManager* manager = Fresh();
  for (int i = 0; i < 40; ++i) {
    auto pool = std::make_unique<LVStorageConcretePool>();
    pool->SetParameter("name", "pool" + std::to_string(i));
    // Forty paths of 400 characters make 16000 characters of path text alone, well over the 10000
    // checked below.
    pool->SetParameter("path", std::string(400, 'p'));
    manager->m_settings.AddConcretePool(std::move(pool));
  }
  ASSERT_TRUE(manager->SaveConfigFile());
  const std::string saved = ReadFile(FilePath());
  EXPECT_GT(saved.size(), 10000u);
  // The two closing tags are 10 and 16 characters long, 26 together; finding them at the very end
  // shows that the document was not cut.
  EXPECT_EQ(saved.substr(saved.size() - 26), "</storage></configuration>");

  manager = Fresh();
  ASSERT_TRUE(manager->LoadConfigFile());
  // The second load on the same manager adds the 40 pools again, giving 80. Index 79 is then the
  // last pool of the second batch, "pool39".
  ASSERT_TRUE(manager->LoadConfigFile());
  ASSERT_EQ(manager->m_settings.GetConcretePoolCount(), 80);
  EXPECT_EQ(manager->m_settings.GetConcretePoolName(79), "pool39");
}

TEST_F(ConfigurationFile, TheFileIsReadableByItsOwnerAloneWhateverTheUmask) {
  // The old file is given a wider mode than the save should leave, and the umask of 0 takes no
  // bits away, so the 0600 found at the end must come from the save itself.
  WriteFile(FilePath(), "old");
  ASSERT_EQ(chmod(FilePath().c_str(), 0644), 0);
  const mode_t previous = umask(0);
  ConfigurationManager* manager = Fresh();
  manager->m_settings.SetLoginPassword("secret");
  const bool saved = manager->SaveConfigFile();
  // With the old file gone, the next save has to create one and cannot take over an existing mode.
  std::remove(FilePath().c_str());
  const bool saved_new = manager->SaveConfigFile();
  // The umask belongs to the whole process. It is put back before the first ASSERT after the
  // change, because a failing ASSERT leaves the test at once and would keep 0 for the tests that
  // follow.
  umask(previous);
  ASSERT_TRUE(saved && saved_new);
  struct stat info {};
  ASSERT_EQ(stat(FilePath().c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions together with the set-id and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ConfigurationFile, ASaveThatCannotWriteLeavesTheOldFileIntact) {
  // A folder its user may not write to; root may write anywhere, so the save runs as nobody.
  const std::string folder = home_.Path("read-only");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string file = folder + "/SMIS-config.xml";
  WriteFile(file, "<configuration>old</configuration>");
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  // The child may run as another user, who has to be able to pass through the home folder to reach
  // the file; otherwise the save would fail for the wrong reason.
  ASSERT_EQ(chmod(home_.path().c_str(), 0755), 0);
  // This comes last, because a test run by an ordinary user could not create the file in the
  // folder any more.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

  // The user is changed in a child process since it could not be changed back afterwards. The
  // child reports by exit code: 0 when the save failed as expected, 1 when it succeeded, 3 when
  // the user could not be changed.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid() the process no longer has the right to change
    // it. A test not run by root keeps its own user, whom the folder's mode already stops.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    ConfigurationManager::DestroyInstance();
    ConfigurationManager* manager = ConfigurationManager::GetInstance();
    manager->Init(file.c_str());
    // _exit() skips destructors and exit handlers, so the child neither removes the parent's
    // temporary folder nor writes out buffered test output a second time.
    _exit(manager->SaveConfigFile() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that was killed by a signal, or that could not change its user, fails here as well,
  // not only one whose save succeeded.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save reports its failure";
  EXPECT_EQ(ReadFile(file), "<configuration>old</configuration>");
}

// Root may open a file for writing whatever its mode, so the refusal expected here cannot be left
// to the system's permission check alone.
TEST_F(ConfigurationFile, AReadOnlyFileIsNotReplacedEvenByRoot) {
  WriteFile(FilePath(), "<configuration>old</configuration>");
  ASSERT_EQ(chmod(FilePath().c_str(), 0444), 0);
  ConfigurationManager* manager = Fresh();
  EXPECT_FALSE(manager->SaveConfigFile());
  // The error is read straight after the save, before another call can replace it.
  EXPECT_EQ(os::ThreadError(), os::kErrorAccessDenied);
  EXPECT_EQ(ReadFile(FilePath()), "<configuration>old</configuration>");
  ASSERT_EQ(chmod(FilePath().c_str(), 0600), 0);
  EXPECT_TRUE(manager->SaveConfigFile()) << "writable again";
}

TEST(StorageSettings, SettersAndPoolLookUps) {
  LVStorageSettings s;
  const struct {
    const char* text;
    bool basic;
  } basics[] = {{"true", true}, {"false", false}, {"12", true}, {"0", false}, {"yes", false}, {"-1", true}};
  // "yes" has no digits, converts to 0 and so gives false, while "-1" is not 0 and gives true.
  for (const auto& b : basics) {
    s.SetBasicConnection(b.text);
    EXPECT_EQ(s.BasicConnection, b.basic) << b.text;
  }
  // A text that is no TCP port is refused and the port stays.
  const struct {
    const char* text;
    bool taken;
    int port;
  } ports[] = {{"3261", true, 3261}, {"  +80x1", true, 80},      {"-5", false, 80},   {"abc", false, 80},
               {"", false, 80},      {"99999999999", false, 80}, {"65536", false, 80}, {"0", false, 80},
               {"65535", true, 65535}, {"1", true, 1}};
  // The rows run in order on one object, so a refused text shows the port of the last accepted
  // one: "  +80x1" sets 80, and the rows from "-5" to "0" leave it. 65535 and 1 are the two ends
  // of the range.
  for (const auto& p : ports) {
    EXPECT_EQ(s.SetPort(p.text), p.taken) << p.text;
    EXPECT_EQ(s.port, p.port) << p.text;
  }
  std::string value;
  EXPECT_FALSE(s.GetConcretePoolParameter(0, "name", &value));
  EXPECT_FALSE(s.SetConcretePoolParameter("none", "path", "x"));
  EXPECT_FALSE(s.ClearConcretePoolParameters(0));
  // The name "a" stands at index 0 and again at index 2, which shows which of the two a look-up by
  // name reaches.
  for (const char* name : {"a", "b", "a"}) {
    auto pool = std::make_unique<LVStorageConcretePool>();
    pool->SetParameter("name", name);
    s.AddConcretePool(std::move(pool));
  }
  EXPECT_TRUE(s.SetConcretePoolParameter("a", "path", "/first"));
  EXPECT_TRUE(s.GetConcretePoolParameter(0, "path", &value));
  EXPECT_EQ(value, "/first");
  EXPECT_FALSE(s.GetConcretePoolParameter(2, "path", &value)) << "the first pool of the name only";
  EXPECT_FALSE(s.GetConcretePoolParameter(0, "", &value));
  // Three pools have the indexes 0 to 2, so 3 is the first one outside the list.
  EXPECT_FALSE(s.GetConcretePoolParameter(3, "name", &value));
  EXPECT_TRUE(s.ClearConcretePoolParameters("a"));
  EXPECT_FALSE(s.GetConcretePoolParameter(0, "name", &value));
  // The "name" parameter can no longer be read after clearing, yet the pool's own name is still
  // there, so look-ups by name would still find it.
  EXPECT_EQ(s.GetConcretePoolName(0), "a") << "clearing keeps the name";
}

// What the editors store comes back from the file exactly: blanks at either end and in runs,
// quotes, '&' and markup in the login's name and password (cut at the first blank before, a
// stored password changed on the next run and the provider logged in with the cut one). An
// address is one word: one with a blank or a ';' is refused when it is set.
TEST_F(ConfigurationFile, TheAddressAndTheLoginComeBackExactlyAsSaved) {
  // The last row holds texts that look like entities. "&amp;" has to be escaped once more when
  // saved, or it would load as "&".
  const struct {
    const char* address;
    const char* login;
    const char* password;
  } saved[] = {
      {"10.0.0.7", "Ann O'Neil & co", "pass word 3"},
      {"storage-7.example", " two  blanks ", "  \"quoted\" & 'single' <b>]]> "},
      {"fe80::1", "&amp;", "&lt;not an entity&gt;"},
  };
  for (const auto& values : saved) {
    ConfigurationManager* manager = Fresh();
    LVStorageSettings& s = manager->m_settings;
    ASSERT_TRUE(s.SetIPAddress(values.address)) << values.address;
    ASSERT_TRUE(s.SetLoginName(values.login)) << values.login;
    ASSERT_TRUE(s.SetLoginPassword(values.password));
    ASSERT_TRUE(manager->SaveConfigFile());
    // The second round loads what the first round saved from its own load, so a text that changes
    // a little with each load and save is caught too.
    for (int load = 0; load < 2; ++load) {
      manager = Fresh();
      ASSERT_TRUE(manager->LoadConfigFile()) << values.login;
      EXPECT_EQ(manager->m_settings.ipaddress, values.address);
      EXPECT_EQ(manager->m_settings.LoginName, values.login);
      EXPECT_EQ(manager->m_settings.LoginPassword, values.password) << values.login;
      ASSERT_TRUE(manager->SaveConfigFile()) << "saved again unchanged";
    }
  }
  LVStorageSettings s;
  ASSERT_TRUE(s.SetIPAddress("10.0.0.8"));
  // The rows put a blank in the middle, in front and at the end, and a ';' between addresses and
  // alone; after each refusal the earlier address must still be there.
  for (const char* address : {"10.0.0.1 10.0.0.2", " 10.0.0.1", "10.0.0.1 ", "10.0.0.1;10.0.0.2", ";", "a b"}) {
    EXPECT_FALSE(s.SetIPAddress(address)) << address;
    EXPECT_EQ(s.ipaddress, "10.0.0.8") << address;
  }
}

// A value the file could not hold as written (a line break would split it, a control character
// makes the XML unreadable, a key that is no element name makes the file no XML) is refused, and
// what was set stays; the saved file loads back.
TEST_F(ConfigurationFile, TextsTheFileCannotHoldAreRefusedAndTheFileStaysReadable) {
  ConfigurationManager* manager = Fresh();
  LVStorageSettings& s = manager->m_settings;
  auto pool = std::make_unique<LVStorageConcretePool>();
  pool->SetParameter("name", "p1");
  s.AddConcretePool(std::move(pool));
  using Setter = bool (LVStorageSettings::*)(const std::string&);
  // Pointers to the four text setters let one loop put the same texts through each of them.
  const Setter setters[] = {&LVStorageSettings::SetHost, &LVStorageSettings::SetIPAddress,
                            &LVStorageSettings::SetLoginName, &LVStorageSettings::SetLoginPassword};
  // This text holds markup characters but neither a blank nor a ';', so the address setter accepts
  // it as well.
  for (const Setter set : setters) ASSERT_TRUE((s.*set)("kept&<fine>"));
  ASSERT_TRUE(s.SetConcretePoolParameter(0, "path", "/kept"));
  // The last text is built with its length of 3; without it the string would end before the zero
  // byte and be the harmless "a".
  for (const std::string& bad : {std::string("a\nb"), std::string("a\rb"), std::string("a\tb"), std::string("a\x01"),
                                std::string("a\x7f"), std::string("a\0b", 3)}) {
    for (const Setter set : setters) EXPECT_FALSE((s.*set)(bad)) << bad;
    EXPECT_FALSE(s.SetConcretePoolParameter(0, "path", bad)) << bad;
    EXPECT_FALSE(s.SetConcretePoolParameter("p1", "path", bad)) << bad;
  }
  for (const char* key : {"", "two words", "1st", "a<b", "a:b", "a\nb"}) {
    EXPECT_FALSE(s.SetConcretePoolParameter(0, key, "x")) << key;
  }
  // A key with every kind of character allowed: "_" first, then letters, "-", "." and a digit.
  EXPECT_TRUE(s.SetConcretePoolParameter(0, "_sync-interface.2", "x"));
  EXPECT_EQ(s.host, "kept&<fine>");
  EXPECT_EQ(s.LoginPassword, "kept&<fine>");
  ASSERT_TRUE(manager->SaveConfigFile());
  manager = Fresh();
  std::string why;
  // The text returned through why is shown only when the load fails.
  ASSERT_TRUE(manager->LoadConfigFile(&why)) << why;
  std::string value;
  EXPECT_TRUE(manager->m_settings.GetConcretePoolParameter(0, "path", &value));
  EXPECT_EQ(value, "/kept");
  EXPECT_EQ(manager->m_settings.LoginPassword, "kept&<fine>");
}

}  // namespace
