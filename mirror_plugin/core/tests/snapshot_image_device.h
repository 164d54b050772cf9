// A mirrored device over the real image-file device, whose snapshots its plug-in keeps, with
// scripted partners linked over real logins on loopback: for the tests of the snapshots taken,
// listed, marked and deleted on all nodes. The test's thread drives it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/core/tests/snapshot_partners.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/testing/scripted_partner.h"

namespace duplane::testing {

class SnapshotImageDeviceTest : public ImageDeviceHostTest {
 protected:
  void SetUp() override {
    ImageDeviceHostTest::SetUp();
    ASSERT_TRUE(Plain("disk", 1 << 20));
    Make(SYNCH_MIRROR);
  }
  void TearDown() override {
    for (auto& partner : partners_) partner->lun().ReleaseHeld();
    device_.reset();  // its links go before the partners they reach, all before the host
    partners_.clear();
    ImageDeviceHostTest::TearDown();
  }
  // An active device of `node_type` over the image, its snapshots numbered.
  void Make(uint32_t node_type) {
    device_.reset();
    partners_.clear();
    device_ = std::make_unique<DispatchDevice>(node_type);
    ASSERT_EQ(device_->BindStorage("disk"), 0u);
    ASSERT_NE(device_->storage().GetFeaturesInfo().bIsSnapshotSupported, 0u);
    ASSERT_EQ(device_->storage().InitializeSnapshotsMetaData(), 0u);
    device_->set_is_node_active(true);
  }
  // A partner of `type` and priority `id` on a scripted node with both channels, its status
  // `status` once linked.
  CHAPartnerNode* Link(uint32_t id, uint32_t status = HA_SYNC_STATUS_SYNCHRONIZED,
                       uint32_t type = SYNCH_MIRROR) {
    CHAPartnerNode* node = LinkSnapshotPartner(*device_, partners_, id, status, type);
    partners_.back()->lun().AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, TaskStatus(0));
    return node;
  }
  ScriptedLun& lun(size_t index) { return partners_.at(index)->lun(); }
  // A snapshot of `sync_id` and `type` taken on the image alone.
  void Take(uint32_t sync_id, uint32_t type, const std::string& name = "taken") {
    uint32_t internal_id = 0;
    ASSERT_EQ(device_->storage().CreateSnapshot(0, 1, name, "by the test", sync_id, type, 0,
                                                &internal_id, 0, 0, 0, 0, 0),
              0u);
  }
  // The image's snapshots, oldest first.
  std::vector<SnapshotInformation> Snapshots() {
    std::vector<SnapshotInformation> list;
    EXPECT_EQ(device_->storage().GetSnapshotsList(&list, true), 0u);
    return list;
  }
  std::vector<uint32_t> SyncIds() {
    std::vector<uint32_t> ids;
    for (const SnapshotInformation& snapshot : Snapshots()) ids.push_back(uint32_t{snapshot.sync_id});  // by value: the record is packed
    return ids;
  }

  std::vector<std::unique_ptr<ScriptedPartner>> partners_;
  std::unique_ptr<DispatchDevice> device_;
};

}  // namespace duplane::testing
