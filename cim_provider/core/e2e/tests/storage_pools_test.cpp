// The pools a pass builds from the pool descriptions, with the sizes the service's file browser
// gives for their folders, the lookups by description name, and the device-type table.

#include <sys/statvfs.h>

#include <algorithm>

#include "cim_provider/core/e2e/tests/resource_fixture.h"
#include "provider_config/configuration_manager.h"
#include "cim_provider/core/device_type.h"

namespace cim_provider_e2e {
namespace {

// Runs a pass of the resource over five pool descriptions, or over none, and compares the pools,
// associations, lookups and log lines it leaves with fixed values and with the host's own disk
// figures. The two fixtures differ only in the list that Pools() returns, and their tests call
// Pass() before they read the maps of resource_. Pool IDs, map sizes and totals follow from the
// order and content of that list, so an edit there reaches several tests. The device-type test
// stands apart: it needs no fixture and checks the parser and the supported list against one
// table.
struct DiskFigures {
  uint64_t size = 0;
  uint64_t free = 0;
};

// Block counts from statvfs are in units of f_frsize, so 1000 blocks of 4096 bytes give 4,096,000.
// The cast comes before the multiplication so that the product is 64 bits wide whatever the field
// types are. Free space uses f_bavail, the part open to unprivileged processes. If the call fails,
// the expectation is recorded and the zeroed struct yields 0 for both figures.
DiskFigures FiguresOf(const std::string& folder) {
  struct statvfs figures {};
  EXPECT_EQ(statvfs(folder.c_str(), &figures), 0) << folder;
  return {uint64_t{figures.f_blocks} * figures.f_frsize, uint64_t{figures.f_bavail} * figures.f_frsize};
}

// A nameless first description, two named ones on the same folder, one without a path and one
// whose folder the service does not have.
class StoragePools : public ResourceOnService {
 protected:
  // The order is part of the expectations: the named entries receive pool IDs 0 to 3 in this
  // sequence, and "lost" has to stay last because another test drops it with pop_back. The
  // lower-case "image file" is deliberate input for the type lookup, which tells it from "Image
  // file".
  std::vector<PoolDescription> Pools() const override {
    return {{"", "C:\\images", "Image file"},
            {"gold", "C:\\images", "Image file"},
            {"silver", "C:\\images", "Du Plane"},
            {"pathless", "", "image file"},
            {"lost", "C:\\elsewhere", ""}};
  }
  // Searches by ResourceSubType, because that property carries the description's name, while Name
  // holds the longer "ConcretePool_Node_A1_" form. The result points at the model's own instance,
  // or is null when no pool has that description.
  const LUMIVANE_ConcretePool* PoolNamed(const std::string& description) {
    for (const LUMIVANE_ConcretePool* pool : All(resource_->m_ConcretePoolMap)) {
      if (pool->ResourceSubType.value == description) return pool;
    }
    return nullptr;
  }
};

TEST_F(StoragePools, DescriptionsOnOneFolderReportItsDiskAndPoolIDsCountThePoolsMade) {
  // The disk is read on both sides of the pass because its free space can move while the pass
  // runs; the checks below accept what lies between the two readings, with some slack.
  const DiskFigures before = FiguresOf(HostFolder("images"));
  ASSERT_NO_FATAL_FAILURE(Pass());
  const DiskFigures after = FiguresOf(HostFolder("images"));
  ASSERT_EQ(resource_->m_ConcretePoolMap.size(), 4u) << "the nameless description makes no pool";

  const struct {
    const char* description;
    const char* poolID;
    bool sized;
    uint16_t status;
    uint16_t health;
  } cases[] = {
      {"gold", "0", true, 2, 5},
      {"silver", "1", true, 2, 5},
      {"pathless", "2", false, 2, 5},  // no folder to ask about: 0, and healthy
      {"lost", "3", false, 6, 20},     // the service cannot size it
  };
  for (const auto& c : cases) {
    // A missing pool has to end the test here, since the lines after it dereference the pointer.
    const LUMIVANE_ConcretePool* pool = PoolNamed(c.description);
    ASSERT_NE(pool, nullptr) << c.description;
    EXPECT_EQ(pool->PoolID.value, c.poolID) << c.description;
    EXPECT_EQ(pool->InstanceID.value, std::string("LUMIVANE:ConcretePool_Node_A1_") + c.description);
    EXPECT_EQ(pool->Name.value, std::string("ConcretePool_Node_A1_") + c.description);
    EXPECT_FALSE(pool->Primordial.value);
    // The status property is an array, so comparing it with a one-element array also fails when a
    // second status is present.
    EXPECT_EQ(pool->OperationalStatus.value, (cimple::Array<uint16_t>{c.status})) << c.description;
    EXPECT_EQ(pool->HealthState.value, c.health) << c.description;
    if (c.sized) {
      EXPECT_EQ(pool->TotalManagedSpace.value, before.size) << c.description;
      // Free space is held to a band: from the lower reading less 64 MiB to the higher one plus 64
      // MiB. With readings of 10 GiB before and 9 GiB after, anything from 8.9375 to 10.0625 GiB
      // passes. The total size needs no such slack and is compared exactly.
      EXPECT_GE(pool->RemainingManagedSpace.value, std::min(before.free, after.free) - (64u << 20)) << c.description;
      EXPECT_LE(pool->RemainingManagedSpace.value, std::max(before.free, after.free) + (64u << 20)) << c.description;
    } else {
      EXPECT_EQ(pool->TotalManagedSpace.value, 0u) << c.description;
      EXPECT_EQ(pool->RemainingManagedSpace.value, 0u) << c.description;
    }
  }

  // The primordial total stops at the description the service cannot size: 0 in all.
  ASSERT_EQ(resource_->m_DiskPrimordialPoolMap.size(), 1u);
  const LUMIVANE_DiskPrimordialPool* primordial = resource_->m_DiskPrimordialPoolMap[0];
  EXPECT_EQ(primordial->PoolID.value, "LUMIVANE_DiskPrimordialPool0");
  EXPECT_EQ(primordial->Name.value, "Node_A1_PrimordialPool");
  EXPECT_EQ(primordial->TotalManagedSpace.value, 0u);
  EXPECT_EQ(primordial->RemainingManagedSpace.value, 0u);
  const std::string log = LogText();
  EXPECT_NE(log.find("Error getting TotalManagedSpace of Concrete Pool 'lost' for calculating of TotalManagedSpace "
                     "for Primordial Pool."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Misconfigured Concrete Pool (field 'Name' is empty or not found) skipping that entry."),
            std::string::npos);
  EXPECT_NE(log.find("Can't get 'path' parameter for Storage Pool with name 'pathless'"), std::string::npos);

  // Each pool has its capabilities with their default setting, and hangs under the primordial
  // pool and the system.
  EXPECT_EQ(resource_->m_ConcretePoolStorageCapabilitiesMap.size(), 4u);
  EXPECT_EQ(resource_->m_ConcretePoolSATCMap.size(), 4u);
  EXPECT_EQ(resource_->m_PoolAllocatedFromDiskPoolMap.size(), 4u);
  EXPECT_EQ(resource_->m_HostedConcretePoolMap.size(), 4u);
  for (const auto* capabilities : All(resource_->m_ConcretePoolStorageCapabilitiesMap)) {
    const auto setting = resource_->GetDefSettingOfConcretePoolCap(capabilities);
    ASSERT_TRUE(setting) << capabilities->InstanceID.value.str();
    EXPECT_EQ(setting->ConfigurationName.value, "Default");
  }
  const auto primordialSetting = resource_->GetDefSettingOfPrimPoolCap(resource_->m_PrimordialPoolCapabilitiesMap[0]);
  ASSERT_TRUE(primordialSetting);
  EXPECT_EQ(primordialSetting->InstanceID.value, "LUMIVANE:PrimordialPoolCapDefSetting_Node_A1");
}

TEST_F(StoragePools, APrimordialPoolCountsEveryDescriptionItsDiskHolds) {
  // Without the description the service cannot size, the total is the disk once per description.
  LVStorageSettings& settings = ConfigurationManager::GetInstance()->m_settings;
  // Removes "lost", the last entry of Pools(). It has to happen before Pass(), which builds the
  // pools and the total from these settings.
  settings.ConcretePools.pop_back();
  ASSERT_NO_FATAL_FAILURE(Pass());
  // The total is a sum over descriptions, not over distinct disks: on a 100 GiB disk the three
  // entries for the same folder give 300 GiB. The nameless entry counts here although it gets no
  // pool of its own.
  EXPECT_EQ(resource_->m_DiskPrimordialPoolMap[0]->TotalManagedSpace.value, 3 * FiguresOf(HostFolder("images")).size)
      << "the nameless, gold and silver descriptions; the pathless one adds nothing";
}

TEST_F(StoragePools, LookupsGoByTheDescriptionNameAndItsTypeText) {
  ASSERT_NO_FATAL_FAILURE(Pass());
  cimple::Single_Instance<LUMIVANE_ConcretePool> pool;
  EXPECT_TRUE(resource_->GetConcretePoolByName("silver", &pool));
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->PoolID.value, "1");
  // The first text is the pool's Name rather than its description name, the second differs only in
  // case, and the empty one would match the nameless description if that had made a pool. On entry
  // `pool` still holds "silver", so the second expectation proves that a failed lookup clears the
  // caller's instance.
  for (const char* other : {"ConcretePool_Node_A1_silver", "Silver", ""}) {
    EXPECT_FALSE(resource_->GetConcretePoolByName(other, &pool)) << other;
    EXPECT_FALSE(pool) << other;
  }
  EXPECT_EQ(resource_->GetConcretePoolTypeByName("gold"), LUMIVANE_IMAGE_DEVICE);
  EXPECT_EQ(resource_->GetConcretePoolTypeByName("silver"), LUMIVANE_HA_DEVICE);
  // Unparsable text, an empty type and an unknown pool name all return the same value, so the
  // return alone cannot tell them apart. For the first two the log lines checked below do.
  EXPECT_EQ(resource_->GetConcretePoolTypeByName("pathless"), cimple::kUnknownDeviceType) << "lower-case text";
  EXPECT_EQ(resource_->GetConcretePoolTypeByName("lost"), cimple::kUnknownDeviceType) << "no type";
  EXPECT_EQ(resource_->GetConcretePoolTypeByName("none such"), cimple::kUnknownDeviceType);
  const std::string log = LogText();
  EXPECT_NE(log.find("Can't parse device type read from config file (\"image file\")"), std::string::npos) << log;
  EXPECT_NE(log.find("Can't get 'type' parameter for Storage Pool with name 'lost'"), std::string::npos);
}

class NoPools : public ResourceOnService {
 protected:
  std::vector<PoolDescription> Pools() const override { return {}; }
};

// The primordial pool and its link to the system do not depend on any description, so both exist
// with a total of 0, while the log reports the lack of concrete pools as an error.
TEST_F(NoPools, LeaveThePrimordialPoolAloneWithNothing) {
  ASSERT_NO_FATAL_FAILURE(Pass());
  EXPECT_EQ(resource_->m_ConcretePoolMap.size(), 0u);
  ASSERT_EQ(resource_->m_DiskPrimordialPoolMap.size(), 1u);
  EXPECT_EQ(resource_->m_DiskPrimordialPoolMap[0]->TotalManagedSpace.value, 0u);
  EXPECT_EQ(resource_->m_HostedPrimordialPoolMap.size(), 1u);
  const std::string log = LogText();
  EXPECT_NE(log.find("None of Concrete Pool is configured."), std::string::npos);
  EXPECT_NE(log.find("Error: Concrete Pool not created or created with errors."), std::string::npos);
  // A second pass builds the same: nothing is left over from the first.
  ASSERT_NO_FATAL_FAILURE(Pass());
  EXPECT_EQ(resource_->m_DiskPrimordialPoolMap.size(), 1u);
  EXPECT_EQ(resource_->m_PrimordialPoolSATCMap.size(), 1u);
}

// The four in the name are device types, not texts: five rows are marked supported, but "Image
// file" and "Vorlanset" both give the image device. Being parsed and being supported are separate
// answers, as "VT" and "RAM" show by having the first without the second.
TEST(DeviceTypes, TextsParseExactlyAndFourAreSupported) {
  const struct {
    const char* text;
    bool parses;
    LUMIVANE_DEVICE_TYPE device;
    LUMIVANE_FILE_TYPE file;  // LUMIVANE_DD_FILE + 1 when no file type is set
    bool supported;
  } cases[] = {
      {"Image file", true, LUMIVANE_IMAGE_DEVICE, LUMIVANE_IMAGE_FILE, true},
      {"Vorlanset", true, LUMIVANE_IMAGE_DEVICE, LUMIVANE_IMAGE_FILE, true},
      {"Du Plane", true, LUMIVANE_HA_DEVICE, LUMIVANE_DUPLANE_FILE, true},
      {"REZ", true, LUMIVANE_REZ_DEVICE, LUMIVANE_REZ_IMAGE_FILE, true},
      {"LSFS Disk", true, LUMIVANE_DD_LSFS_DEVICE, LUMIVANE_DD_FILE, true},
      {"VT", true, LUMIVANE_VT_DEVICE, LUMIVANE_VT_IMAGE_FILE, false},
      {"RAM", true, LUMIVANE_RAM_DEVICE, static_cast<LUMIVANE_FILE_TYPE>(LUMIVANE_DD_FILE + 1), false},
      {"image file", false, cimple::kUnknownDeviceType, static_cast<LUMIVANE_FILE_TYPE>(LUMIVANE_DD_FILE + 1), false},
      {"", false, cimple::kUnknownDeviceType, static_cast<LUMIVANE_FILE_TYPE>(LUMIVANE_DD_FILE + 1), false},
  };
  for (const auto& c : cases) {
    // Both outputs are seeded afresh for each row, so a value left by the previous text cannot
    // pass for a result. "RAM" relies on this: it parses and sets the device, yet the file type
    // must still hold its seed.
    auto file = static_cast<LUMIVANE_FILE_TYPE>(LUMIVANE_DD_FILE + 1);
    LUMIVANE_DEVICE_TYPE device = cimple::kUnknownDeviceType;
    EXPECT_EQ(cimple::ParseDeviceType(c.text, &file, &device), c.parses) << c.text;
    EXPECT_EQ(device, c.device) << c.text;
    EXPECT_EQ(file, c.file) << c.text;
    EXPECT_EQ(cimple::Resource::IsDeviceTypeSupported(c.text), c.supported) << c.text;
  }
}

}  // namespace
}  // namespace cim_provider_e2e
