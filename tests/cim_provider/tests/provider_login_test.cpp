// The provider logs in to a real storage service with the login Cimtuner stored: a name and a
// password with blanks, quotes and '&', typed in one run and kept through two more, for the
// plain login and for CHAP.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "build_tree_paths.h"
#include "tests/cim_provider/tests/provider_fixture.h"
#include "tests/support/file_lines.h"
#include "tests/support/loopback_service.h"

namespace cim_provider_e2e {
namespace {

const std::string kCimtuner = LUMIVANE_BINARY_DIR "/bin/Cimtuner";

// The plain login's name travels as one word and the CHAP name inside double quotes, so
// neither may hold a double quote; the password follows the name to the line's end and the CHAP
// secret never travels.
constexpr const char* kPlainLogin = "o'brien&co";
constexpr const char* kPlainPassword = " pass word 3 & \"more\" 'x'";
constexpr const char* kChapName = "Ann O'Neil & co";
constexpr const char* kChapSecret = "chap \"secret\" & 'more' ";

class ProviderLogin : public ProviderFixture {
 protected:
  void SetUp() override {
    ProviderFixture::SetUp();
    setenv("PEGASUS_HOME", home_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PEGASUS_HOME");
    ProviderFixture::TearDown();
  }
  // The service's accounts as an administrator writes them by hand before its first start
  // (the service seals the secrets when it reads them).
  void WriteAccounts() {
    std::ofstream(data_.Path("control_accounts.conf"))
        << "Login=" << kPlainLogin << "\nPassword=" << kPlainPassword << "\nCHAPClientName=" << kChapName
        << "\nCHAPClientSecret=" << kChapSecret << "\n";
    std::ofstream(data_.Path("control_password")) << "not the password\n";
  }
  static RunResult Cimtuner(const std::string& answers) { return ChildProcess::Run(kCimtuner, {}, answers); }
};

TEST_F(ProviderLogin, TheLoginCimtunerKeptThroughThreeRunsLogsInOnTheNode) {
  WriteAccounts();
  ASSERT_NO_FATAL_FAILURE(StartStorageService());
  const struct {
    const char* basic;
    const char* login;
    const char* password;
  } logins[] = {{"true", kPlainLogin, kPlainPassword}, {"false", kChapName, kChapSecret}};
  for (const auto& login : logins) {
    // The installation's file, with the log level that traces the passes; Cimtuner keeps it.
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration("installed-node", 3, true));
    const std::string first = std::string("typed-node\n127.0.0.1\n") + std::to_string(control_port_) + "\n" +
                              login.basic + "\n" + login.login + "\n" + login.password + "\n\n\npool\n";
    RunResult run = Cimtuner(first);
    ASSERT_EQ(run.exit_status, 0) << run.output;
    run = Cimtuner("\n\n\n\n\n\n\n\n");
    ASSERT_EQ(run.exit_status, 0) << run.output;
    run = Cimtuner("kept-node\n");
    ASSERT_EQ(run.exit_status, 0) << run.output;

    ASSERT_NO_FATAL_FAILURE(StartCimServer());
    WaitForPass(0);
    const std::vector<std::string> systems =
        test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageSystem").output);
    ASSERT_EQ(systems.size(), 1u) << login.login << " did not log in";
    EXPECT_NE(systems[0].find("Name=\"kept-node\""), std::string::npos) << systems[0];
    ASSERT_EQ(server_->Stop(SIGTERM), 0) << server_->output();
    const std::string log = test_support::FileTextFrom(LogPath(), 0);
    EXPECT_EQ(log.find("LumivaneX Error"), std::string::npos) << login.login << ":\n" << log;
    EXPECT_EQ(log.find(login.password), std::string::npos) << "the password reaches no log";
    std::filesystem::remove_all(home_.Path("logs"));
  }
}

}  // namespace
}  // namespace cim_provider_e2e
