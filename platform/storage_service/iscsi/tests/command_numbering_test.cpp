// Command numbers that arrive ahead of a gap: the requests that carry them are taken when the
// gap closes, a copy of a number already waiting is dropped, and an ABORT TASK counts the
// number of the command it names as received, so the window moves on and later commands are
// still served.
#include <optional>
#include <vector>

#include "platform/storage_service/iscsi/tests/raw_initiator.h"
#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

using namespace std::string_literals;

Header WithTaskTag(Header h, uint32_t task_tag) {
  Store32(h.data() + bhs::kInitiatorTaskTag, task_tag);
  return h;
}

// TEST UNIT READY with `cmd_sn`, tagged with its command number.
Header TestUnitReady(uint32_t cmd_sn) {
  return WithTaskTag(CommandHeader(uint8_t(Opcode::kScsiCommand), cmd_sn), cmd_sn);
}

// An immediate ABORT TASK for the command tagged `referenced` with `ref_cmd_sn`.
Header AbortTask(uint32_t cmd_sn, uint32_t referenced, uint32_t ref_cmd_sn) {
  Header h = WithTaskTag(
      CommandHeader(uint8_t(Opcode::kTaskManagementRequest) | bhs::kImmediateBit, cmd_sn), 0x100);
  h[bhs::kFlags] = bhs::kFinalBit | uint8_t(TaskManagementFunction::kAbortTask);
  Store32(h.data() + task_management::kReferencedTaskTag, referenced);
  Store32(h.data() + task_management::kRefCmdSn, ref_cmd_sn);
  return h;
}

// A bidirectional TEST UNIT READY with `cmd_sn`, which the target rejects.
Header Bidirectional(uint32_t cmd_sn) {
  Header h = TestUnitReady(cmd_sn);
  h[bhs::kFlags] |= scsi_command::kReadBit | scsi_command::kWriteBit;
  return h;
}

// A PDU to send and the answer it gets at once, if any.
struct Step {
  Header pdu;
  std::optional<Opcode> answer;
};

struct NumberingCase {
  const char* description;
  std::vector<Step> steps;
  uint32_t next_cmd_sn;  // a command with this number must be answered afterwards
  friend void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.description; }
};

class CommandNumberingTest : public TargetFixture,
                             public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(CommandNumberingTest, LaterCommandsAreStillServed) {
  const NumberingCase& c = GetParam();
  StartEngine();
  RawInitiator raw(engine_->port());
  ASSERT_TRUE(raw.connected());
  ASSERT_TRUE(LogIn(raw, kTargetName));
  Header response;
  std::string data;

  for (const Step& step : c.steps) {
    ASSERT_TRUE(raw.Send(step.pdu, step.answer == Opcode::kNopIn ? "ping" : ""));
    if (!step.answer) continue;
    ASSERT_TRUE(raw.Receive(&response, &data)) << c.description;
    EXPECT_EQ(response[bhs::kOpcode], uint8_t(*step.answer)) << c.description;
    // A reject carries the rejected header as its data, not its task tag.
    const uint8_t* answered = *step.answer == Opcode::kReject
                                  ? reinterpret_cast<const uint8_t*>(data.data())
                                  : response.data();
    ASSERT_GE(*step.answer == Opcode::kReject ? data.size() : response.size(), kBhsLength);
    EXPECT_EQ(Load32(answered + bhs::kInitiatorTaskTag),
              Load32(step.pdu.data() + bhs::kInitiatorTaskTag));
    if (*step.answer == Opcode::kTaskManagementResponse) {
      EXPECT_EQ(response[task_management::kResponse],
                uint8_t(TaskManagementResponse::kFunctionComplete));
    }
    if (*step.answer == Opcode::kScsiResponse) {
      EXPECT_EQ(response[scsi_response::kStatus], kScsiStatusGood);
    }
  }
  ASSERT_TRUE(raw.Send(TestUnitReady(c.next_cmd_sn)));
  ASSERT_TRUE(raw.Receive(&response, &data)) << c.description << ": command " << c.next_cmd_sn
                                             << " got no answer";
  EXPECT_EQ(response[bhs::kOpcode], uint8_t(Opcode::kScsiResponse));
  EXPECT_EQ(Load32(response.data() + bhs::kInitiatorTaskTag), c.next_cmd_sn);
  EXPECT_EQ(Load32(response.data() + numbering::kExpCmdSn), c.next_cmd_sn + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, CommandNumberingTest,
    ::testing::Values(
        NumberingCase{"a NOP-Out ahead of the missing command 1",
                      {{WithTaskTag(CommandHeader(uint8_t(Opcode::kNopOut), 2), 0x200),
                        Opcode::kNopIn},
                       {TestUnitReady(1), Opcode::kScsiResponse}},
                      3},
        NumberingCase{"an ABORT TASK naming command 1, which never came",
                      {{AbortTask(2, 1, 1), Opcode::kTaskManagementResponse}},
                      2},
        NumberingCase{"an ABORT TASK of command 2, waiting for the missing command 1",
                      {{TestUnitReady(2), std::nullopt},
                       {AbortTask(3, 2, 2), Opcode::kTaskManagementResponse},
                       {TestUnitReady(1), Opcode::kScsiResponse}},
                      3},
        // Its number is taken as the reject goes out, ahead of the gap as well as at it.
        NumberingCase{"a rejected bidirectional command ahead of the missing command 1",
                      {{Bidirectional(2), Opcode::kReject},
                       {TestUnitReady(1), Opcode::kScsiResponse}},
                      3}));

// Copies of a waiting command's number, sent while command 2 waits for the missing command 1:
// each copy is dropped unanswered, so no task waits for a turn that never comes and the waiting
// command 2 runs once the gap closes.
struct CopyCase {
  const char* description;
  Header copy;
  size_t copies;
  friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.description; }
};

class WaitingNumberCopyTest : public TargetFixture,
                              public ::testing::WithParamInterface<CopyCase> {};

TEST_P(WaitingNumberCopyTest, IsDroppedAndTheWaitingCommandRunsWhenTheGapCloses) {
  const CopyCase& c = GetParam();
  StartEngine();
  RawInitiator raw(engine_->port());
  ASSERT_TRUE(raw.connected());
  ASSERT_TRUE(LogIn(raw, kTargetName));
  ASSERT_TRUE(raw.Send(TestUnitReady(2)));
  for (size_t k = 0; k < c.copies; ++k) {
    ASSERT_TRUE(raw.Send(c.copy, Opcode(c.copy[bhs::kOpcode]) == Opcode::kNopOut ? "ping" : ""))
        << c.description << ": copy " << k;
  }
  ASSERT_TRUE(raw.Send(TestUnitReady(1)));
  ASSERT_TRUE(raw.Send(TestUnitReady(3)));
  Header response;
  std::string data;
  for (uint32_t tag : {1u, 2u, 3u}) {
    ASSERT_TRUE(raw.Receive(&response, &data)) << c.description << ": command " << tag
                                               << " got no answer";
    EXPECT_EQ(response[bhs::kOpcode], uint8_t(Opcode::kScsiResponse)) << c.description;
    EXPECT_EQ(Load32(response.data() + bhs::kInitiatorTaskTag), tag) << c.description;
    EXPECT_EQ(response[scsi_response::kStatus], kScsiStatusGood) << c.description;
  }
  EXPECT_EQ(Load32(response.data() + numbering::kExpCmdSn), 4u) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Copies, WaitingNumberCopyTest,
    ::testing::Values(
        // More copies than a connection may hold tasks: kept, they would end the session.
        CopyCase{"a SCSI command", WithTaskTag(TestUnitReady(2), 0x300), 4096},
        // Taken as a number of its own, it would let the window pass command 2 by.
        CopyCase{"a NOP-Out", WithTaskTag(CommandHeader(uint8_t(Opcode::kNopOut), 2), 0x200), 1}));

}  // namespace
}  // namespace storage_service::iscsi
