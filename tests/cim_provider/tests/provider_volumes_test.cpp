// Volumes and paths made through the provider's methods, called by wbemcli over loopback as an
// SMI-S client calls them: CreateOrModifyElementFromStoragePool makes the image, the device and
// its target on the storage service behind the provider; ExposePaths, HidePaths and
// DeleteProtocolController give and take initiators' access, which libiscsi logins check.

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cim_provider/tests/provider_volumes_fixture.h"

namespace cim_provider_e2e {
namespace {

TEST_F(ProviderVolumes, AVolumeIsMadeWithItsImageDeviceAndTargetAndFoundAgain) {
  const std::string pool = ConcretePool("gold");
  ASSERT_FALSE(pool.empty());
  const RunResult made = Create("vol1", std::to_string(3 * kMiB + 1000), ",InPool=" + pool);
  ASSERT_EQ(ReturnValueOf(made, "CreateOrModifyElementFromStoragePool"), 0) << made.output;
  EXPECT_NE(made.output.find("Size (uint64): " + std::to_string(3 * kMiB)), std::string::npos)
      << "the size made, in whole MiB:\n" << made.output;
  EXPECT_TRUE(std::filesystem::exists(data_.Path("volumes/C/images/vol1.img")));
  EXPECT_EQ(std::filesystem::file_size(data_.Path("volumes/C/images/vol1.img")), 3 * kMiB);
  const std::string devices = control_.Line("list -what:\"devices\"");
  EXPECT_NE(devices.find("file=C:\\images\\vol1.img"), std::string::npos) << devices;
  EXPECT_NE(devices.find("PoolName=gold"), std::string::npos) << devices;
  EXPECT_TRUE(HasTarget(TargetName("vol1"))) << Targets();
  EXPECT_NE(Targets().find("TargetDevices=Vorlanset1"), std::string::npos) << Targets();

  // TheElement names the volume the model holds, with the size made.
  const size_t at = made.output.find("LUMIVANE_StorageVolume.");
  ASSERT_NE(at, std::string::npos) << made.output;
  const RunResult found = Wbemcli({"gi"}, "root/lumivane", made.output.substr(at, made.output.find('\n', at) - at));
  EXPECT_EQ(found.exit_status, 0) << found.output;
  EXPECT_NE(found.output.find("NumberOfBlocks=" + std::to_string(3 * 2048)), std::string::npos) << found.output;
  EXPECT_EQ(PropertyOf(found.output, "ElementName"), "vol1.img") << found.output;
  EXPECT_FALSE(SPCPath("vol1").empty()) << "the new target's SPC";
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_ProtocolControllerForUnit").output).size(),
            1u);

  // A name of 64 characters makes a device and a target of it, lower-cased; one of 65 is
  // refused with its reason and makes nothing (cut to its first 64, it made the same volume's
  // name again, or one another long name had already).
  const std::string longest = std::string(60, 'L') + "_012";
  EXPECT_EQ(Created(longest, std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string lowered = std::string(60, 'l') + "-012";
  EXPECT_TRUE(std::filesystem::exists(data_.Path("volumes/C/images/" + lowered + ".img")));
  EXPECT_TRUE(HasTarget(TargetName(lowered))) << Targets();
  const std::string listed = Targets();
  for (const std::string& tooLong : {longest + "3", std::string(65, 'v'), std::string(1000, 'w')}) {
    EXPECT_EQ(ReturnValueOf(Create(tooLong, std::to_string(kMiB), ",InPool=" + pool),
                            "CreateOrModifyElementFromStoragePool"),
              5)
        << tooLong.size();
    WaitForLog("ElementName '" + tooLong + "' has " + std::to_string(tooLong.size()) +
                   " characters; a volume's name may have 64 at most.",
               0);
  }
  EXPECT_EQ(Targets(), listed);
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/" + std::string(64, 'v') + ".img")));
}

TEST_F(ProviderVolumes, RefusalsCreateNothing) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string remaining = PropertyOf(Wbemcli({"gi"}, "root/lumivane", pool).output, "RemainingManagedSpace");
  ASSERT_FALSE(remaining.empty());
  const std::string existing = VolumeLine("vol1.img");
  const std::string volumePath = VolumePath("Vorlanset1");
  const struct {
    std::string name, size, more;
    long expected;
  } cases[] = {
      {"a/b", "1048576", ",InPool=" + pool, 5},
      {"a\\\\b", "1048576", ",InPool=" + pool, 5},
      {"vol 2", "1048576", ",InPool=" + pool, 5},
      {"vol2", "1048576", ",ElementType=3,InPool=" + pool, 5},
      {"vol2", "1048576", ",InPool=" + pool + ",TheElement=" + volumePath, 1},
      {"vol2", "1048576", ",InPool=" + PathOf("LUMIVANE_DiskPrimordialPool"), 5},
      {"vol2", "1048576", "", 5},
      {"vol2", std::to_string(std::stoull(remaining) + 1), ",InPool=" + pool, 4097},
      {"vol2", "1000", ",InPool=" + pool, 4097},
      {"VOL1", "1048576", ",InPool=" + pool, 5},
      {"vol2", "1048576", ",InPool=" + ConcretePool("mirror"), 4},
      {"vol2", "1048576", ",InPool=" + ConcretePool("odd"), 1},
  };
  for (const auto& c : cases) {
    // ElementType=3 after ElementType=2: wbemcli sends the last value of a parameter.
    const RunResult called = Create(c.name, c.size, c.more);
    EXPECT_EQ(ReturnValueOf(called, "CreateOrModifyElementFromStoragePool"), c.expected)
        << c.name << " " << c.size << " " << c.more << ":\n" << called.output;
  }
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageVolume").output).size(), 1u);
  EXPECT_EQ(VolumeLine("vol1.img"), existing);
  const std::string devices = control_.Line("list -what:\"devices\"");
  EXPECT_EQ(devices.find("Vorlanset2"), std::string::npos) << devices;
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/vol2.img")));
  // The mirrored pool's description names no partner: nothing is sent for it.
  WaitForLog("Can't get 'AutoSynchEnabled' parameter for Storage Pool with name 'mirror'", 0);
  WaitForLog("Failed to create HA storage volume on Lumivane Service", 0);
}

// A pool whose folder the node cannot give the space of (it does not exist there).
class ProviderVolumesWithAMissingPoolFolder : public ProviderVolumes {
 protected:
  std::vector<test_support::ProviderPool> MorePools() const override {
    return {{"lost", "Image file", std::string("C:\\no-such-folder")}};
  }
};

// A volume of that pool fails as the folder fails ("Failed"), not as a size the pool cannot
// hold, and nothing is made.
TEST_F(ProviderVolumesWithAMissingPoolFolder, AVolumeOfItFailsWithThePathsErrorNotItsSize) {
  const RunResult called = Create("vol2", std::to_string(kMiB), ",InPool=" + ConcretePool("lost"));
  EXPECT_EQ(ReturnValueOf(called, "CreateOrModifyElementFromStoragePool"), 4) << called.output;
  WaitForLog("The free space of Storage Pool 'lost' cannot be read from the Lumivane Service", 0);
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageVolume").output).size(), 0u);
  const std::string devices = control_.Line("list -what:\"devices\"");
  EXPECT_EQ(devices.find("vol2"), std::string::npos) << devices;
}

TEST_F(ProviderVolumes, ExposedPathsAdmitTheirInitiatorsOnlyAndHiddenOnesNoLonger) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  ASSERT_EQ(Created("vol2", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string vol1 = VolumeName("vol1.img"), vol2 = VolumeName("vol2.img");
  ASSERT_FALSE(vol1.empty());
  const std::string target1 = TargetName("vol1"), target2 = TargetName("vol2");
  EXPECT_FALSE(LogsIn(target1, kHostA)) << "no rule admits anyone yet";

  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA}), 0);
  const std::string rules = control_.Line("acl -cmd:\"list\"");
  EXPECT_NE(rules.find("SMI-S_"), std::string::npos) << rules;
  const std::vector<uint8_t> data(512, 0x5C);
  EXPECT_TRUE(LogsIn(target1, kHostA, &data));
  EXPECT_FALSE(LogsIn(target1, kHostB));
  EXPECT_EQ(Clustered(target1), "no");

  // Two initiators switch the target to multiple connections; one left, back to single.
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostB}), 0);
  EXPECT_EQ(Clustered(target1), "yes");
  EXPECT_TRUE(LogsIn(target1, kHostB));
  ASSERT_FALSE(SPCPath("vol1").empty());
  EXPECT_EQ(PathsValue("HidePaths", "", {kHostB}, target1), 0);
  EXPECT_EQ(Clustered(target1), "no");
  EXPECT_FALSE(LogsIn(target1, kHostB));
  EXPECT_TRUE(LogsIn(target1, kHostA));

  // An initiator on two SPCs loses only this one's access.
  EXPECT_EQ(PathsValue("ExposePaths", vol2, {kHostA}), 0);
  EXPECT_EQ(PathsValue("HidePaths", "", {kHostA}, target1), 0);
  EXPECT_FALSE(LogsIn(target1, kHostA));
  EXPECT_TRUE(LogsIn(target2, kHostA));
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageHardwareID").output).size(), 1u);
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_AuthorizedPrivilege").output).size(), 1u);

  // Hiding the last volume deletes the target and the SPC.
  std::string hidden;
  EXPECT_EQ(PathsValue("HidePaths", vol1, {}, target1, &hidden), 0);
  EXPECT_EQ(hidden.find("ProtocolControllers"), std::string::npos) << "no SPC comes back:\n" << hidden;
  EXPECT_FALSE(HasTarget(target1)) << Targets();
  EXPECT_TRUE(SPCPath("vol1").empty());
  EXPECT_FALSE(VolumeLine("vol1.img").empty()) << "the volume stays";

  // The longest iSCSI name and the EUI and NAA forms are initiators like any.
  for (const std::string& initiator : {"iqn.2026-12.local.lumivane:" + std::string(223 - 27, 'x'),
                                      std::string("eui.0123456789ABCDEF"),
                                      std::string("naa.0123456789abcdef0123456789ABCDEF")}) {
    EXPECT_EQ(PathsValue("ExposePaths", vol2, {initiator}), 0) << initiator;
  }
}

TEST_F(ProviderVolumes, BadPathRequestsAndAnExistingAliasFail) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string vol1 = VolumeName("vol1.img");
  const std::string target1 = TargetName("vol1");
  EXPECT_EQ(PathsValue("ExposePaths", "", {}), 5);
  EXPECT_EQ(PathsValue("ExposePaths", "", {kHostA}), 5) << "neither a volume nor an SPC";
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA + "|" + kHostB}), 5);
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA, ""}), 5);
  // The server reads a rule's source that is no iSCSI name as a host (every initiator there)
  // and a blank one as none (everyone).
  // Nor does any id the iSCSI naming rules do not spell: a list, an over-long name, a bad date,
  // an EUI or NAA name of the wrong length or with other than hex digits.
  for (const std::string& notOneInitiator :
       {std::string(" "), std::string("127.0.0.1"), std::string("localhost"), std::string("ALL"),
        kHostA + ";" + kHostB, kHostA + "," + kHostB, kHostA + " " + kHostB, std::string("iqn.2026-12.local.lumivane:a/b"),
        "iqn.2026-12.local.lumivane:" + std::string(100'000, 'x'),
        "iqn.2026-12.local.lumivane:" + std::string(223 - 27 + 1, 'x'), std::string("iqn.26-12.local.lumivane"),
        std::string("iqn.2026-12"), std::string("iqn.2026-12."), std::string("eui.0123456789ABCDE"),
        std::string("eui.0123456789ABCDEG"), std::string("naa.0123456789abcdef0"), std::string("iqn.2026-12.:x")}) {
    EXPECT_EQ(PathsValue("ExposePaths", vol1, {notOneInitiator}), 5) << "'" << notOneInitiator.substr(0, 80) << "'";
  }

  EXPECT_EQ(PathsValue("ExposePaths", "no-such-volume", {kHostA}), 5);
  EXPECT_EQ(PathsValue("ExposePaths", "", {kHostA}, "iqn.2026-12.local.lumivane:none"), 5) << "an SPC not in the model";
  EXPECT_EQ(PathsValue("HidePaths", vol1, {}), 5) << "no SPC";
  EXPECT_EQ(control_.Line("acl -cmd:\"list\"").find("action=allow"), std::string::npos) << "no initiator's rule";
  EXPECT_FALSE(LogsIn(target1, kHostB));

  // A volume whose SPC was deleted gets a new target of its alias, unless the server has one.
  EXPECT_EQ(DeleteController(SPCReference(target1), true), 0);
  EXPECT_TRUE(SPCPath("vol1").empty());
  EXPECT_FALSE(VolumeLine("vol1.img").empty()) << "DeleteUnits keeps the volumes";
  EXPECT_NE(control_.Line("list -what:\"devices\"").find("Vorlanset1"), std::string::npos);
  EXPECT_EQ(control_.Line("addtarget -name:\"iqn.2026-12.local.lumivane:taken\" -alias:\"vol1.img\"").rfind("200", 0), 0u);
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA}), 4);
}

TEST_F(ProviderVolumes, DeletingAControllerEndsItsAccessAndAnswersForUnknownOnes) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string target1 = TargetName("vol1");
  ASSERT_EQ(PathsValue("ExposePaths", VolumeName("vol1.img"), {kHostA, kHostB}), 0);
  EXPECT_EQ(Clustered(target1), "yes");
  EXPECT_TRUE(LogsIn(target1, kHostA));
  // An initiator id that is no iSCSI name (nor a rule the server can take) is refused and gets
  // no privilege.
  EXPECT_EQ(PathsValue("ExposePaths", "", {"iqn.2026-12.local.lumivane:q&quot;x"}, target1), 5);
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_AuthorizedPrivilege").output).size(), 2u);
  EXPECT_EQ(DeleteController(SPCReference(target1), false), 0);
  EXPECT_FALSE(HasTarget(target1)) << Targets();
  EXPECT_FALSE(LogsIn(target1, kHostA));
  EXPECT_EQ(control_.Line("acl -cmd:\"list\"").find("SMI-S_"), std::string::npos);
  EXPECT_TRUE(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageHardwareID").output.empty());
  EXPECT_FALSE(VolumeLine("vol1.img").empty());
  EXPECT_EQ(DeleteController(SPCReference(target1), false), 0) << "an SPC the model lacks is deleted already";
  EXPECT_EQ(DeleteController(SPCReference(target1, "LUMIVANE_SCSIFCProtocolController"), false), 5)
      << "a controller of another class";
}

TEST_F(ProviderVolumes, AStoppedServiceFailsTheMethodsAndTheServerGoesOn) {
  const std::string pool = ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + pool), 0);
  const std::string vol1 = VolumeName("vol1.img");
  service_.Stop(SIGKILL);
  EXPECT_EQ(ReturnValueOf(Create("vol2", std::to_string(kMiB), ",InPool=" + pool), "CreateOrModifyElementFromStoragePool"), 4);
  EXPECT_EQ(PathsValue("ExposePaths", vol1, {kHostA}), 4);
  EXPECT_EQ(PathsValue("HidePaths", vol1, {}, TargetName("vol1")), 4);
  EXPECT_FALSE(VolumeLine("vol1.img").empty()) << "the server still answers from its model";
}

}  // namespace
}  // namespace cim_provider_e2e
