// Cimtuner's interactive editor fed through a pipe: the prompts as they stand, the answers'
// rules, the new pool's name, and the file it saves loading back.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "provider_config/configuration_manager.h"
#include "tests/cimtuner/tests/cimtuner_fixture.h"

namespace cimtuner_e2e {
namespace {

using test_support::ChildProcess;

const std::string kHeader =
    "**************************\r\n*** SMI-S Configurator ***\r\n**************************\r\n\r\n\r\n"
    "*** Lumivane Service parameters ***\r\n";

using Editor = CimtunerTest;

// The configuration file as a fresh manager loads it.
ConfigurationManager* Loaded() {
  ConfigurationManager::DestroyInstance();
  ConfigurationManager* manager = ConfigurationManager::GetInstance();
  manager->Init();
  EXPECT_TRUE(manager->LoadConfigFile());
  return manager;
}

TEST_F(Editor, AFirstRunAsksEverythingAndSavesAFileThatLoadsBack) {
  const ChildProcess::RunResult run =
      Cimtuner({}, "storage one\n10.0.0.5\n3261abc\nyes\nadmin\nS3cret-Word\ndisk\n/srv/pool\npool-a\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output, kHeader +
                            "Enter Host Name [\"\"]:Enter Host IP address [\"\"]:Enter Host Port [\"0\"]:"
                            "Enter Basic Connection mode (true|1 or false|0) [\"true\"]:Enter Login Name [\"\"]:"
                            "Enter Login Password [\"\"]:Enter Device Type [\"\"]:"
                            "Enter Device Path (same as pool path) [\"\"]:Enter Pool Name [\"\"]:");
  struct stat info {};
  ASSERT_EQ(stat(Home("SMIS-config.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const LVStorageSettings& s = Loaded()->m_settings;
  EXPECT_EQ(s.host, "storage one");
  EXPECT_EQ(s.ipaddress, "10.0.0.5");
  EXPECT_EQ(s.port, 3261) << "the digits before the letters";
  EXPECT_FALSE(s.BasicConnection) << "neither a number nor \"true\"";
  EXPECT_EQ(s.LoginName, "admin");
  EXPECT_EQ(s.LoginPassword, "S3cret-Word");
  ASSERT_EQ(s.GetConcretePoolCount(), 1);
  EXPECT_EQ(s.GetConcretePoolName(0), "pool-a");
  std::string value;
  EXPECT_TRUE(s.GetConcretePoolParameter(0, "type", &value));
  EXPECT_EQ(value, "disk");
  EXPECT_TRUE(s.GetConcretePoolParameter(0, "path", &value));
  EXPECT_EQ(value, "/srv/pool");

  // Enter at every question keeps every value, and the file byte for byte; the password shows
  // as a mask only.
  const std::string saved = ReadFile(Home("SMIS-config.xml"));
  const ChildProcess::RunResult kept = Cimtuner({}, "\n\n\n\n\n\n\n\n");
  ASSERT_EQ(kept.exit_status, 0) << kept.output;
  EXPECT_EQ(kept.output, kHeader +
                             "Enter Host Name [\"storage one\"]:Enter Host IP address [\"10.0.0.5\"]:"
                             "Enter Host Port [\"3261\"]:Enter Basic Connection mode (true|1 or false|0) [\"false\"]:"
                             "Enter Login Name [\"admin\"]:Enter Login Password [\"********\"]:"
                             "Enter Device Type [\"disk\"]:Enter Device Path (same as pool path) [\"/srv/pool\"]:");
  EXPECT_EQ(ReadFile(Home("SMIS-config.xml")), saved);
  EXPECT_EQ(kept.output.find("S3cret-Word"), std::string::npos);
}

TEST_F(Editor, BasicConnectionAndPortAnswers) {
  const struct {
    const char* answer;
    bool basic;
  } basics[] = {{"true", true}, {"7", true}, {"-1", true}, {"0", false}, {"false", false}, {"TRUE", false}};
  for (const auto& b : basics) {
    const ChildProcess::RunResult run = Cimtuner({}, std::string("\n\n\n") + b.answer + "\n\n\n\n\n\n");
    ASSERT_EQ(run.exit_status, 0) << run.output;
    ConfigurationManager::DestroyInstance();
    ConfigurationManager* manager = ConfigurationManager::GetInstance();
    manager->Init();
    manager->LoadConfigFile();
    EXPECT_EQ(manager->m_settings.BasicConnection, b.basic) << b.answer;
  }
  // An answer that is no TCP port is refused: the run fails, and the port stays.
  const struct {
    const char* answer;
    bool taken;
    int port;
  } ports[] = {{"80", true, 80}, {" 443x", true, 443}, {"abc", false, 443}, {"-3", false, 443},
               {"99999", false, 443}, {"0", false, 443}, {"65535", true, 65535}};
  for (const auto& p : ports) {
    const ChildProcess::RunResult run = Cimtuner({}, std::string("\n\n") + p.answer + "\n");
    EXPECT_EQ(run.exit_status, p.taken ? 0 : 1) << p.answer << ": " << run.output;
    EXPECT_EQ(run.output.find("ERROR: Invalid parameter!") != std::string::npos, !p.taken) << p.answer;
    ConfigurationManager::DestroyInstance();
    ConfigurationManager* manager = ConfigurationManager::GetInstance();
    manager->Init();
    manager->LoadConfigFile();
    EXPECT_EQ(manager->m_settings.port, p.port) << p.answer;
  }
}

TEST_F(Editor, ANewPoolWithoutANameIsReportedAsNotKept) {
  // An answer longer than the buffer takes its first 511 characters and leaves the next answer
  // in its place; the input ends before the last questions.
  const ChildProcess::RunResult run = Cimtuner({}, std::string(600, 'h') + "\n10.1.1.1\n\n\n\n\n\ntype-only");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("The pool has no name and is not kept"), std::string::npos) << run.output;
  ConfigurationManager* manager = Loaded();
  EXPECT_EQ(manager->m_settings.host, std::string(511, 'h'));
  EXPECT_EQ(manager->m_settings.ipaddress, "10.1.1.1");
  EXPECT_EQ(manager->m_settings.GetConcretePoolCount(), 0);
}

// Answers the file could not hold as UTF-8 never reach it: a long answer cut inside a character
// keeps the whole characters before the cut, and a text that is no UTF-8 (a Latin-1 letter) is
// refused. Before, both were saved with status 0 and the next run found the file unreadable.
TEST_F(Editor, EverySavedAnswerIsTextTheFileCanBeReadBackWith) {
  const std::string cut = std::string(510, 'h') + "\xC3\xA9\xC3\xA9";
  const struct {
    std::string host;
    bool taken;
    std::string kept;
  } answers[] = {
      {cut, true, std::string(510, 'h')},
      {"caf\xE9", false, "storage-1"},
      {"caf\xC3\xA9-\xE2\x82\xAC", true, "caf\xC3\xA9-\xE2\x82\xAC"},
  };
  for (const auto& a : answers) {
    ASSERT_EQ(Cimtuner({}, "storage-1\n\n\n\n\n\n\n\n\npool\n").exit_status, 0);
    const ChildProcess::RunResult run = Cimtuner({}, a.host + "\n");
    EXPECT_EQ(run.exit_status, a.taken ? 0 : 1) << run.output;
    EXPECT_EQ(run.output.find("ERROR: Invalid parameter!") != std::string::npos, !a.taken) << run.output;
    EXPECT_EQ(Loaded()->m_settings.host, a.kept);
  }
}

// A run that ends with status 1 writes nothing: the answers taken before a refused one are not
// saved either, and an unreadable file the user agreed to put aside stays where it is. Before,
// the file was saved with every answer before the refusal.
TEST_F(Editor, ARunThatFailsWritesNothing) {
  const std::string file = Home("SMIS-config.xml");
  ASSERT_EQ(Cimtuner({}, "storage-1\n10.0.0.5\n3261\n\nadmin\nfirst pass\n\n\npool\n").exit_status, 0);
  const std::string saved = ReadFile(file);
  const struct {
    const char* what;
    std::string answers;
  } refused[] = {
      {"a port that is no port after a new host and address", "storage-2\n10.0.0.6\nport\n"},
      {"an address with a blank", "storage-2\n10.0.0.6 10.0.0.7\n"},
      {"an address with a ';'", "\n10.0.0.6;10.0.0.7\n"},
      {"a password with a TAB after a new login", "\n\n\n\nroot\npass\tword\n"},
  };
  for (const auto& r : refused) {
    const ChildProcess::RunResult run = Cimtuner({}, r.answers);
    EXPECT_EQ(run.exit_status, 1) << r.what << ": " << run.output;
    EXPECT_NE(run.output.find("ERROR: Invalid parameter!"), std::string::npos) << r.what;
    EXPECT_NE(run.output.find("The configuration file '" + file + "' is left as it was."), std::string::npos)
        << r.what << ": " << run.output;
    EXPECT_EQ(ReadFile(file), saved) << r.what;
  }

  // An unreadable file the user agreed to put aside stays in its place when an answer is refused.
  const std::string unreadable = "<configuration><storage><LoginPassword>a & b</LoginPassword>";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs(unreadable.c_str(), out);
  std::fclose(out);
  const ChildProcess::RunResult run = Cimtuner({}, "y\nstorage-3\n\nport\n");
  EXPECT_EQ(run.exit_status, 1) << run.output;
  EXPECT_EQ(ReadFile(file), unreadable);
  EXPECT_FALSE(std::filesystem::exists(Home("SMIS-config.unreadable.xml")));
}

// A login and a password with blanks (at either end and in runs), quotes and '&' come back from
// three runs as they were typed: the first types them, the second only presses Enter, the third
// changes the host alone. Before, the second run cut both at their first blank.
TEST_F(Editor, TheLoginAndThePasswordKeepTheirBlanksQuotesAndAmpersandsThroughThreeRuns) {
  const std::string login = " Ann  O'Neil & \"co\"";
  const std::string password = "pass word 3 & \"more\" 'x' ";
  ASSERT_EQ(Cimtuner({}, "storage-1\n10.0.0.5\n3261\n\n" + login + "\n" + password + "\n\n\npool\n").exit_status, 0);
  ASSERT_EQ(Cimtuner({}, "\n\n\n\n\n\n\n\n").exit_status, 0);
  const ChildProcess::RunResult third = Cimtuner({}, "storage-2\n");
  ASSERT_EQ(third.exit_status, 0) << third.output;
  EXPECT_NE(third.output.find("Enter Login Name [\"" + login + "\"]:"), std::string::npos) << third.output;
  EXPECT_EQ(third.output.find("pass word"), std::string::npos) << "the password is never shown";
  const LVStorageSettings& s = Loaded()->m_settings;
  EXPECT_EQ(s.host, "storage-2");
  EXPECT_EQ(s.LoginName, login);
  EXPECT_EQ(s.LoginPassword, password);
}

TEST_F(Editor, AFileThatCannotBeSavedFailsTheRunAndShowsNoSecret) {
  setenv("PEGASUS_HOME", folder_.Path("missing").c_str(), 1);
  const ChildProcess::RunResult run = Cimtuner({}, "\n\n\n\n\nadmin\nHidden-Pass-2\n\n\nname\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("Configurator: *ERROR* Cannot save the configuration file '" +
                            folder_.Path("missing") + "/SMIS-config.xml': The system cannot find the path specified. "
                            "(code: 3).\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Hidden-Pass-2"), std::string::npos);
}

// A hand-edited file with one raw '&' in its password: the run says the file cannot be read and
// that it stays, and writes nothing; only a "y" puts it aside whole and starts from the defaults.
// Neither the password nor any other value of the file shows.
TEST_F(Editor, AnUnreadableFileIsReportedAndKeptUnlessTheUserAsksToStartAfresh) {
  const std::string file = Home("SMIS-config.xml");
  const std::string aside = Home("SMIS-config.unreadable.xml");
  const std::string edited =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><configuration><LogLevel>3</LogLevel><storage><HostId>"
      "<host>storage-a</host><ipaddress>10.0.0.9</ipaddress><port>3261</port></HostId><HostAuthentication>"
      "<BasicConnection>1</BasicConnection><LoginName>admin</LoginName><LoginPassword>Rose&Tulip-7</LoginPassword>"
      "</HostAuthentication></storage></configuration>";
  const auto write = [&] {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs(edited.c_str(), out);
    std::fclose(out);
  };
  ASSERT_NO_FATAL_FAILURE(write());
  const std::string report = "The configuration file '" + file + "' cannot be read: it is no well-formed XML document.";
  // Enter through every question, an answer other than "y", and no answer at all keep the file.
  for (const char* answers : {"\n\n\n\n\n\n\n\n\nname\n", "yes\n\n\n\n\n\n\n\n\n", ""}) {
    const ChildProcess::RunResult run = Cimtuner({}, answers);
    EXPECT_EQ(run.exit_status, 1) << run.output;
    EXPECT_NE(run.output.find(report), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("is kept as it is"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Enter Host Name"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(file), edited);
    EXPECT_FALSE(std::filesystem::exists(aside));
    for (const char* value : {"Rose", "Tulip", "storage-a", "10.0.0.9"}) {
      EXPECT_EQ(run.output.find(value), std::string::npos) << value << " in " << run.output;
    }
  }

  const ChildProcess::RunResult afresh = Cimtuner({}, "y\nstorage-b\n\n3262\n\n\n\n\n\nfresh\n");
  ASSERT_EQ(afresh.exit_status, 0) << afresh.output;
  EXPECT_NE(afresh.output.find(kHeader + "Enter Host Name [\"\"]:"), std::string::npos) << afresh.output;
  EXPECT_EQ(ReadFile(aside), edited) << "the unreadable file is kept whole beside the new one";
  const LVStorageSettings& s = Loaded()->m_settings;
  EXPECT_EQ(s.host, "storage-b");
  EXPECT_EQ(s.port, 3262);
  EXPECT_EQ(s.GetConcretePoolName(0), "fresh");
}

// Unreadable files put aside on earlier runs keep their names and contents: the next one goes to
// the first free name beside them (before, the move replaced the earlier copy, and the hand-edited
// file it held was lost). A broken link in the configuration's place counts as a file there.
TEST_F(Editor, AnEarlierUnreadableCopyIsNeverReplaced) {
  const auto write = [](const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fputs(text.c_str(), out);
    std::fclose(out);
  };
  const std::string file = Home("SMIS-config.xml");
  const struct {
    std::string name, text;
  } earlier[] = {{"SMIS-config.unreadable.xml", "<first & copy"}, {"SMIS-config.unreadable-2.xml", "<second & copy"}};
  for (const auto& copy : earlier) ASSERT_NO_FATAL_FAILURE(write(Home(copy.name), copy.text));
  ASSERT_NO_FATAL_FAILURE(write(file, "<third & copy"));
  const std::string third = Home("SMIS-config.unreadable-3.xml");
  const ChildProcess::RunResult run = Cimtuner({}, "y\n\n\n\n\n\n\n\n\nfresh\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("keep the unreadable file as '" + third + "'? [y/N]:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("The unreadable configuration file is kept as '" + third + "'."), std::string::npos)
      << run.output;
  for (const auto& copy : earlier) EXPECT_EQ(ReadFile(Home(copy.name)), copy.text) << copy.name;
  EXPECT_EQ(ReadFile(third), "<third & copy");
  EXPECT_EQ(Loaded()->m_settings.GetConcretePoolName(0), "fresh");

  ASSERT_TRUE(std::filesystem::remove(file));
  std::filesystem::create_symlink(Home("elsewhere.xml"), file);
  const ChildProcess::RunResult broken = Cimtuner({}, "\n");
  EXPECT_EQ(broken.exit_status, 1) << broken.output;
  EXPECT_NE(broken.output.find("is kept as it is"), std::string::npos) << broken.output;
  EXPECT_TRUE(std::filesystem::is_symlink(file));
}

}  // namespace
}  // namespace cimtuner_e2e
