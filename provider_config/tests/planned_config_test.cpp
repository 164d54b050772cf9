// The CIM server's planned configuration as the library writes it, the host name and the
// certificate maker's refusal of texts that would end the quoted subject.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/host.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/tests/read_file.h"
#include "tests/support/temporary_folder.h"

namespace {

using provider_config_test::ReadFile;

// Checks the planned CIM server configuration, the certificate maker's refusals and
// GetLocalHostName. The fixture sets PEGASUS_HOME to a temporary folder before it initialises a
// new manager, because the manager takes its paths from the variable at that point. The tests then
// look at what is in the folder, or that nothing was put there.
class PlannedConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigurationManager::DestroyInstance();
    setenv("PEGASUS_HOME", home_.path().c_str(), 1);
    manager_ = ConfigurationManager::GetInstance();
    manager_->Init();
  }
  void TearDown() override { ConfigurationManager::DestroyInstance(); }

  test_support::TemporaryFolder home_{"lumivane-planned-config"};
  ConfigurationManager* manager_ = nullptr;
};

TEST_F(PlannedConfig, NineLinesWithCrLfAndNoneAfterTheLast) {
  const struct {
    std::string certificate, key;
  } cases[] = {{"C:/certs/a b.cert", "/keys/k.key"}, {"", ""}};
  // The second row writes over the first row's longer file, so text left from it would show; empty
  // paths still keep their lines.
  for (const auto& c : cases) {
    ASSERT_TRUE(manager_->WritePlannedCimServerConfig({c.certificate, c.key}));
    EXPECT_EQ(ReadFile(home_.Path("cimserver_planned.conf")),
              "httpPort=5988\r\nslp=false\r\nhttpsPort=5989\r\nsslClientVerificationMode=disabled\r\n"
              "sslCertificateFilePath=" + c.certificate + "\r\nenableAuthentication=true\r\n"
              "enableHttpsConnection=true\r\nenableHttpConnection=true\r\nsslKeyFilePath=" + c.key);
  }
}

TEST_F(PlannedConfig, AFileThatCannotBeWrittenIsReportedAndLeftAsItWas) {
  // The manager from SetUp() already holds its paths, so a new one is needed to take up the
  // changed variable.
  ConfigurationManager::DestroyInstance();
  setenv("PEGASUS_HOME", home_.Path("missing").c_str(), 1);
  manager_ = ConfigurationManager::GetInstance();
  manager_->Init();
  EXPECT_FALSE(manager_->WritePlannedCimServerConfig({"c", "k"}));
  // The failed write must not create the missing folder either.
  EXPECT_FALSE(std::filesystem::exists(home_.Path("missing")));
}

TEST_F(PlannedConfig, ADoubleQuoteInASubjectTextRunsNothing) {
  const struct {
    const char* common_name;
    const char* organisation;
    const char* email;
  } cases[] = {{"host", "Org\" -x", "a@b"}, {"ho\"st", "Org", "a@b"}, {"host", "Org", "\"@b"}};
  // Each row puts the quote in a different one of the three texts, so each text has to be checked
  // by itself.
  for (const auto& c : cases) {
    EXPECT_FALSE(manager_->GenerateCertificate(c.common_name, c.organisation, c.email)) << c.organisation;
  }
  EXPECT_TRUE(std::filesystem::is_empty(home_.path())) << "no key, request, certificate or configuration";
}

TEST(LocalHostName, FitsOrFails) {
  const std::string name = os::HostName();
  ASSERT_FALSE(name.empty());
  char buffer[256] = {};
  ASSERT_TRUE(GetLocalHostName(buffer, sizeof buffer));
  EXPECT_EQ(buffer, name);
  // One character more than the name, for the closing zero: the smallest buffer that is enough.
  std::vector<char> exact(name.size() + 1);
  EXPECT_TRUE(GetLocalHostName(exact.data(), exact.size()));
  EXPECT_FALSE(GetLocalHostName(exact.data(), name.size())) << "one character short";
  // A size of 0 has no room even for the closing zero.
  EXPECT_FALSE(GetLocalHostName(buffer, 0));
}

}  // namespace
