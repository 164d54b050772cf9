// The volumes of server devices: built from a device as the service lists it, with their four
// companions, once however often they are added, never for a device outside the pools, and
// removed only whole.

#include "cim_provider/core/e2e/tests/resource_fixture.h"
#include "platform/com/bstr.h"

namespace cim_provider_e2e {
namespace {

// Adds volumes to a resource that a pass has already built, then checks the lookups, the counts of
// the five maps that must grow and shrink together, and the result codes of removal. AddDevice
// takes name, file, ID and size from the device object the service lists, so those tests run on
// what the service reports, while others call AddStorageVolume with made-up values to isolate one
// argument. SetUp has to create the device and run the pass first, because the pool "gold" and the
// device object both come from there. Removal is tried with one companion missing, then whole,
// then with nothing left.
std::string Text(IDevice* device, HRESULT (IDevice::*getter)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_EQ((device->*getter)(&text), S_OK);
  return com::Bstr::Adopt(text).Utf8();
}

class StorageVolumes : public ResourceOnService {
 protected:
  // The 1024 is in mebibytes, as the 2,097,152 blocks of 512 bytes expected below confirm. The
  // pass itself makes no volume for this device, so each test starts with all five maps empty.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnService::SetUp());
    ASSERT_NO_FATAL_FAILURE(MakeImageDevice("big", 1024));
    ASSERT_NO_FATAL_FAILURE(Pass());
    device_ = DeviceNamed("big");
    ASSERT_TRUE(device_);
  }
  // The device added as the refresh adds it: 512-byte blocks of its size, in `pool`.
  bool AddDevice(const std::string& pool, Single_Instance<LUMIVANE_StorageVolume>* copy = nullptr,
                 LUMIVANE_VolumeSetting** setting = nullptr) {
    // The service gives the size as decimal text: "1073741824" divided by 512 becomes 2,097,152
    // blocks.
    const uint64_t bytes = std::stoull(Text(device_.get(), &IDevice::get_Size));
    // The volume has two identifiers: "eui-big" is what GetStorageVolumeByName finds, and the
    // device's own ID is what GetStorageVolumeByDeviceID finds.
    return resource_->AddStorageVolume(Text(device_.get(), &IDevice::get_Name), "eui-big",
                                       Text(device_.get(), &IDevice::get_File), kSystem,
                                       Text(device_.get(), &IDevice::get_DeviceId), pool, 512, bytes / 512, false,
                                       copy, setting);
  }
  // How many volumes, settings, setting data, aggregations and pool associations the model has.
  std::vector<size_t> Counts() const {
    return {resource_->m_StorageVolumesMap.size(), resource_->m_VolumeSettingMap.size(),
            resource_->m_VolumeSettingDataMap.size(), resource_->m_StorageSystemVolumeMap.size(),
            resource_->m_VolumeAllocatedFromPoolMap.size()};
  }

  com::Ptr<IDevice> device_;
};

TEST_F(StorageVolumes, ADeviceOfOneGibibyteBecomesOneVolumeWithItsFourCompanionsOnce) {
  Single_Instance<LUMIVANE_StorageVolume> copy;
  // This is a borrowed pointer to the setting held in the model's map, unlike `copy`, which owns a
  // separate instance. It must not be freed here and is good only as long as the model keeps that
  // setting.
  LUMIVANE_VolumeSetting* setting = nullptr;
  ASSERT_TRUE(AddDevice("gold", &copy, &setting)) << LogText();
  EXPECT_EQ(Counts(), (std::vector<size_t>{1, 1, 1, 1, 1}));
  const LUMIVANE_StorageVolume* volume = resource_->GetStorageVolumeByName("eui-big");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->BlockSize.value, 512u);
  EXPECT_EQ(volume->NumberOfBlocks.value, 2'097'152u);
  EXPECT_EQ(volume->ConsumableBlocks.value, 2'097'152u);
  EXPECT_EQ(volume->DeviceID.value, "big");
  EXPECT_EQ(volume->DeviceName.value, "big");
  EXPECT_EQ(volume->ElementName.value, "big.img") << "the last component of " << volume->DeviceFilename.value.str();
  EXPECT_EQ(volume->SystemName.value, kSystem);
  EXPECT_EQ(volume->ExtentStatus.value, (Array<uint16_t>{17, 18}));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(key_eq(copy.get(), volume)) << "the caller's copy";
  EXPECT_NE(copy.get(), volume);
  ASSERT_EQ(setting, resource_->m_VolumeSettingMap[0]) << "the model's own setting";
  EXPECT_EQ(setting->InstanceID.value, "LUMIVANE:VolumeSetting_Node_A1_big");
  EXPECT_EQ(setting->IntendedUsage.value, 0u);
  const LUMIVANE_ConcretePool* pool = resource_->GetStoragePoolOfVolume("eui-big");
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->ResourceSubType.value, "gold");
  EXPECT_EQ(resource_->GetStorageVolumeByDeviceID("big"), volume);

  // Again: a success that adds nothing and leaves the setting output alone.
  LUMIVANE_VolumeSetting* again = nullptr;
  EXPECT_TRUE(AddDevice("gold", nullptr, &again));
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(Counts(), (std::vector<size_t>{1, 1, 1, 1, 1}));
  EXPECT_NE(LogText().find("No need to create new instance of Storage Volume  ('big'). It already exists."),
            std::string::npos);
}

TEST_F(StorageVolumes, ADeviceOutsideTheConfiguredPoolsOrSystemsGivesNoVolume) {
  // The last text is the Name of the "gold" pool. It is refused because the pool argument is
  // matched against the description name alone.
  for (const char* pool : {"", "silver", "ConcretePool_Node_A1_gold"}) {
    EXPECT_FALSE(AddDevice(pool)) << pool;
  }
  // Every argument but the system name would be accepted here, so the refusal can only come from
  // "Node_B2".
  EXPECT_FALSE(resource_->AddStorageVolume("big", "eui-big", "C:\\images\\big.img", "Node_B2", "big", "gold", 512, 8,
                                           false, nullptr, nullptr));
  // Zeros in all five places show that a refused volume leaves no companion behind.
  EXPECT_EQ(Counts(), (std::vector<size_t>{0, 0, 0, 0, 0}));
}

TEST_F(StorageVolumes, ElementNamesAreTheLastComponentOfTheFileAndSnapshotsAreMarked) {
  const struct {
    const char* id;
    const char* file;
    const char* element;
    bool snapshot;
    uint16_t usage;
  } cases[] = {{"dev0", "C:\\images\\a.img", "a.img", false, 0},
               {"dev1", "plain.img", "plain.img", true, 7},
               {"dev2", "C:\\images\\", "", false, 0}};
  // The element name is what follows the last backslash: "C:\\images\\a.img" gives "a.img", a name
  // without a backslash is taken whole, and a trailing backslash gives an empty name but still a
  // volume. Each row needs its own ID, because adding a known device again would leave `setting`
  // null.
  for (const auto& c : cases) {
    LUMIVANE_VolumeSetting* setting = nullptr;
    ASSERT_TRUE(resource_->AddStorageVolume(c.id, std::string("eui-") + c.id, c.file, kSystem, c.id, "gold", 512, 7,
                                            c.snapshot, nullptr, &setting));
    const LUMIVANE_StorageVolume* volume = resource_->GetStorageVolumeByDeviceID(c.id);
    ASSERT_NE(volume, nullptr) << c.file;
    EXPECT_EQ(volume->ElementName.value, c.element) << c.file;
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->IntendedUsage.value, c.usage) << c.id;
  }
}

TEST_F(StorageVolumes, RemovalTakesTheVolumeWithItsCompanionsOnlyWhenAllAreThere) {
  ASSERT_TRUE(AddDevice("gold"));
  // The keys are cloned because a successful removal takes the model's instance away, and the last
  // call still needs them.
  Single_Instance<LUMIVANE_StorageVolume> keys(clone(resource_->m_StorageVolumesMap[0]));

  // Without its setting data: 1, and the volume and its pool association stay.
  const Single_Instance<LUMIVANE_VolumeSettingData> settingData(clone(resource_->m_VolumeSettingDataMap[0]));
  resource_->m_VolumeSettingDataMap.remove(0);
  // The companions must be checked before anything is removed: the result is 1 and the counts stay
  // at {1, 1, 0, 1, 1}, where the 0 is the setting data taken out by hand.
  EXPECT_EQ(resource_->RemoveStorageVolume(keys.get()), 1);
  EXPECT_EQ(Counts(), (std::vector<size_t>{1, 1, 0, 1, 1}));
  EXPECT_NE(LogText().find("Can't find registered VolumeSettingData instance for given Storage Volume ('big')."),
            std::string::npos);

  // The map receives a clone, since `settingData` keeps ownership of its own instance. A negative
  // result means the insertion failed, and then the next removal would return 1 again.
  ASSERT_GE(resource_->m_VolumeSettingDataMap.insert(clone(settingData.get())), 0);
  EXPECT_EQ(resource_->RemoveStorageVolume(keys.get()), 0);
  EXPECT_EQ(Counts(), (std::vector<size_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(resource_->RemoveStorageVolume(keys.get()), 2) << "no such volume any more";
}

}  // namespace
}  // namespace cim_provider_e2e
