// COPY OPERATION ABORT on a mirrored device whose copy operation may run on any node: asked of
// the synchronized partners (scripted nodes over real logins) and of this node's copy manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "mirror_plugin/core/ha_copy_operation_abort.h"
#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/snapshot_partners.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane::testing {
namespace {

// A partner's answer to the abort: its result, the SCSI status and sense of the abort it ran.
ScriptedAnswer PartnerAbortAnswer(uint8_t scsi_status) {
  ScriptedAnswer answer = Good();
  answer.data = std::vector<uint8_t>(kAbortReplySize, 0);
  answer.data[0] = 1;
  answer.data[1] = scsi_status;
  return answer;
}

TEST(CopyOperationAbort, AnOperationThatOnlyAPartnerKnowsIsAbortedWithGood) {
  const struct {
    const char* what;
    uint8_t partner_status;
    uint8_t status;
  } cases[] = {
      {"a partner that knows it", ssc::kScsiGood, ssc::kScsiGood},
      {"no node knows it", ssc::kScsiCheckCondition, ssc::kScsiCheckCondition},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<ScriptedPartner>> partners;
    auto device = std::make_unique<DispatchDevice>();
    LinkSnapshotPartner(*device, partners, 1, HA_SYNC_STATUS_SYNCHRONIZED, SYNCH_MIRROR);
    partners[0]->lun().AnswerControl(COMMAND_HA_COPY_ABORT_OPERATION,
                                     PartnerAbortAnswer(c.partner_status));
    void* block = std::aligned_alloc(ssc::kCopyManagerAlignment, ssc::kCopyManagerSize);
    std::memset(block, 0, ssc::kCopyManagerSize);
    uint8_t sense[ssc::kFixedSenseLength] = {};
    ssc::LUMIVANE_SCSI_COMMAND command{};
    command.m_SenseInfoBuffer = sense;
    command.m_SenseInfoBufferLength = sizeof sense;
    command.m_Cdb[0] = 0x83;
    command.m_Cdb[1] = 0x1C;
    PutBigEndian(command.m_Cdb + 2, 0x1234, 4);
    ASSERT_TRUE(IsCopyOperationAbort(command.m_Cdb));
    CHACopyOperationAbort abort(&command, device.get(), CCopyManager::InBlock(block));
    EXPECT_EQ(abort.Execute(), 1u);
    EXPECT_EQ(command.m_ScsiStatus, c.status);
    if (c.status != ssc::kScsiGood) {
      EXPECT_EQ(sense[2] & 0x0F, ssc::kSenseIllegalRequest);
      EXPECT_EQ(sense[12], 0x24);
    }
    EXPECT_EQ(partners[0]->lun().ControlCount(COMMAND_HA_COPY_ABORT_OPERATION), 1u);
    for (auto& partner : partners) partner->lun().ReleaseHeld();
    device.reset();  // its links go before the partners they reach
    std::free(block);
  }
}

}  // namespace
}  // namespace duplane::testing
