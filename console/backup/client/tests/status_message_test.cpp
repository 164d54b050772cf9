// The status message every receiver handles, and the byte level it is read with.
#include "console/backup/client/status_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/wire_bytes.h"

namespace {

// Builds three 4-byte fields at offsets 0, 4 and 8, with the description from offset 12. "disk
// full" with its NUL makes 12 + 9 + 1 = 22 bytes.
std::vector<uint8_t> StatusPayload(uint32_t status, int32_t code, const std::string& description,
                                   bool terminated = true) {
  std::vector<uint8_t> payload(12);
  backup_wire::WriteU32(payload, 0, 0xABCD);
  backup_wire::WriteU32(payload, 4, status);
  // A negative code travels as its two's complement, so -5 is written as 0xFFFFFFFB and must be
  // read back as signed.
  backup_wire::WriteU32(payload, 8, static_cast<uint32_t>(code));
  payload.insert(payload.end(), description.begin(), description.end());
  if (terminated) payload.push_back(0);
  return payload;
}

// The command is never sent and has no receiver, so whatever changes in it comes from the handler
// under test.
SharedPtr<QuarlenCommand> Pending(uint32_t code) {
  SharedPtr<QuarlenCommand> command(new QuarlenCommand());
  command->SetCode(code);
  return command;
}

// Status 1 completes under both modes, status 0 only under kSuccessOrFailure, and 2 and 7 leave
// the command waiting. Among the failures, code 1001 becomes result 3, while 1002 and -5 become 1.
TEST(BackupStatusMessage, StatusDecidesWhetherAndHowACommandCompletes) {
  const struct Case {
    uint32_t status;
    int32_t code;
    StatusCompletion completion;
    bool completes;
    int32_t result;
    const char* message;
  } cases[] = {
      {2, 0, StatusCompletion::kSuccessOrFailure, false, 1, ""},
      {7, 0, StatusCompletion::kSuccessOrFailure, false, 1, ""},
      {0, 0, StatusCompletion::kFailureOnly, false, 1, ""},
      {0, 0, StatusCompletion::kSuccessOrFailure, true, 0, ""},
      {1, 1001, StatusCompletion::kFailureOnly, true, 3, "The operation failed! disk full"},
      {1, 1002, StatusCompletion::kSuccessOrFailure, true, 1, "The operation failed! disk full"},
      {1, -5, StatusCompletion::kFailureOnly, true, 1, "The operation failed! disk full"},
  };
  for (const Case& c : cases) {
    const SharedPtr<QuarlenCommand> command = Pending(OSQ_STORAGE_CREATE_POOL);
    // The description is present in each row, so the empty message of the successful row shows
    // that a success does not take it over.
    const std::vector<uint8_t> payload = StatusPayload(c.status, c.code, "disk full");
    StatusMessageHandling(payload, command, c.completion);
    const QuarlenResponse::Snapshot response = command->GetResponse()->Read();
    EXPECT_EQ(command->IsHandled(), c.completes) << c.status << " " << c.code;
    EXPECT_EQ(command->GetCompletionEvent().IsSet(), c.completes) << c.status;
    EXPECT_EQ(response.result, c.result) << c.status << " " << c.code;
    EXPECT_EQ(response.message, c.message) << c.status << " " << c.code;
  }
}

TEST(BackupStatusMessage, ShortPayloadsAreDroppedAndTheDescriptionStaysInThePayload) {
  const SharedPtr<QuarlenCommand> command = Pending(OSQ_STORAGE_CLEAR_POOL);
  std::vector<uint8_t> payload = StatusPayload(1, 1001, "");
  // The payload was 13 bytes, 12 fixed ones and the NUL. Cutting it to 11 removes the last byte of
  // the code field.
  payload.resize(11);
  StatusMessageHandling(payload, command, StatusCompletion::kSuccessOrFailure);
  EXPECT_FALSE(command->IsHandled()) << "11 bytes hold no status record";
  StatusMessageHandling({}, command, StatusCompletion::kSuccessOrFailure);
  EXPECT_FALSE(command->IsHandled());

  // A description without its NUL ends with the payload.
  const std::vector<uint8_t> open = StatusPayload(1, 9, "no end", false);
  const auto record = QuarlenStatusRecord::Read(open);
  // Stops the test here if there is no record, since the lines below dereference it.
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->description, "no end");
  EXPECT_EQ(record->code, 9);
  // The same command is used again: the two dropped payloads left it unhandled, so this failure is
  // the first to complete it.
  StatusMessageHandling(open, command, StatusCompletion::kFailureOnly);
  EXPECT_EQ(command->GetResponse()->GetMessage(), "The operation failed! no end");
  // Exactly the fixed part: an empty description.
  EXPECT_EQ(QuarlenStatusRecord::Read(std::vector<uint8_t>(12))->description, "");
}

// Only 0 and 2 have texts of their own here; 1 and the two numbers outside that range share one.
TEST(BackupStatusMessage, StatusTexts) {
  QuarlenStatusRecord record;
  const struct {
    uint32_t status;
    const char* text;
  } cases[] = {{0, "Succes"}, {1, "Failed"}, {2, "Status"}, {3, "Failed"}, {0xFFFFFFFF, "Failed"}};
  for (const auto& c : cases) {
    record.status = c.status;
    EXPECT_STREQ(record.GetStatusText(), c.text) << c.status;
  }
}

TEST(BackupWireBytes, FieldsOutsideTheBytesReadAsNothing) {
  const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 'a', 'b', 0, 'c', 'd', 'e'};
  // The lowest byte comes first: 78 56 34 12 reads as 0x12345678.
  EXPECT_EQ(backup_wire::ReadU32(bytes, 0), 0x12345678u);
  // 7 + 4 = 11 is past the 10 bytes, and the read gives 0 instead of the three bytes that are
  // there.
  EXPECT_EQ(backup_wire::ReadU32(bytes, 7), 0u) << "a field that runs past the end";
  EXPECT_EQ(backup_wire::ReadU64(bytes, 4), 0u);
  EXPECT_EQ(backup_wire::ReadU8(bytes, 10), 0u);
  // SIZE_MAX - 1 + 4 wraps to 2, which would pass a plain check of the sum against the size.
  EXPECT_EQ(backup_wire::ReadU32(bytes, SIZE_MAX - 1), 0u) << "no overflow of offset + size";
  // The field spans 8 bytes but the text ends at the NUL at offset 6.
  EXPECT_EQ(backup_wire::ReadText(bytes, 4, 8), "ab");
  EXPECT_EQ(backup_wire::ReadText(bytes, 7, 100), "cde") << "ends with the bytes";
  EXPECT_EQ(backup_wire::ReadText(bytes, 4, 1), "a") << "ends with the field";
  EXPECT_EQ(backup_wire::ReadText(bytes, 50, 4), "");
  // Two bytes for each character, low byte first: 0xAC, 0x20 is U+20AC, which becomes the three
  // UTF-8 bytes E2 82 AC. The NUL at offset 6 ends the text before the x.
  const uint8_t wide[] = {'C', 0, ':', 0, 0xAC, 0x20, 0, 0, 'x', 0};
  EXPECT_EQ(backup_wire::ReadWideText(wide, 0, 8), "C:\xE2\x82\xAC");
  EXPECT_EQ(backup_wire::ReadWideText(wide, 0, 3), "C") << "half a character is not read";
}

TEST(BackupWireBytes, ATextThatDoesNotFitItsFieldWholeIsRefused) {
  std::vector<uint8_t> record(16, 0xEE);
  // Seven characters and the NUL fill the 8-byte field exactly, offsets 2 to 9.
  EXPECT_TRUE(backup_wire::WriteText(record, 2, 8, "seven.."));
  EXPECT_EQ(backup_wire::ReadText(record, 2, 8), "seven..");
  EXPECT_EQ(record[9], 0) << "the NUL";
  EXPECT_EQ(record[10], 0xEE) << "nothing beyond the field";
  // The first text needs 9 bytes with its NUL. The second would fit, but its field would end at 20
  // in a 16-byte record. The third starts beyond the record.
  const struct {
    const char* text;
    std::size_t offset;
    std::size_t span;
  } refused[] = {{"eight...", 2, 8}, {"ok", 12, 8}, {"ok", 17, 2}};
  for (const auto& r : refused) {
    std::vector<uint8_t> copy = record;
    EXPECT_FALSE(backup_wire::WriteText(copy, r.offset, r.span, r.text))
        << r.text << " at " << r.offset;
    EXPECT_EQ(copy, record) << "the field is unchanged";
  }
  // The length is given because a plain literal would end at the inner NUL. Such a text would read
  // back as "a" only, so it is refused.
  EXPECT_FALSE(backup_wire::WriteText(record, 0, 8, std::string("a\0b", 3)));
}

}  // namespace
