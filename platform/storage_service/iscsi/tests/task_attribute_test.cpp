// The task attribute of each SCSI Command PDU reaches the LUN's backend, so that it can order
// ORDERED and HEAD OF QUEUE tasks; untagged and unknown attributes are simple.
#include <vector>

#include "platform/storage_service/iscsi/tests/raw_initiator.h"
#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

TEST_F(TargetFixture, EachCommandsTaskAttributeReachesTheBackend) {
  StartEngine();
  RawInitiator raw(engine_->port());
  ASSERT_TRUE(raw.connected());
  ASSERT_TRUE(LogIn(raw, kTargetName));
  disk_->HoldTasks(true);
  struct Case {
    uint8_t field;
    TaskAttribute attribute;
  } cases[] = {
      {0, TaskAttribute::kSimple},  // untagged
      {1, TaskAttribute::kSimple},
      {2, TaskAttribute::kOrdered},
      {3, TaskAttribute::kHeadOfQueue},
      {4, TaskAttribute::kAca},
      {7, TaskAttribute::kSimple},  // reserved
  };
  std::vector<TaskAttribute> expected;
  uint32_t cmd_sn = 1;
  for (const Case& c : cases) {
    Header h = CommandHeader(uint8_t(Opcode::kScsiCommand), cmd_sn);  // TEST UNIT READY
    h[bhs::kFlags] |= c.field;
    Store32(h.data() + bhs::kInitiatorTaskTag, cmd_sn++);
    ASSERT_TRUE(raw.Send(h, ""));
    expected.push_back(c.attribute);
  }
  disk_->WaitUntilHeld(expected.size());
  EXPECT_EQ(disk_->HeldAttributes(), expected);
  disk_->HoldTasks(false);
  disk_->ReleaseHeld();
  Header response;
  std::string data;
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(raw.Receive(&response, &data));
    EXPECT_EQ(response[bhs::kOpcode], uint8_t(Opcode::kScsiResponse));
    EXPECT_EQ(response[scsi_response::kStatus], kScsiStatusGood);
  }
}

}  // namespace
}  // namespace storage_service::iscsi
