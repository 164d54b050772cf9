// Hardware IDs made and deleted through the hardware-ID management service's methods, called by
// wbemcli: they change the provider's model only, and a hardware ID that ExposePaths authorised
// stays until HidePaths ends its privilege.

#include <string>

#include "tests/cim_provider/tests/provider_volumes_fixture.h"

namespace cim_provider_e2e {
namespace {

constexpr char kService[] = "LUMIVANE_StorageHardwareIDManagementService";

// Wraps the service's two methods so that a test sees their return values, and counts instances to
// show what a call left in the model.
class ProviderHardwareIDs : public ProviderVolumes {
 protected:
  RunResult CreateID(const std::string& parameters) {
    return Call(kService, "CreateStorageHardwareID." + parameters);
  }
  // `output`, when given, receives wbemcli's whole text, since the return value alone does not
  // show which hardware ID was handed out.
  long CreatedID(const std::string& parameters, std::string* output = nullptr) {
    const RunResult made = CreateID(parameters);
    if (output != nullptr) *output = made.output;
    return ReturnValueOf(made, "CreateStorageHardwareID");
  }
  // The key is put together from the host and the storage ID, so a test can name an instance
  // without asking the server, even one that does not exist.
  static std::string HardwareIDPath(const std::string& storageID) {
    return "LUMIVANE_StorageHardwareID.InstanceID=\"LUMIVANE:StorageHardwareID:" + kVolumesHost + ":" + storageID + "\"";
  }
  long Deleted(const std::string& storageID) {
    return ReturnValueOf(Call(kService, "DeleteStorageHardwareID.HardwareID=" + HardwareIDPath(storageID)),
                         "DeleteStorageHardwareID");
  }
  // wbemcli's `ein` prints one instance name per line, so the number of lines is the number of
  // instances.
  size_t Count(const std::string& class_name) {
    return test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", class_name).output).size();
  }
};

TEST_F(ProviderHardwareIDs, AnInitiatorGetsOneHardwareIDOfItsSystemWhateverTheClientCallsIt) {
  const std::string setting = PathOf("LUMIVANE_StorageClientSettingData");
  // An empty path would make the creations below fail for want of a setting, not for the reason
  // under test.
  ASSERT_FALSE(setting.empty());
  std::string output;
  // The client sends a name and an IDType of its own. The checks below show that neither is kept:
  // the instance holds 5 instead of 2, and a name built from the host and the storage ID.
  EXPECT_EQ(CreatedID("ElementName=\"my-host\",StorageID=\"" + kHostA + "\",IDType=2,Setting=" + setting, &output), 0)
      << output;
  EXPECT_NE(output.find("LUMIVANE:StorageHardwareID:" + kVolumesHost + ":" + kHostA), std::string::npos) << output;
  const RunResult made = Wbemcli({"gi"}, "root/lumivane", HardwareIDPath(kHostA));
  ASSERT_EQ(made.exit_status, 0) << made.output;
  EXPECT_EQ(PropertyOf(made.output, "IDType"), "5") << made.output;
  EXPECT_EQ(PropertyOf(made.output, "StorageID"), kHostA);
  EXPECT_EQ(PropertyOf(made.output, "ElementName"), "StorageHardwareID_" + kVolumesHost + ":" + kHostA);

  // The same initiator again is the hardware ID there is; no setting, or one the model lacks,
  // changes nothing.
  EXPECT_EQ(CreatedID("StorageID=\"" + kHostA + "\",Setting=" + setting, &output), 0) << output;
  EXPECT_NE(output.find(kHostA), std::string::npos) << output;
  EXPECT_EQ(CreatedID("StorageID=\"" + kHostB + "\""), 5);
  EXPECT_EQ(CreatedID("StorageID=\"" + kHostB + "\",Setting=LUMIVANE_StorageClientSettingData.InstanceID=\"elsewhere\""),
            5);
  // Still one after four calls: the repeated creation added no second instance, and the two
  // refused ones for kHostB left none behind.
  EXPECT_EQ(Count("LUMIVANE_StorageHardwareID"), 1u);
  EXPECT_EQ(Count("LUMIVANE_HardwareIDClientSettingData"), 1u) << "one setting tie for one setting";

  // Deleting the hardware ID also takes away its tie to the setting, as the second count shows.
  EXPECT_EQ(Deleted(kHostA), 0);
  EXPECT_EQ(Count("LUMIVANE_StorageHardwareID"), 0u);
  EXPECT_EQ(Count("LUMIVANE_HardwareIDClientSettingData"), 0u);
  EXPECT_EQ(Deleted(kHostA), 0) << "a hardware ID the model lacks is deleted already";
}

// A service path may name any system: one the model lacks has no management service, and the
// failed creation there must leave nothing that a later creation on the own system hands out.
TEST_F(ProviderHardwareIDs, ACreationOnASystemTheModelLacksLeavesNoHardwareID) {
  const std::string setting = PathOf("LUMIVANE_StorageClientSettingData");
  ASSERT_FALSE(setting.empty());
  // Spelt out by hand because PathOf finds instances the model has, and this one names a system it
  // lacks.
  const std::string elsewhere = "LUMIVANE_StorageHardwareIDManagementService.SystemCreationClassName="
                                "\"LUMIVANE_StorageSystem\",SystemName=\"Node_B2\",CreationClassName="
                                "\"LUMIVANE_StorageHardwareIDManagementService\",Name="
                                "\"StorageHardwareIDManagementService_Node_B2\"";
  const RunResult foreign = Wbemcli({"cm"}, "root/lumivane", elsewhere,
                                    {"CreateStorageHardwareID.StorageID=\"" + kHostA + "\",Setting=" + setting});
  // The setting is valid here, so the refusal comes from the system: 4, where a missing or unknown
  // setting gives 5.
  EXPECT_EQ(ReturnValueOf(foreign, "CreateStorageHardwareID"), 4) << foreign.output;
  EXPECT_EQ(Count("LUMIVANE_StorageHardwareID"), 0u);

  std::string output;
  EXPECT_EQ(CreatedID("StorageID=\"" + kHostA + "\",Setting=" + setting, &output), 0) << output;
  EXPECT_NE(output.find("LUMIVANE:StorageHardwareID:" + kVolumesHost + ":" + kHostA), std::string::npos) << output;
  const std::string dependencies = Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_HardwareIDDependency").output;
  // Exactly one line for the initiator shows that the later creation tied its hardware ID to a
  // service once, with no second tie from the failed call.
  EXPECT_EQ(LinesHolding(dependencies, kHostA).size(), 1u) << dependencies;
}

// The order matters: the volume must exist before it can be exposed, and exposing it is what
// creates the hardware ID, as no test step calls CreateStorageHardwareID.
TEST_F(ProviderHardwareIDs, AnAuthorisedInitiatorsHardwareIDStaysUntilItsPrivilegeEnds) {
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + ConcretePool("gold")), 0);
  ASSERT_EQ(PathsValue("ExposePaths", VolumeName("vol1.img"), {kHostA}), 0);
  EXPECT_EQ(Deleted(kHostA), 4);
  EXPECT_EQ(Count("LUMIVANE_StorageHardwareID"), 1u);
  // The refused deletion must not have harmed the access already granted, so the initiator still
  // logs in.
  EXPECT_TRUE(LogsIn(TargetName("vol1"), kHostA));
  // ExposePaths was given the volume's name; here that stays empty and the target's name selects
  // the paths to end.
  EXPECT_EQ(PathsValue("HidePaths", "", {kHostA}, TargetName("vol1")), 0);
  EXPECT_EQ(Deleted(kHostA), 0);
  // A deletion returns 0 for an absent hardware ID too, so the count is what shows that none is
  // left.
  EXPECT_EQ(Count("LUMIVANE_StorageHardwareID"), 0u);
}

}  // namespace
}  // namespace cim_provider_e2e
