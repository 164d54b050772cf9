// Outside names reaching object paths: devices, targets and access rules with quotes,
// backslashes, markup and very long texts, all in the model and every path wbemcli can carry
// leading back to its instance; a stored id that is not UTF-8; a service killed between
// passes; hundreds of devices.

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cim_provider/tests/provider_fixture.h"
#include "tests/support/control_line/control_line_session.h"
#include "tests/support/file_lines.h"

namespace cim_provider_e2e {
namespace {

const std::string kHostileHost = "Node_A1";

class ProviderHostile : public ProviderFixture {
 protected:
  void SetUp() override {
    ProviderFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartStorageServiceAndLogIn(&control_));
  }
  void Start() {
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration(kHostileHost, 3, true, "C:\\images"));
    ASSERT_NO_FATAL_FAILURE(StartCimServer());
    WaitForPass(0);
  }
  // Whether the service took the device.
  bool Device(const std::string& name, const std::string& target, const std::string& eui) {
    const std::string file = "C:\\images\\d" + std::to_string(++devices_) + ".img";
    control_.Line("control Vorlanset -CreateImage:\"" + file + "\" -Size:\"1\"");
    const std::string reply = control_.Line("add " + name + (target.empty() ? "" : " " + target) + " -file:\"" +
                                            file + "\" -PoolName:\"gold\" -Eui64Id:\"" + eui + "\"");
    return reply.rfind("200", 0) == 0;
  }
  bool Rule(const std::string& name, const std::string& source, const std::string& destination) {
    const std::string reply = control_.Line("acl -cmd:\"insert\" -name:\"" + name + "\" -source:\"" + source +
                                            "\" -destination:\"" + destination +
                                            "\" -interface:\"\" -action:\"allow\"");
    return reply.rfind("200", 0) == 0;
  }
  std::vector<std::string> Names(const std::string& class_name) {
    RunResult names = Wbemcli({"ein"}, "root/lumivane", class_name);
    EXPECT_EQ(names.exit_status, 0) << class_name << ":\n" << names.output;
    return test_support::LinesOf(names.output);
  }
  // Every enumerated path of `class_name` gets its instance back, but those naming a text that
  // wbemcli cannot carry.
  template <class Cases>
  void PathsLeadBack(const std::string& class_name, const Cases& cases) {
    for (const std::string& line : Names(class_name)) {
      bool carried = true;
      for (const auto& c : cases) {
        // wbemcli prints a backslash doubled: the text up to its first one names the case.
        const std::string shown = c.text.substr(0, c.text.find('\\'));
        if (!c.carried_by_wbemcli && line.find(shown) != std::string::npos) carried = false;
      }
      if (!carried) continue;
      const size_t colon = line.find(":LUMIVANE_");
      ASSERT_NE(colon, std::string::npos) << line;
      RunResult got = Wbemcli({"gi"}, "root/lumivane", line.substr(colon + 1));
      EXPECT_EQ(got.exit_status, 0) << line << "\n" << got.output;
    }
  }

  test_support::ControlLineSession control_;
  int devices_ = 0;
};

TEST_F(ProviderHostile, HostileNamesReachPathsThatLeadBack) {
  struct Case {
    std::string text;
    bool carried_by_wbemcli;  // wbemcli neither unescapes backslashes nor escapes markup in a path it is given
  };
  const std::vector<Case> cases = {{"q'uote", true},          {std::string(700, 'x'), true},
                                   {"semi;colon,comma=eq", true}, {"back\\slash", false},
                                   {"trail\\", false},          {"m<ark>&amp;up", false}};
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string target = "iqn.2026-12.local.lumivane:t" + std::to_string(i);
    ASSERT_TRUE(Device("v" + std::to_string(i), target, "eui-" + cases[i].text)) << cases[i].text;
    ASSERT_TRUE(Rule("SMI-S_" + cases[i].text, "iqn.2026-12.local.lumivane:" + cases[i].text, target));
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Names("LUMIVANE_StorageVolume").size(), cases.size());
  EXPECT_EQ(Names("LUMIVANE_StorageHardwareID").size(), cases.size());
  EXPECT_EQ(Names("LUMIVANE_AuthorizedPrivilege").size(), cases.size());
  for (const char* name : {"LUMIVANE_StorageVolume", "LUMIVANE_StorageHardwareID", "LUMIVANE_AuthorizedPrivilege",
                           "LUMIVANE_iSCSINode", "LUMIVANE_AuthorizedTarget", "LUMIVANE_AuthorizedSubject"}) {
    SCOPED_TRACE(name);
    PathsLeadBack(name, cases);
  }
}

// An id an older file holds with bytes that are not UTF-8 hides no volume: the service lists
// it with replacements, and the pass reads the whole list.
TEST_F(ProviderHostile, AStoredIdThatIsNotUtf8HidesNoVolume) {
  ASSERT_TRUE(Device("v1", "iqn.2026-12.local.lumivane:t1", "eui-v1"));
  ASSERT_TRUE(Device("v2", "iqn.2026-12.local.lumivane:t2", "eui-v2"));
  service_.Stop(SIGTERM);
  const std::string devices = data_.Path("config/devices.conf");
  std::ifstream file(devices, std::ios::binary);
  std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  file.close();
  const size_t id = stored.find("eui-v1");
  ASSERT_NE(id, std::string::npos) << stored;
  stored.insert(id + 6, "\xff\xfe");
  std::ofstream(devices, std::ios::binary | std::ios::trunc) << stored;
  ASSERT_NO_FATAL_FAILURE(StartStorageService());
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Names("LUMIVANE_StorageVolume").size(), 2u);
  EXPECT_EQ(Names("LUMIVANE_iSCSINode").size(), 2u);
}

// A pass that cannot reach the service leaves no model behind to be served as current.
TEST_F(ProviderHostile, ServiceKilledBetweenPassesLeavesNoStaleModel) {
  ASSERT_TRUE(Device("v1", "iqn.2026-12.local.lumivane:t1", "eui-v1"));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(Names("LUMIVANE_StorageVolume").size(), 1u);
  size_t at = std::filesystem::file_size(LogPath());
  service_.Stop(SIGKILL);
  at = WaitForLog("Connection to Lumivane Service can't be established.", at);
  WaitForPass(at);
  EXPECT_TRUE(Names("LUMIVANE_StorageVolume").empty());
  EXPECT_TRUE(server_->IsRunning());
}

TEST_F(ProviderHostile, HundredsOfDevicesOnFiftyTargets) {
  constexpr int kCount = 300;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(Device("v" + std::to_string(i), "iqn.2026-12.local.lumivane:t" + std::to_string(i % 50),
                       "eui-" + std::to_string(i)));
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Names("LUMIVANE_StorageVolume").size(), static_cast<size_t>(kCount));
  EXPECT_EQ(Names("LUMIVANE_iSCSINode").size(), 50u);
  EXPECT_EQ(Names("LUMIVANE_ProtocolControllerForUnit").size(), static_cast<size_t>(kCount));
}

}  // namespace
}  // namespace cim_provider_e2e
