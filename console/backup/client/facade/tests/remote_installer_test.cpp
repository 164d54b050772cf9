// The agent's remote installation and the connectivity test through a scripted remote-host
// layer: every step's failure and its text, hosts refused before anything runs, the share
// cancelled on every path once connected, and the platform's own layer answering that it
// cannot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/facade/remote_installer.h"
#include "platform/os/remote_host.h"

namespace {

// Answers each step as the test scripts it and records every call (never the password itself).
class ScriptedAdministration : public os::RemoteAdministration {
 public:
  os::ErrorCode AddShareConnection(const std::string& host, const std::string& user,
                                   const std::string& password, const std::string& domain) override {
    calls.push_back("add " + host + " " + domain + "\\" + user);
    passwordsSeen.push_back(password);
    if (addResult == 0) ++sharesOpen;
    return addResult;
  }
  os::ErrorCode CancelShareConnection(const std::string& host) override {
    calls.push_back("cancel " + host);
    --sharesOpen;
    return 0;
  }
  os::ErrorCode CopyToShare(const std::string& host, const std::string& path,
                            const std::string& fileName) override {
    calls.push_back("copy " + path + " to " + host + " as " + fileName);
    return copyResult;
  }
  int32_t ConnectManagement(const std::string& host, const std::string&, const std::string&,
                            const std::string&, bool local) override {
    calls.push_back(std::string("management ") + host + (local ? " local" : " remote"));
    return managementResult;
  }
  InstallSteps InstallProduct(const std::string& location, const std::string& options) override {
    calls.push_back("install " + location + " " + options);
    return steps;
  }
  std::string WindowsFolder() const override { return "C:\\Windows"; }
  std::string ErrorText(os::ErrorCode code) const override {
    return "error " + std::to_string(code);
  }

  os::ErrorCode addResult = 0;
  os::ErrorCode copyResult = 0;
  int32_t managementResult = 0;
  InstallSteps steps;
  std::vector<std::string> calls;
  std::vector<std::string> passwordsSeen;
  int sharesOpen = 0;
};

constexpr char kPackage[] = "D:\\packages\\agent.msi";
constexpr char kPassword[] = "Hunter2!";

class BackupTransportRemoteInstall : public ::testing::Test {
 protected:
  int32_t Install(const std::string& host, const std::string& package = kPackage) {
    RemoteInstaller installer;
    return installer.RemoteInstall(host, "backup", kPassword, "CORP", package, 0, errorText_);
  }

  ScriptedAdministration remote_;
  os::ScopedRemoteAdministration seat_{remote_};
  std::string errorText_;
};

TEST_F(BackupTransportRemoteInstall, ARemoteHostGetsThePackageCopiedAndInstalledWithItsAddress) {
  EXPECT_EQ(Install("hv2.corp.local"), 0) << errorText_;
  EXPECT_EQ(remote_.calls, (std::vector<std::string>{
                               "add hv2.corp.local CORP\\backup",
                               "management hv2.corp.local remote",
                               "copy D:\\packages\\agent.msi to hv2.corp.local as agent.msi",
                               "cancel hv2.corp.local",
                               "install C:\\Windows\\agent.msi SERVERADDRESS=hv2.corp.local",
                           }));
  EXPECT_EQ(remote_.sharesOpen, 0);
  EXPECT_EQ(remote_.passwordsSeen, std::vector<std::string>{kPassword});
}

TEST_F(BackupTransportRemoteInstall, ALocalHostInstallsFromThePathWithoutShareOrCopy) {
  EXPECT_EQ(Install("127.0.0.1"), 0) << errorText_;
  EXPECT_EQ(remote_.calls, (std::vector<std::string>{
                               "management 127.0.0.1 local",
                               "install D:\\packages\\agent.msi SERVERADDRESS=127.0.0.1",
                           }));
}

TEST_F(BackupTransportRemoteInstall, EachFailingStepGivesItsTextAndTheShareIsAlwaysCancelled) {
  struct Row {
    const char* step;
    void (*script)(ScriptedAdministration&);
    int32_t result;
    const char* text;
  };
  const Row rows[] = {
      {"the share refuses the logon", [](ScriptedAdministration& r) { r.addResult = 1326; },
       static_cast<int32_t>(0x8007052E),
       "Failed to connect to host hv2. error 1326(0x8007052e)"},
      {"the management service refuses", [](ScriptedAdministration& r) {
         r.managementResult = static_cast<int32_t>(0x80070005);
       },
       static_cast<int32_t>(0x80070005), "Failed to connect to host hv2. error 5(0x80070005)"},
      {"the copy fails", [](ScriptedAdministration& r) { r.copyResult = 112; },
       static_cast<int32_t>(0x80070070),
       "RemoteInstall: Failed to transfer file to the host hv2. error 112(0x80070070)"},
      {"the product class is missing", [](ScriptedAdministration& r) {
         r.steps.getClass = static_cast<int32_t>(0x80041002);
       },
       static_cast<int32_t>(0x80041002),
       "RemoteInstall: Failed to install msi to the host hv2. error 2147749890(0x80041002)"},
      {"the method fails", [](ScriptedAdministration& r) {
         r.steps.execute = static_cast<int32_t>(0x80041001);
       },
       static_cast<int32_t>(0x80041001),
       "RemoteInstall: Failed to install msi to the host hv2. error 2147749889(0x80041001)"},
      {"the installer refuses the package", [](ScriptedAdministration& r) { r.steps.returnValue = 1603; },
       static_cast<int32_t>(0x80070643),
       "RemoteInstall: Failed to install msi to the host hv2. error 1603(0x80070643)"},
  };
  for (const Row& row : rows) {
    remote_ = ScriptedAdministration();
    row.script(remote_);
    EXPECT_EQ(Install("hv2"), row.result) << row.step;
    EXPECT_EQ(errorText_, row.text) << row.step;
    EXPECT_EQ(remote_.sharesOpen, 0) << row.step;
    EXPECT_EQ(errorText_.find(kPassword), std::string::npos) << row.step;
  }
  // A package path without a backslash fails the copy, and the share is still cancelled.
  remote_ = ScriptedAdministration();
  EXPECT_EQ(Install("hv2", "agent.msi"), RemoteInstaller::kInvalidArgument);
  EXPECT_EQ(remote_.sharesOpen, 0);
}

TEST_F(BackupTransportRemoteInstall, AHostThatIsNoNameOrAddressIsRefusedBeforeAnythingRuns) {
  const std::string hostile[] = {
      "", "hv2 SERVERADDRESS=evil", "hv2\" /qn", "hv2;calc", "-hv2", "hv2-", "a..b",
      "1.2.3", "256.1.1.1", std::string(64, 'a') + ".local", std::string(254, 'a'),
      std::string("hv\0" "2", 4), "hv2\r\n", "h\xc3\xa9",
  };
  for (const std::string& host : hostile) {
    remote_ = ScriptedAdministration();
    EXPECT_EQ(Install(host), RemoteInstaller::kInvalidArgument) << host;
    EXPECT_TRUE(remote_.calls.empty()) << host;
    BackupFacade::TestConnectivityStatus status = BackupFacade::kConnected;
    EXPECT_EQ(BackupFacade::TestConnectivity(host, "backup", kPassword, "CORP", status), 1) << host;
    EXPECT_EQ(status, BackupFacade::kNotFound) << host;
    EXPECT_TRUE(remote_.calls.empty()) << host;
  }
  for (const std::string& host : {std::string("hv2"), std::string("hv-2.corp.local"), std::string("10.0.0.5"), std::string(63, 'a')}) {
    EXPECT_TRUE(RemoteInstaller::IsValidHost(host)) << host;
  }
}

TEST_F(BackupTransportRemoteInstall, TheConnectivityTestsStatusNamesWhyAndTheShareIsCancelled) {
  struct Row {
    os::ErrorCode share;
    BackupFacade::TestConnectivityStatus status;
  };
  const Row rows[] = {
      {0, BackupFacade::kConnected},
      {1326, BackupFacade::kLogonFailed},
      {5, BackupFacade::kAccessDenied},
      {53, BackupFacade::kNotFound},
  };
  for (const Row& row : rows) {
    remote_ = ScriptedAdministration();
    remote_.addResult = row.share;
    BackupFacade::TestConnectivityStatus status = BackupFacade::kConnected;
    EXPECT_EQ(BackupFacade::TestConnectivity("hv2", "backup", kPassword, "CORP", status),
              row.share == 0 ? 0 : 1);
    EXPECT_EQ(status, row.status) << row.share;
    EXPECT_EQ(remote_.sharesOpen, 0) << row.share;
  }
  // Missing credentials: nothing runs.
  remote_ = ScriptedAdministration();
  BackupFacade::TestConnectivityStatus status = BackupFacade::kConnected;
  EXPECT_EQ(BackupFacade::TestConnectivity("hv2", "", kPassword, "CORP", status), 1);
  EXPECT_TRUE(remote_.calls.empty());
}

TEST(BackupTransportRemoteHostLayer, ThePlatformsOwnLayerAnswersThatItCannot) {
  RemoteInstaller installer;
  std::string text;
  EXPECT_EQ(installer.RemoteInstall("hv2", "backup", kPassword, "CORP", kPackage, 0, text),
            static_cast<int32_t>(0x80070032));
  EXPECT_NE(text.find("not supported on this platform"), std::string::npos) << text;
  BackupFacade::TestConnectivityStatus status = BackupFacade::kConnected;
  EXPECT_EQ(BackupFacade::TestConnectivity("hv2", "backup", kPassword, "CORP", status), 1);
  EXPECT_EQ(status, BackupFacade::kNotFound);
  const os::RemoteHostTest test = os::TestRemoteAdministration("hv2", "backup", kPassword, "CORP");
  EXPECT_FALSE(test.succeeded);
  EXPECT_NE(test.text.find("not supported on this platform"), std::string::npos);
  EXPECT_EQ(test.text.find(kPassword), std::string::npos);
}

}  // namespace
