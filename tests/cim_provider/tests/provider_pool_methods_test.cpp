// The pool queries and the capabilities' settings, called by wbemcli: the size range of a
// concrete pool from the free space of its own folder (found by its name, whatever nameless
// descriptions stand before it), the sizes query that points to it, the default settings
// handed out as copies, and the methods that are not supported.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cim_provider/tests/provider_volumes_fixture.h"

namespace cim_provider_e2e {
namespace {

// Calls methods on pools, capabilities and other instances through wbemcli's "cm" and judges them
// by the return value and output parameters it prints. MorePools adds three pool descriptions to
// what ProviderVolumes sets up, each for a case in the size tests. Output picks a number out of
// the printed answer, and FreeSpace gives the figure to hold it against. An unset output reads as
// an empty string, which lets the failure tests tell how far a call got.
class ProviderPoolMethods : public ProviderVolumes {
 protected:
  // A nameless description without a folder before "silver", and "lost", whose folder the
  // service does not have.
  std::vector<test_support::ProviderPool> MorePools() const override {
    // The nameless entry stands first so that a pool looked up by position instead of by name
    // would get the wrong folder. "silver" has a folder that exists and "lost" one that does not.
    return {{"", "Image file", ""}, {"silver", "Image file", "C:\\images"}, {"lost", "Image file", "C:\\missing"}};
  }
  RunResult SizeRange(const std::string& pool) {
    return Wbemcli({"cm"}, "root/lumivane", pool, {"GetSupportedSizeRange"});
  }
  // From "MaximumVolumeSize (uint64): 1048576," this returns "1048576". An output that was not
  // printed gives "", so callers must test for that before converting to a number.
  static std::string Output(const RunResult& called, const std::string& name) {
    const std::string lead = name + " (uint64): ";
    const size_t at = called.output.find(lead);
    if (at == std::string::npos) return "";
    const size_t from = at + lead.size();
    // The value ends at a comma or a line end. If neither follows, npos minus the start is still a
    // huge length, which substr cuts to the rest of the text.
    return called.output.substr(from, called.output.find_first_of(",\n", from) - from);
  }
  // Reads the host directory behind "C:\images". This overload of space throws if the directory
  // does not exist.
  uint64_t FreeSpace() { return std::filesystem::space(data_.Path("volumes/C/images")).available; }
};

TEST_F(ProviderPoolMethods, ASizeRangeIsWholeMiBUpToTheFreeSpaceOfThePoolsOwnFolder) {
  for (const std::string name : {"gold", "silver"}) {
    const std::string pool = ConcretePool(name);
    ASSERT_FALSE(pool.empty()) << name;
    // Free space is read on both sides of the call, since it may rise or fall meanwhile. The
    // smaller reading serves as lower bound and the larger as upper bound.
    const uint64_t before = FreeSpace();
    const RunResult range = SizeRange(pool);
    const uint64_t after = FreeSpace();
    EXPECT_EQ(ReturnValueOf(range, "GetSupportedSizeRange"), 0) << range.output;
    EXPECT_EQ(Output(range, "MinimumVolumeSize"), "1048576") << range.output;
    EXPECT_EQ(Output(range, "VolumeSizeDivisor"), "1048576") << range.output;
    // Others write on this disk meanwhile: the answer lies between the two readings, give or
    // take what a busy machine writes in a moment.
    const std::string maximum = Output(range, "MaximumVolumeSize");
    // Fatal, because stoull throws on an empty string.
    ASSERT_FALSE(maximum.empty()) << range.output;
    const uint64_t slack = 256 * kMiB;
    // The slack is added to the answer rather than taken from the bound: with less than 256 MiB
    // free, the unsigned subtraction would wrap to a huge number.
    EXPECT_GE(std::stoull(maximum) + slack, std::min(before, after)) << name;
    EXPECT_LE(std::stoull(maximum), std::max(before, after) + slack) << name;
  }
}

TEST_F(ProviderPoolMethods, PoolsTheServerOrTheModelCannotSizeFail) {
  // "lost" is in the model, so the minimum is still given; only the maximum, which needs the
  // folder, is left out.
  const RunResult lost = SizeRange(ConcretePool("lost"));
  EXPECT_EQ(ReturnValueOf(lost, "GetSupportedSizeRange"), 4) << lost.output;
  EXPECT_EQ(Output(lost, "MinimumVolumeSize"), "1048576") << lost.output;
  EXPECT_EQ(Output(lost, "MaximumVolumeSize"), "") << lost.output;

  // "tin" is not configured, so its path is spelled out by hand. The return value is 4 as for
  // "lost", but here the minimum is absent too, which tells an unknown pool from one that cannot
  // be sized.
  const RunResult gone = SizeRange("LUMIVANE_ConcretePool.InstanceID=\"LUMIVANE:ConcretePool_" + kVolumesHost + "_tin\"");
  EXPECT_EQ(ReturnValueOf(gone, "GetSupportedSizeRange"), 4) << gone.output;
  EXPECT_EQ(Output(gone, "MinimumVolumeSize"), "") << gone.output;

  const RunResult primordial = SizeRange(PathOf("LUMIVANE_DiskPrimordialPool"));
  // Here the call itself is refused with a CIM error, while the cases above complete and report 4
  // as the method's return value.
  EXPECT_NE(primordial.exit_status, 0) << primordial.output;
  EXPECT_NE(primordial.output.find("CIM_ERR_NOT_SUPPORTED"), std::string::npos) << primordial.output;

  const RunResult sizes = Wbemcli({"cm"}, "root/lumivane", ConcretePool("gold"), {"GetSupportedSizes"});
  EXPECT_EQ(ReturnValueOf(sizes, "GetSupportedSizes"), 2) << sizes.output;
  // The leading space keeps the search from matching the end of the method's own name,
  // "GetSupportedSizes".
  EXPECT_EQ(sizes.output.find(" Sizes"), std::string::npos) << sizes.output;

  // A service that cannot be reached tells no free space: the pool is not full for that.
  const std::string gold = ConcretePool("gold");
  // The path was fetched while the service still ran. This step stays last in the test, because
  // nothing after it can reach the service.
  service_.Stop(SIGKILL);
  const RunResult unreachable = SizeRange(gold);
  EXPECT_EQ(ReturnValueOf(unreachable, "GetSupportedSizeRange"), 4) << unreachable.output;
  EXPECT_EQ(Output(unreachable, "MinimumVolumeSize"), "1048576") << unreachable.output;
  EXPECT_EQ(Output(unreachable, "MaximumVolumeSize"), "") << unreachable.output;
}

TEST_F(ProviderPoolMethods, ADefaultSettingIsHandedOutAsACopyEachTime) {
  for (const std::string capabilities : {"LUMIVANE_ConcretePoolStorageCapabilities", "LUMIVANE_PrimordialPoolCapabilities"}) {
    const std::string settings = capabilities == "LUMIVANE_PrimordialPoolCapabilities" ? "LUMIVANE_DiskPrimordialPoolSetting"
                                                                                       : "LUMIVANE_ConcretePoolSetting";
    // Counted before any call, to be compared at the end with the count after two settings were
    // handed out.
    const size_t kept = test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", settings).output).size();
    const std::string path = PathOf(capabilities, capabilities == "LUMIVANE_PrimordialPoolCapabilities" ? "" : "_gold");
    ASSERT_FALSE(path.empty()) << capabilities;
    // SettingType 3 is answered with 1, while type 2 in the next calls succeeds and returns a
    // setting.
    const RunResult goal = Wbemcli({"cm"}, "root/lumivane", path, {"CreateSetting.SettingType=3"});
    EXPECT_EQ(ReturnValueOf(goal, "CreateSetting"), 1) << goal.output;
    const RunResult first = Wbemcli({"cm"}, "root/lumivane", path, {"CreateSetting.SettingType=2"});
    const RunResult second = Wbemcli({"cm"}, "root/lumivane", path, {"CreateSetting.SettingType=2"});
    EXPECT_EQ(ReturnValueOf(first, "CreateSetting"), 0) << first.output;
    EXPECT_NE(first.output.find("NewSetting"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("DefSetting"), std::string::npos) << first.output;
    // Identical output, the setting's name included, shows that the first call left nothing behind
    // that changes the second.
    EXPECT_EQ(first.output, second.output);
    EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", settings).output).size(), kept)
        << "the model keeps only its own";
  }
}

TEST_F(ProviderPoolMethods, TheOtherMethodsAreNotSupportedAndMostSayTheyWereCalled) {
  // "logged" tells whether the call must leave an entry in the provider log. It is checked both
  // ways, so a row with false fails if an entry does appear.
  const struct {
    const char* class_name;
    const char* method;
    bool logged;
  } cases[] = {
      {"LUMIVANE_ConcretePool", "GetAvailableExtents", true},
      {"LUMIVANE_DiskPrimordialPool", "GetAvailableExtents", true},
      {"LUMIVANE_StorageSystem", "SetPowerState", true},
      {"LUMIVANE_StorageConfigurationService", "CreateOrModifyStoragePool", true},
      {"LUMIVANE_StorageConfigurationService", "StartService", true},
      {"LUMIVANE_ControllerConfigurationService", "AttachDevice", true},
      {"LUMIVANE_StorageHardwareIDManagementService", "CreateHardwareIDCollection", true},
      {"LUMIVANE_ConcretePoolStorageCapabilities", "GetSupportedStripeDepthRange", true},
      {"LUMIVANE_PrimordialPoolCapabilities", "CreateGoalSettings", true},
      {"LUMIVANE_StorageVolume", "Reset", true},
      {"LUMIVANE_TCPProtocolEndpoint", "BroadcastReset", true},
      {"LUMIVANE_RegisteredProfile", "OpenConformantInstances", true},
      {"LUMIVANE_PhysicalPackage", "IsCompatible", false},
      {"LUMIVANE_EthernetPort", "RequestStateChange", false},
  };
  for (const auto& c : cases) {
    // The server makes the instance of the call from its path: a volume need not exist.
    const std::string path =
        c.class_name == std::string("LUMIVANE_StorageVolume") ? VolumePath("none") : PathOf(c.class_name);
    ASSERT_FALSE(path.empty()) << c.class_name;
    // Only text added after this point is searched, so an entry from earlier in the log cannot
    // stand in for this call.
    const size_t from = test_support::FileLength(LogPath());
    const RunResult called = Wbemcli({"cm"}, "root/lumivane", path, {c.method});
    EXPECT_NE(called.output.find("CIM_ERR_NOT_SUPPORTED"), std::string::npos)
        << c.class_name << "." << c.method << ":\n" << called.output;
    // For the volume's row this is "cimple::LUMIVANE_StorageVolume_Provider::Reset". The class is
    // part of the entry, which keeps the two GetAvailableExtents rows apart.
    const std::string entry = std::string("cimple::") + c.class_name + "_Provider::" + c.method;
    EXPECT_EQ(test_support::FileTextFrom(LogPath(), from).find(entry) != std::string::npos, c.logged) << entry;
  }
}

}  // namespace
}  // namespace cim_provider_e2e
