// The model that refresh passes build from a storage service holding devices, targets, SMI-S
// access rules and a device no pool owns, as wbemcli reads it through lumivane-cim-server: the
// volumes, SPCs, units, hardware IDs and privileges; every class the provider serves answers an
// enumeration without error; and every association with instances is followed from both ends.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cim_provider/tests/provider_fixture.h"
#include "tests/support/control_line/control_line_session.h"
#include "tests/support/file_lines.h"

namespace cim_provider_e2e {
namespace {

const std::string kRefreshedHost = "Node_A1";
const std::string kRefreshedTarget = "iqn.2026-12.local.lumivane:cim-t1";
const std::string kRefreshedSecondTarget = "iqn.2026-12.local.lumivane:cim-t2";
const std::string kRefreshedInitiator = "iqn.2026-12.local.lumivane:host-a";

// One reference of an association path as wbemcli prints it: the feature, and the object it
// names as its namespace and its path there.
struct AssociationEnd {
  std::string role, name_space, object;
};

// The index past the quoted text that starts at `at` (escapes skipped).
size_t PastQuoted(const std::string& line, size_t at) {
  size_t i = at + 1;
  while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
  return i + 1;
}

// Whether the text at `at` is `Name="`: a key of the same object, not the next reference.
bool KeyFollows(const std::string& line, size_t at) {
  const size_t equals = line.find('=', at);
  return equals != std::string::npos && equals + 1 < line.size() && line[equals + 1] == '"';
}

// The references of `line`, "host:port/ns:Class.Role=Class.Key="v",...,Role=//host/ns:Class...":
// an object runs on while its keys follow, and names another namespace with a "//host/ns:" head.
std::vector<AssociationEnd> AssociationEndsOf(const std::string& line) {
  std::vector<AssociationEnd> ends;
  size_t at = line.find(":LUMIVANE_");
  at = at == std::string::npos ? std::string::npos : line.find('.', at);
  while (at != std::string::npos && ++at < line.size()) {
    const size_t equals = line.find('=', at);
    if (equals == std::string::npos || equals + 1 >= line.size()) break;
    AssociationEnd end{line.substr(at, equals - at), "root/lumivane", ""};
    size_t i = equals + 1;
    if (line[i] == '"') {  // a plain key of the association
      i = PastQuoted(line, i);
      at = i < line.size() && line[i] == ',' ? i : std::string::npos;
      continue;
    }
    if (line.compare(i, 2, "//") == 0) {
      const size_t slash = line.find('/', i + 2);
      const size_t colon = line.find(':', slash);
      if (slash == std::string::npos || colon == std::string::npos) break;
      end.name_space = line.substr(slash + 1, colon - slash - 1);
      i = colon + 1;
    }
    const size_t start = i;
    i = line.find('.', i);
    while (i != std::string::npos && ++i < line.size()) {
      const size_t value = line.find('=', i);
      if (value == std::string::npos || value + 1 >= line.size() || line[value + 1] != '"') break;
      i = PastQuoted(line, value + 1);
      if (i >= line.size() || line[i] != ',' || !KeyFollows(line, i + 1)) break;
    }
    end.object = line.substr(start, (i == std::string::npos ? line.size() : i) - start);
    ends.push_back(end);
    at = i < line.size() && line[i] == ',' ? i : std::string::npos;
  }
  return ends;
}

class ProviderRefresh : public ProviderFixture {
 protected:
  void SetUp() override {
    ProviderFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartStorageServiceAndLogIn(&control_));
    OwnDevice("vol1", kRefreshedTarget);
    OwnDevice("vol2", kRefreshedTarget);
    OwnDevice("loose", "");
    Device("foreign", kRefreshedSecondTarget, "-Eui64Id:\"eui-foreign\"");  // no pool: not the provider's
    Rule("SMI-S_a_t1", kRefreshedInitiator, kRefreshedTarget, "allow");
    Rule("SMI-S_a_t2", kRefreshedInitiator, kRefreshedSecondTarget, "allow");
    Rule("console", "iqn.2026-12.local.lumivane:host-b", kRefreshedTarget, "allow");
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration(kRefreshedHost, 3, true, "C:\\images"));
    ASSERT_NO_FATAL_FAILURE(StartCimServer());
    WaitForPass(0);
  }

  void Device(const std::string& name, const std::string& target, const std::string& pairs) {
    AddDevice(control_, name, target, pairs);
  }
  void OwnDevice(const std::string& name, const std::string& target) {
    Device(name, target, "-PoolName:\"gold\" -Eui64Id:\"eui-" + name + "\"");
  }
  void Rule(const std::string& name, const std::string& source, const std::string& destination,
            const std::string& action) {
    const std::string reply = control_.Line("acl -cmd:\"insert\" -name:\"" + name + "\" -source:\"" + source +
                                            "\" -destination:\"" + destination + "\" -interface:\"\" -action:\"" +
                                            action + "\"");
    EXPECT_EQ(reply.rfind("200", 0), 0u) << reply;
  }

  std::vector<std::string> Names(const std::string& class_name, const std::string& name_space = "root/lumivane") {
    RunResult names = Wbemcli({"ein"}, name_space, class_name);
    EXPECT_EQ(names.exit_status, 0) << class_name << ":\n" << names.output;
    return test_support::LinesOf(names.output);
  }

  test_support::ControlLineSession control_;
};

TEST_F(ProviderRefresh, DevicesTargetsAndRulesAppearAsVolumesSPCsUnitsAndPrivileges) {
  const std::vector<std::string> volumes = Names("LUMIVANE_StorageVolume");
  EXPECT_EQ(volumes.size(), 3u);
  const std::string vol1 = Wbemcli({"ei"}, "root/lumivane", "LUMIVANE_StorageVolume").output;
  EXPECT_EQ(LinesHolding(vol1, "NumberOfBlocks=2048").size(), 3u) << vol1;
  EXPECT_EQ(LinesHolding(vol1, "eui-foreign").size(), 0u) << vol1;
  EXPECT_EQ(Names("LUMIVANE_iSCSINode").size(), 2u) << "both targets, the one with no volume of ours too";
  EXPECT_EQ(Names("LUMIVANE_ProtocolControllerForUnit").size(), 2u);
  EXPECT_EQ(Names("LUMIVANE_StorageHardwareID").size(), 1u);
  EXPECT_EQ(Names("LUMIVANE_AuthorizedPrivilege").size(), 2u);
  EXPECT_EQ(Names("LUMIVANE_AuthorizedTarget").size(), 2u);
}

TEST_F(ProviderRefresh, EveryClassEnumeratesAndEveryAssociationIsFollowedFromBothEnds) {
  RunResult classes = Wbemcli({"ecn"}, "root/lumivane", "");
  ASSERT_EQ(classes.exit_status, 0) << classes.output;
  std::vector<std::string> served;
  for (const std::string& line : test_support::LinesOf(classes.output)) {
    const size_t at = line.find("LUMIVANE_");
    if (at != std::string::npos) served.push_back(line.substr(at));
  }
  ASSERT_EQ(served.size(), 147u);
  std::map<std::string, std::vector<std::string>> instances;  // class -> instance names
  size_t with_instances = 0;
  for (const std::string& class_name : served) {
    if (class_name.find("Indication") != std::string::npos || class_name.rfind("LUMIVANE_Inst", 0) == 0) continue;
    RunResult all = Wbemcli({"ei"}, "root/lumivane", class_name);
    EXPECT_EQ(all.exit_status, 0) << class_name << ":\n" << all.output;
    instances[class_name] = Names(class_name);
    with_instances += !instances[class_name].empty();
  }
  EXPECT_GE(with_instances, 50u);

  size_t followed = 0;
  for (const auto& [class_name, names] : instances) {
    if (names.empty()) continue;
    const std::vector<AssociationEnd> ends = AssociationEndsOf(names[0]);
    if (class_name == "LUMIVANE_HostedConcretePool") {
      EXPECT_EQ(ends.size(), 2u) << names[0];
    }
    if (ends.size() != 2) continue;  // not an association
    for (const AssociationEnd& end : ends) {
      RunResult associated = Wbemcli({"ain", "-ac", class_name}, end.name_space, end.object);
      EXPECT_EQ(associated.exit_status, 0) << class_name << " from " << end.role << ":\n" << associated.output;
      EXPECT_FALSE(associated.output.empty()) << class_name << " from " << end.role << " " << end.object;
      RunResult references = Wbemcli({"rin", "-arc", class_name}, end.name_space, end.object);
      EXPECT_EQ(references.exit_status, 0) << class_name << " from " << end.role << ":\n" << references.output;
      EXPECT_FALSE(references.output.empty()) << class_name << " from " << end.role << " " << end.object;
    }
    ++followed;
  }
  EXPECT_GE(followed, 30u);
}

}  // namespace
}  // namespace cim_provider_e2e
