// The initial synchronisation asked at a node of a mirror created from its header, taken up
// again after it stopped before its end, against a scripted partner reached by real logins on
// loopback.
#include <gtest/gtest.h>

#include <cstdint>

#include "mirror_plugin/core/tests/header_backed_device.h"

namespace duplane::testing {
namespace {

constexpr char kSynchronizer[] = "iqn.2026-12.local.lumivane:synchronizer";

class InitialSynchronizationResumeTest : public HeaderBackedDeviceTest {
 protected:
  // Whether the initial synchronisation asked here runs now (it waits for the partner's
  // storage, which the scripted partner never reports ready, until it is stopped).
  bool Runs() { return device_->GetSyncAfterCreationCmdState(nullptr) == CHADevice::kSacRunning; }
};

// A node whose initial synchronisation from its partner stopped before its end (the node or its
// synchronizer was killed) takes it up again while no partner is in step. Once one is, the
// mirror serves from it and the node takes its copy from there as any node out of step: the
// initial synchronisation is over, and starts no more, however the partner stands later (it
// started again at every cycle of the automatic synchronisation, holding that back for ever,
// and a clearing started again once that partner was gone would wipe what the mirror served).
TEST_F(InitialSynchronizationResumeTest, StartsAgainUntilAPartnerIsInStepAndNeverAfter) {
  ASSERT_NO_FATAL_FAILURE(Create({kSynchronizer}, {{"IsAutoSynchEnabled", "0"}}));
  CHAPartnerNode* partner = Partners().at(0);
  ASSERT_EQ(device_->RunThreadSyncAfterCreation(HA_SYNC_TYPE_FULL, kSynchronizer), 0u);
  ASSERT_TRUE(Runs());
  struct Step {
    const char* what;
    uint32_t partner_status;
    bool starts_again;
  };
  const Step steps[] = {
      {"no partner in step", HA_SYNC_STATUS_NOT_SYNCHRONIZED, true},
      {"the partner synchronizing", HA_SYNC_STATUS_SYNCHRONIZING, true},
      {"the partner in step", HA_SYNC_STATUS_SYNCHRONIZED, false},
      {"the partner out of step again", HA_SYNC_STATUS_NOT_SYNCHRONIZED, false},
  };
  for (const Step& step : steps) {
    device_->StopThreadSyncAfterCreation();
    ASSERT_FALSE(Runs()) << step.what;
    partner->SetSyncStatus(step.partner_status);
    device_->ResumeInitialSynchronization();
    EXPECT_EQ(Runs(), step.starts_again) << step.what;
  }
  device_->StopThreadSyncAfterCreation();
}

}  // namespace
}  // namespace duplane::testing
