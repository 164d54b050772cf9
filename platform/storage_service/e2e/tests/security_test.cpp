// A target's CHAP credentials and initiator access list, as the daemon keeps them in its data
// folder, decide who logs in; no secret reaches the service log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"

namespace storage_service::e2e {
namespace {

namespace fs = std::filesystem;

// The fixture writes one data folder with a target that has CHAP records and one allowed
// initiator, and starts a daemon on it. The test then opens a fresh iSCSI session for each case
// and compares whether the login succeeded with what those records should decide. The log is
// searched after the last login, so it covers refused attempts as well as admitted ones.
constexpr char kTarget[] = "iqn.2026-12.local.lumivane:secured";
constexpr char kAllowed[] = "iqn.2026-12.local.lumivane:alice-host";
constexpr char kSecret[] = "alice-secret-12";
constexpr char kTargetSecret[] = "target-secret-34";

class SecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A std::string, because joining a literal such as "target\t" to the array kTarget with +
    // would not compile.
    const std::string target = kTarget;
    // Secrets in the clear, as an older file holds them: read, and sealed at the next change.
    PrepareDataFolder(folder_.path(), "secured.img", 8,
                      "device\tsecured-disk\tVorlanset\tfile\tC:\\secured.img\n",
                      "target\t" + target + "\tsecured\tdeny\n" +
                          "lun\t" + target + "\t0\tsecured-disk\n" +
                          "chap\t" + target + "\tinitiator\talice\t" + kSecret + "\n" +
                          "chap\t" + target + "\ttarget\tsecured-target\t" + kTargetSecret + "\n" +
                          "access\t" + target + "\t\t" + kAllowed + "\n");
    std::string error;
    port_ = daemon_.StartReady(LoopbackArguments(folder_.path()), &error);
    // Port 0 means the daemon did not get ready. A fatal failure in SetUp makes GoogleTest skip
    // the test body, so no case runs against a dead port.
    ASSERT_NE(port_, 0) << error;
  }

  std::string ServiceLog() {
    std::ifstream in(fs::path(folder_.path()) / "logs" / "service.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Members are destroyed in reverse order, so the daemon object goes before the folder its
  // process works in.
  TemporaryFolder folder_;
  DaemonProcess daemon_;
  uint16_t port_ = 0;
};

TEST_F(SecurityTest, ChapAndTheAccessListDecideWhoLogsIn) {
  using Chap = IscsiSession::Chap;
  struct Case {
    const char* what;
    const char* initiator;
    // Empty for a login without CHAP. In a Chap, the last two strings are the name and secret
    // expected back from the target; left empty, they make the login one-way.
    std::optional<Chap> chap;
    bool admitted;
  } cases[] = {
      {"the listed initiator with its secret", kAllowed, Chap{"alice", kSecret, "", ""}, true},
      {"mutual CHAP with the target's secret", kAllowed,
       Chap{"alice", kSecret, "secured-target", kTargetSecret}, true},
      {"a wrong secret", kAllowed, Chap{"alice", "guess", "", ""}, false},
      {"no CHAP at all", kAllowed, std::nullopt, false},
      {"mutual CHAP expecting another target secret", kAllowed,
       Chap{"alice", kSecret, "secured-target", "not-the-target"}, false},
      {"an initiator the list does not hold", "iqn.2026-12.local.lumivane:mallory",
       Chap{"alice", kSecret, "", ""}, false},
  };
  for (const Case& c : cases) {
    IscsiSession session;
    std::string error;
    const bool admitted = session.Connect(port_, kTarget, c.initiator, &error, c.chap ? &*c.chap : nullptr);
    EXPECT_EQ(admitted, c.admitted) << c.what << ": " << error;
    // Tests the real outcome, not the expected one: a case that was wrongly refused is reported
    // once above, and the loop goes on without reading from a session that never logged in.
    if (admitted) {
      std::vector<uint8_t> block;
      EXPECT_TRUE(session.Read(0, 512, &block)) << c.what;
    }
  }
  const std::string log = ServiceLog();
  EXPECT_EQ(log.find(kSecret), std::string::npos) << log;
  EXPECT_EQ(log.find(kTargetSecret), std::string::npos) << log;
  EXPECT_EQ(daemon_.Terminate(), 0) << daemon_.output();
}

}  // namespace
}  // namespace storage_service::e2e
