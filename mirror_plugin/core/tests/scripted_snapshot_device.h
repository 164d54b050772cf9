// A mirrored device over a scripted storage (snapshot_storage.h) with scripted partners linked
// over real logins on loopback: for the tests of what the device asks of a storage whose
// answers the test chooses. The test's thread drives it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/snapshot_partners.h"
#include "mirror_plugin/core/tests/snapshot_storage.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/testing/scripted_partner.h"

namespace duplane::testing {

class ScriptedSnapshotDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_snapshot_storage = &storage_;
    ASSERT_EQ(CHADevice::initialize_module(reinterpret_cast<ssc::LoggerObject*>(&storage_),
                                           &SnapshotStorageService, &storage_,
                                           HA_TRANSPORT_INTERNAL, 0, 0),
              0u);
    record_ = SnapshotStorageRecord(&storage_);
    Make(SYNCH_MIRROR);
  }
  void TearDown() override {
    for (auto& partner : partners_) partner->lun().ReleaseHeld();
    device_.reset();
    CHADevice::DeinitializeModule();
    g_snapshot_storage = nullptr;
  }
  void Make(uint32_t node_type) {
    device_ = std::make_unique<DispatchDevice>(node_type);
    ASSERT_EQ(device_->BindStorage(&record_), 0u);
    device_->storage().SetSnapshotsInitialized(true);
    device_->set_is_node_active(true);
  }
  // A partner of priority `id` with both channels, synchronized once linked.
  CHAPartnerNode* Link(uint32_t id, uint32_t type = SYNCH_MIRROR) {
    return LinkSnapshotPartner(*device_, partners_, id, HA_SYNC_STATUS_SYNCHRONIZED, type);
  }
  ScriptedLun& lun(size_t index) { return partners_.at(index)->lun(); }
  // The local list holds `offsets` (with the flags of the third record 2); every other request
  // is taken.
  void LocalList(const std::vector<std::string>& offsets, bool flag_third = false) {
    storage_.script = [offsets, flag_third](const ssc::Pairs& request) {
      if (request[0].first != "GetSnapshotsList") {
        return SnapshotStorageAnswer{{{request[0].first, "Completed"}}};
      }
      ssc::Pairs list = ListOf(offsets);
      if (flag_third) list.insert(list.begin() + 7, {"Flags", "2"});
      return SnapshotStorageAnswer{list};
    };
  }
  std::vector<std::string> Sent(const char* name) const {
    std::vector<std::string> values;
    for (const ssc::Pairs& request : storage_.requests) {
      if (request[0].first == name) values.push_back(request[0].second);
    }
    return values;
  }

  SnapshotStorage storage_;
  ssc::StorageDeviceInterface record_{};
  std::vector<std::unique_ptr<ScriptedPartner>> partners_;
  std::unique_ptr<DispatchDevice> device_;
};

}  // namespace duplane::testing
