// Masking on a node whose default rule admits every initiator, as a node is set up: a volume
// the provider makes through CreateOrModifyElementFromStoragePool is refused to every initiator
// until ExposePaths, then read by the exposed ones only, and by none once HidePaths took them
// back (libiscsi logins and reads), not even through a session opened before; a device the
// provider did not make keeps the access it had.

#include <string>
#include <vector>

#include "tests/cim_provider/tests/provider_volumes_fixture.h"

namespace cim_provider_e2e {
namespace {

constexpr char kOwnTarget[] = "iqn.2026-12.local.lumivane:own";

class ProviderMasking : public ProviderVolumes {
 protected:
  const char* NodeDefaultAccess() const override { return "allow"; }
  // A device of the pool on a target of the administrator's.
  void PrepareService() override {
    ASSERT_EQ(control_.Line(std::string("addtarget -name:\"") + kOwnTarget + "\" -alias:\"own\"").rfind("200", 0), 0u);
    ASSERT_NE(control_.Line("control Vorlanset -CreateImage:\"C:\\images\\own.img\" -Size:\"1\"").find("Completed"),
              std::string::npos);
    const std::string added = control_.Line(std::string("add own ") + kOwnTarget +
                                            " -file:\"C:\\images\\own.img\" -PoolName:\"gold\" -Eui64Id:\"eui-own\"");
    ASSERT_EQ(added.rfind("200", 0), 0u) << added;
  }
  // Who of host A and host B reads the target's LUN 0.
  std::vector<bool> Readers(const std::string& target) {
    const std::vector<uint8_t> data(512, 0x3C);
    std::vector<bool> readers;
    for (const std::string& host : {kHostA, kHostB}) readers.push_back(LogsIn(target, host, &data));
    return readers;
  }
  // The names of the server's access rules in their order.
  std::vector<std::string> RuleNames() {
    std::vector<std::string> names;
    for (const std::string& line : test_support::LinesOf(control_.Line("acl -cmd:\"list\""))) {
      if (line.rfind("name=", 0) == 0) names.push_back(line.substr(5));
    }
    return names;
  }
};

TEST_F(ProviderMasking, ANewVolumeIsReadByTheExposedInitiatorsOnlyAndByNoneOnceHidden) {
  using Hosts = std::vector<bool>;
  EXPECT_EQ(Readers(kOwnTarget), (Hosts{true, true})) << "the node admits everyone";
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + ConcretePool("gold")), 0);
  const std::string target = TargetName("vol1");
  const std::string masking = "SMI-S_masking_" + target;
  EXPECT_EQ(Readers(target), (Hosts{false, false})) << "refused to every initiator before ExposePaths";
  EXPECT_EQ(RuleNames(), std::vector<std::string>{masking});

  const std::string volume = VolumeName("vol1.img");
  ASSERT_EQ(PathsValue("ExposePaths", volume, {kHostA}), 0);
  EXPECT_EQ(Readers(target), (Hosts{true, false})) << "the exposed initiator alone";
  ASSERT_EQ(PathsValue("ExposePaths", "", {kHostB}, target), 0);
  EXPECT_EQ(Readers(target), (Hosts{true, true}));
  const std::vector<std::string> rules = RuleNames();
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules.back(), masking) << "the masking rule stays behind the initiators' rules";

  ASSERT_EQ(PathsValue("HidePaths", "", {kHostA, kHostB}, target), 0);
  EXPECT_EQ(Readers(target), (Hosts{false, false})) << "read by none once hidden";
  EXPECT_EQ(RuleNames(), std::vector<std::string>{masking});

  // A device the provider did not make keeps its access: exposing it adds an initiator's rule
  // and no masking.
  ASSERT_EQ(PathsValue("ExposePaths", VolumeName("own.img"), {kHostA}), 0);
  EXPECT_EQ(Readers(kOwnTarget), (Hosts{true, true}));
  EXPECT_EQ(RuleNames().size(), 2u);

  // Hiding the volume from its target removes the target, and the masking rule with it.
  ASSERT_EQ(PathsValue("HidePaths", volume, {}, target), 0);
  EXPECT_FALSE(HasTarget(target));
  for (const std::string& name : RuleNames()) EXPECT_NE(name, masking);
  // Exposed again, the volume gets a new target of its own (named for its element name),
  // masked as well.
  ASSERT_EQ(PathsValue("ExposePaths", volume, {kHostB}), 0);
  const std::string again = TargetName("vol1.img");
  ASSERT_TRUE(HasTarget(again)) << Targets();
  EXPECT_EQ(Readers(again), (Hosts{false, true}));
  EXPECT_EQ(RuleNames().back(), "SMI-S_masking_" + again);
}

// HidePaths takes the initiators' access away at once: a session of a hidden initiator that was
// reading before it reads and writes no more (and logs in no more), while the session of an
// initiator still exposed goes on.
TEST_F(ProviderMasking, ASessionOpenBeforeHidePathsGetsNoFurtherReadOrWrite) {
  ASSERT_EQ(Created("vol3", std::to_string(kMiB), ",InPool=" + ConcretePool("gold")), 0);
  const std::string target = TargetName("vol3");
  ASSERT_EQ(PathsValue("ExposePaths", VolumeName("vol3.img"), {kHostA, kHostB}), 0);
  storage_service::e2e::IscsiSession hidden, exposed;
  std::string error;
  ASSERT_TRUE(hidden.Connect(iscsi_port_, target, kHostA, &error)) << error;
  ASSERT_TRUE(exposed.Connect(iscsi_port_, target, kHostB, &error)) << error;
  std::vector<uint8_t> read;
  ASSERT_TRUE(hidden.Read(0, 512, &read));
  ASSERT_TRUE(exposed.Read(0, 512, &read));

  ASSERT_EQ(PathsValue("HidePaths", "", {kHostA}, target), 0);
  const std::vector<uint8_t> data(512, 0x7E);
  EXPECT_FALSE(hidden.Read(0, 512, &read)) << "the hidden initiator's session read";
  EXPECT_FALSE(hidden.Write(0, data)) << "and wrote";
  EXPECT_FALSE(LogsIn(target, kHostA));
  EXPECT_TRUE(exposed.Write(0, data));
  EXPECT_TRUE(exposed.Read(0, 512, &read));
  EXPECT_EQ(read, data);
}

// A DeviceAccesses value outside 0..4 is no access mode: the call is refused (5) before
// anything is made; the modes the schema maps are taken.
TEST_F(ProviderMasking, ADeviceAccessOutsideTheSchemasValuesIsRefused) {
  ASSERT_EQ(Created("vol2", std::to_string(kMiB), ",InPool=" + ConcretePool("gold")), 0);
  const std::string volume = VolumeName("vol2.img");
  const auto expose = [&](const std::vector<std::string>& accesses) {
    std::string values;
    for (const std::string& access : accesses) values += "<VALUE>" + access + "</VALUE>";
    return ReturnOf(RawCall("ExposePaths", Texts("LUNames", {volume}) + Texts("InitiatorPortIDs", {kHostA}) +
                                               "<PARAMVALUE NAME=\"DeviceAccesses\" PARAMTYPE=\"uint16\"><VALUE.ARRAY>" +
                                               values + "</VALUE.ARRAY></PARAMVALUE>"),
                    nullptr);
  };
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"5"}, std::vector<std::string>{"2", "16000"}, std::vector<std::string>{"65535"}}) {
    EXPECT_EQ(expose(refused), 5) << refused.back();
    EXPECT_EQ(RuleNames().size(), 1u) << "nothing added for " << refused.back();
    EXPECT_EQ(Readers(TargetName("vol2")), (std::vector<bool>{false, false}));
  }
  EXPECT_EQ(expose({"0", "2", "3", "4"}), 0);
  EXPECT_EQ(Readers(TargetName("vol2")), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace cim_provider_e2e
