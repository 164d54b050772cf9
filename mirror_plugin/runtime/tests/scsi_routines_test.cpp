/*
 * Checks the SCSI helpers that build sense data, answer INQUIRY and allocate the internal session
 * record. Most tests wrap a command record and its buffers in Command, call one routine, and then
 * read the statuses, lengths and bytes it left in the record. FixedSense gives the sense bytes to
 * compare with, and InquiryTest holds the device data that the INQUIRY handlers answer from. Where
 * a message is expected, standard error is captured around the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/runtime/internal_session.h"
#include "mirror_plugin/runtime/scsi_inquiry.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "tests/support/stderr_capture.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

using Bytes = std::vector<uint8_t>;

// A command record with its own data and sense buffers.
struct Command {
  // Both buffers start as 0xEE, so a byte that a routine did not write can be told from a zero it
  // wrote. The record points at this object's own members, so a copied Command would still point
  // into the one it was copied from.
  explicit Command(uint32_t allocation, uint8_t sense_capacity = 18)
      : data(allocation, 0xEE), sense(sense_capacity, 0xEE) {
    // The record has no initializer, so fields not set below would otherwise hold indeterminate
    // values.
    std::memset(&record, 0, sizeof record);
    buffer.Size = allocation;
    buffer.Ptr = data.data();
    record.m_DataBuffers.Count = 1;
    record.m_DataBuffers.Buffers = &buffer;
    // Starts as the room offered; the routines replace it with the number of bytes they answered.
    record.m_DataTransferLength = allocation;
    record.m_SenseInfoBuffer = sense.data();
    record.m_SenseInfoBufferLength = sense_capacity;
  }
  // Fills a CDB with operation code 0x12, INQUIRY. Bit 0 of `flags` is EVPD and bit 1 is CMDDT, so
  // 3 sets both.
  void Inquiry(uint8_t flags, uint8_t page) {
    record.m_Cdb[0] = 0x12;
    record.m_Cdb[1] = flags;
    record.m_Cdb[2] = page;
  }
  // Needs m_DataTransferLength to be no larger than the data buffer, or the range would run past
  // its end.
  Bytes Answer() const { return Bytes(data.begin(), data.begin() + record.m_DataTransferLength); }
  // Cut to the length the routine reported, so a 32-byte buffer holding 18 bytes of sense gives
  // 18.
  Bytes Sense() const {
    return Bytes(sense.begin(), sense.begin() + record.m_SenseInfoBufferLength);
  }

  Bytes data;
  Bytes sense;
  ssc::BufferDescriptor buffer{};
  ssc::LUMIVANE_SCSI_COMMAND record;
};

// Fixed-format sense for a current error, 18 bytes long. Byte 7 counts the bytes that follow it:
// 18 - 8 = 10.
Bytes FixedSense(uint8_t key, uint8_t asc, uint8_t ascq) {
  Bytes sense(18, 0);
  sense[0] = 0x70;
  sense[2] = key;
  sense[7] = 10;
  sense[12] = asc;
  sense[13] = ascq;
  return sense;
}

// Fewer than 8 bytes of room gives nothing at all, from 8 on the sense is cut to the room, and 252
// still gets only 18.
TEST(SenseTest, BuildErrorSenseBufferCopiesAtMostEighteenBytes) {
  struct Case {
    uint32_t length;
    uint8_t written;
  };
  for (const Case c : {Case{7, 0}, Case{8, 8}, Case{252, 18}}) {
    Bytes buffer(c.length, 0xEE);
    EXPECT_EQ(SscPort_BuildErrorSenseBuffer(buffer.data(), c.length, 0x05, 0x24, 0x00), c.written)
        << c.length;
    const Bytes expected = FixedSense(0x05, 0x24, 0x00);
    for (size_t i = 0; i < c.written; ++i) EXPECT_EQ(buffer[i], expected[i]) << i;
    // The first byte past the reported count must still hold the fill value; for 252 that is byte
    // 18.
    if (c.written < c.length) {
      EXPECT_EQ(buffer[c.written], 0xEE);
    }
  }
}

// The 32-bit value goes into bytes 3 to 6 with its high byte first, and byte 0 stays 0x70, so the
// VALID bit is not set. The caller gives only the key; the routine supplies 0x0D and 0x04 itself.
TEST(SenseTest, InformationFieldVariantCarriesTheResidue) {
  Bytes buffer(18, 0xEE);
  EXPECT_EQ(SscPort_BuildErrorSenseBufferWithInfoField(buffer.data(), 0x05, 0x01020304), 18);
  Bytes expected = FixedSense(0x05, 0x0D, 0x04);
  expected[3] = 1, expected[4] = 2, expected[5] = 3, expected[6] = 4;
  EXPECT_EQ(buffer, expected);
}

// A failed command carries CHECK CONDITION (0x02) as its SCSI status and reports no data
// transferred, though 512 bytes were offered.
TEST(SenseTest, BuildErrorSenseFailsTheCommand) {
  Command command(512);
  EXPECT_TRUE(SscPort_BuildErrorSense(&command.record, 0x02, 0x04, 0x01));
  EXPECT_EQ(command.record.m_RequestStatus, 0x84);
  EXPECT_EQ(command.record.m_ScsiStatus, 0x02);
  EXPECT_EQ(command.record.m_DataTransferLength, 0u);
  EXPECT_EQ(command.Sense(), FixedSense(0x02, 0x04, 0x01));
}

// Keys 0 and 1 still count as a completed transfer, so the 512 bytes stay reported; with keys 3
// and 5 the length drops to 0. The SCSI status is CHECK CONDITION in both groups.
TEST(SenseTest, SetSenseDataKeepsDataForNoSenseAndRecoveredError) {
  struct Case {
    uint8_t key;
    uint8_t capacity;
    uint8_t request_status;
    uint32_t transfer_length;
    // Follows the bytes really stored: 14 - 8 = 6 for the short buffer, and 10 for a 32-byte one,
    // because the sense itself ends at 18.
    uint8_t additional_length;
  };
  const Case cases[] = {
      {0x00, 18, 0x81, 512, 10},
      {0x01, 32, 0x81, 512, 10},
      {0x03, 18, 0x84, 0, 10},
      {0x05, 14, 0x84, 0, 6},
  };
  for (const Case& c : cases) {
    Command command(512, c.capacity);
    EXPECT_EQ(SscScsi_SetSenseData(&command.record, c.key, 0x11, 0x00), 1);
    EXPECT_EQ(command.record.m_RequestStatus, c.request_status) << int(c.key);
    EXPECT_EQ(command.record.m_ScsiStatus, 0x02);
    EXPECT_EQ(command.record.m_DataTransferLength, c.transfer_length);
    EXPECT_EQ(command.record.m_SenseInfoBufferLength, std::min<uint8_t>(c.capacity, 18));
    EXPECT_EQ(command.sense[7], c.additional_length);
    EXPECT_EQ(command.sense[2], c.key);
    // Runs only for the 32-byte case, where bytes 18 to 31 must change from 0xEE to 0.
    for (size_t i = 18; i < c.capacity; ++i) EXPECT_EQ(command.sense[i], 0) << "zeroed " << i;
  }
}

// The information field counts as a residue only when the top bit of byte 0 is set: 512 - 100 =
// 412 with 0xF0, but 512 with 0x70. For key 5 the length is 0 whatever the residue says.
TEST(SenseTest, CopySenseDataTakesTheResidueOfRecoveredErrors) {
  struct Case {
    uint8_t response;
    uint8_t key;
    uint32_t information;
    uint8_t request_status;
    uint32_t transfer_length;
  };
  const Case cases[] = {
      {0xF0, 0x01, 100, 0x81, 412},  // VALID: residue taken off
      {0x70, 0x01, 100, 0x81, 512},  // not VALID: length kept
      {0xF0, 0x00, 9999, 0x81, 0},   // a residue beyond the length stops at 0
      {0xF0, 0x05, 100, 0x84, 0},
  };
  for (const Case& c : cases) {
    Command command(512, 18);
    Bytes sense = FixedSense(c.key, 0, 0);
    sense[0] = c.response;
    // The information field is big-endian, so 100 ends up in byte 6 alone.
    sense[3] = uint8_t(c.information >> 24), sense[4] = uint8_t(c.information >> 16);
    sense[5] = uint8_t(c.information >> 8), sense[6] = uint8_t(c.information);
    EXPECT_TRUE(SscScsi_CopySenseData(&command.record, sense.data(), 18));
    EXPECT_EQ(command.record.m_RequestStatus, c.request_status);
    EXPECT_EQ(command.record.m_DataTransferLength, c.transfer_length);
    EXPECT_EQ(command.Sense(), sense);
  }
  Command short_buffer(512, 8);
  // The temporary vector lives until the end of the full expression, so its data() stays valid for
  // the call. Of 18 source bytes, 8 fit, and the record reports 8.
  EXPECT_TRUE(SscScsi_CopySenseData(&short_buffer.record, FixedSense(3, 0x11, 0).data(), 18));
  EXPECT_EQ(short_buffer.record.m_SenseInfoBufferLength, 8);
}

// A null pointer is answered with 0 or false and one assertion line naming the routine and the
// parameter. The capture must exist before the calls, since it takes only what is written during
// its scope.
TEST(SenseTest, NullArgumentsAreReportedOnTheTraceLog) {
  test_support::StderrCapture capture;
  EXPECT_EQ(SscPort_BuildErrorSenseBuffer(nullptr, 18, 5, 0x24, 0), 0);
  EXPECT_FALSE(SscPort_BuildErrorSense(nullptr, 5, 0x24, 0));
  const std::string text = capture.Text();
  EXPECT_NE(text.find("Ssc: *ASSERT* SscPort_BuildErrorSenseBuffer: pSenseBuffer\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Ssc: *ASSERT* SscPort_BuildErrorSense: pSsc\r\n"), std::string::npos);
}

class InquiryTest : public ::testing::Test {
 protected:
  // Gives nearly every byte a value that shows its position, so data copied from the wrong offset
  // fails the comparison. The two designator halves start at 0xA0 and 0xB0 to tell them apart.
  InquiryTest() {
    for (size_t i = 0; i < kStandardInquiryDataLength; ++i) standard_[i] = uint8_t(i + 1);
    standard_[0] = 0x00;  // direct-access block device
    for (size_t i = 0; i < 16; ++i) custom_.first[i] = uint8_t(0xA0 + i);
    for (size_t i = 0; i < 16; ++i) custom_.second[i] = uint8_t(0xB0 + i);
    custom_.value16 = 0x0201;
    custom_.value8 = 0xC3;
  }

  uint8_t standard_[kStandardInquiryDataLength];
  const uint8_t eui_[kEui64Length] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  CustomDesignator custom_{};
};

// A refusal has three visible parts: the returned status, sense 05/24/00 (illegal request, invalid
// field in CDB) and a trace message. An accepted command must leave the trace empty. With EVPD
// set, 4 bytes of room are the least accepted, the size of a page header.
TEST_F(InquiryTest, CheckRefusesWhatTheHandlersDoNotAnswer) {
  struct Case {
    uint32_t allocation;
    uint8_t flags;
    uint8_t page;
    const char* message;  // null: accepted
  };
  const Case cases[] = {
      {0, 0, 0, "INQUIRY: zero length buffer!\r\n"},
      {96, 0, 0, nullptr},
      {96, 0, 0x80, "INQUIRY: EVPD and CMDDT == 0 and PAGECODE != 0!\r\n"},
      {96, 3, 0, "INQUIRY: both EVPD and CMDDT are non zero!\r\n"},
      {96, 2, 0, "INQUIRY: CMDDT is not supported!\r\n"},
      {3, 1, 0, "Inquiry VPD: Buffer too small (3)!\r\n"},
      {4, 1, 0, nullptr},
  };
  SetTraceLogLevel(3);
  for (const Case& c : cases) {
    Command command(c.allocation);
    command.Inquiry(c.flags, c.page);
    // A fresh capture for each case, so the empty text expected of an accepted command cannot
    // contain an earlier refusal.
    test_support::StderrCapture capture;
    const uint32_t status = SscScsi_InquiryCheckParams(&command.record);
    if (c.message == nullptr) {
      EXPECT_EQ(status, 0u) << c.allocation << "/" << int(c.flags);
      EXPECT_EQ(capture.Text(), "");
      continue;
    }
    EXPECT_EQ(status, ssc::kStatusUnsuccessful) << c.message;
    EXPECT_EQ(command.record.m_ScsiStatus, 0x02);
    EXPECT_EQ(command.record.m_RequestStatus, 0x84);
    EXPECT_EQ(command.Sense(), FixedSense(0x05, 0x24, 0x00));
    const std::string text = capture.Text();
    EXPECT_NE(text.find(std::string("Ssc: *** SscScsi_InquiryCheckParams: ") + c.message),
              std::string::npos)
        << text;
  }
}

// Standard data is cut to the room, but a page that does not fit shrinks to its 4-byte header with
// the full page length kept in it: 9 bytes of room for a 10-byte page gives 4. The custom
// designator is dropped alone: with 54 bytes for 55, the first designator remains, 16 bytes in
// all, and the header still says 51.
TEST_F(InquiryTest, AnswersStandardDataAndVitalProductPages) {
  struct Case {
    const char* name;
    uint8_t flags;
    uint8_t page;
    uint32_t allocation;
    const char* serial;
    bool with_custom;
    Bytes answer;  // the first bytes of the answer, and its whole length below
    uint32_t length;
  };
  // The page length is 51: 4 + 8 bytes for the first designator and 4 + 35 for the custom one,
  // whose 0x23 counts 16 + 16 + 2 + 1. With the page header that makes 55.
  Bytes custom_page = {0x00, 0x83, 0x00, 51,   0x01, 0x02, 0x00, 0x08, 0x11, 0x22,
                       0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x01, 0x00, 0x00, 0x23};
  for (int i = 0; i < 16; ++i) custom_page.push_back(uint8_t(0xA0 + i));
  for (int i = 0; i < 16; ++i) custom_page.push_back(uint8_t(0xB0 + i));
  // value16 is 0x0201 and goes out low byte first, followed by value8.
  for (uint8_t b : {0x01, 0x02, 0xC3}) custom_page.push_back(b);
  // The serial page counts a closing zero byte, so "ABC" has length 4 and the four blanks have 5.
  const Case cases[] = {
      {"standard, room for all", 0, 0, 255, "S", false, {0x00, 0x02, 0x03}, 104},
      {"standard, short", 0, 0, 36, "S", false, {0x00, 0x02}, 36},
      {"supported pages", 1, 0x00, 255, "S", false, {0, 0, 0, 6, 0x00, 0x80, 0x83, 0xB0, 0xB1, 0xB2}, 10},
      {"supported pages, header only", 1, 0x00, 9, "S", false, {0, 0, 0, 6}, 4},
      {"serial", 1, 0x80, 255, "ABC", false, {0, 0x80, 0, 4, 'A', 'B', 'C', 0}, 8},
      {"no serial: four blanks",
       1,
       0x80,
       255,
       nullptr,
       false,
       {0, 0x80, 0, 5, ' ', ' ', ' ', ' ', 0},
       9},
      {"serial, header only", 1, 0x80, 7, "ABC", false, {0, 0x80, 0, 4}, 4},
      {"identification",
       1,
       0x83,
       255,
       "S",
       false,
       {0, 0x83, 0, 12, 0x01, 0x02, 0x00, 0x08, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
       16},
      {"identification, header only", 1, 0x83, 15, "S", false, {0, 0x83, 0, 12}, 4},
      {"identification with custom designator", 1, 0x83, 255, "S", true, custom_page, 55},
      {"custom designator does not fit",
       1,
       0x83,
       54,
       "S",
       true,
       {0, 0x83, 0, 51, 0x01, 0x02, 0x00, 0x08, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
       16},
  };
  for (const Case& c : cases) {
    Command command(c.allocation);
    command.Inquiry(c.flags, c.page);
    const uint32_t status =
        c.with_custom
            ? SscScsi_InquiryHandlerEx(&command.record, standard_, eui_, c.serial, &custom_)
            : SscScsi_InquiryHandler(&command.record, standard_, eui_, c.serial);
    EXPECT_EQ(status, 0u) << c.name;
    EXPECT_EQ(command.record.m_RequestStatus, 0x01) << c.name;
    // Must stop the test on a mismatch, because the comparison below takes c.answer.size() bytes
    // and a shorter answer would be read past its end.
    ASSERT_EQ(command.record.m_DataTransferLength, c.length) << c.name;
    const Bytes answer = command.Answer();
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + c.answer.size()), c.answer) << c.name;
  }
}

// A refused page returns the same sense as a failed parameter check and leaves no data length
// behind.
TEST_F(InquiryTest, UnknownPagesAreRefused) {
  for (const uint8_t page : {0xB0, 0xB2, 0x86}) {
    Command command(255);
    command.Inquiry(1, page);
    EXPECT_EQ(SscScsi_InquiryHandler(&command.record, standard_, eui_, "S"),
              ssc::kStatusUnsuccessful);
    EXPECT_EQ(command.record.m_DataTransferLength, 0u);
    EXPECT_EQ(command.Sense(), FixedSense(0x05, 0x24, 0x00));
  }
}

// The constructor makes both lengths 8, so the larger request is set afterwards; the smaller of
// the two must win.
TEST_F(InquiryTest, TheAnswerNeverPassesTheDataBuffer) {
  Command command(8);
  command.record.m_DataTransferLength = 255;  // the CDB asks for more than the buffer holds
  command.Inquiry(0, 0);
  EXPECT_EQ(SscScsi_InquiryHandler(&command.record, standard_, eui_, "S"), 0u);
  EXPECT_EQ(command.record.m_DataTransferLength, 8u);
}

// The record and its initiator name share one allocation: the name text starts at byte 88, which
// is also the first number in the record. The 80 stored at byte 8 reaches the same end, 8 + 80 =
// 88.
TEST(InternalSessionTest, RecordHasTheParentInitiatorAndAllOnesIsid) {
  ssc::SessionInfoList* record = nullptr;
  ASSERT_EQ(SscPort_AllocateInternalSessionInfo(&record), 0u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  uint32_t first = 0, second = 0;
  // Copied out with memcpy, so reading raw bytes as integers raises no alignment or aliasing
  // question.
  std::memcpy(&first, bytes, 4);
  std::memcpy(&second, bytes + 8, 4);
  EXPECT_EQ(first, 88u);
  EXPECT_EQ(second, 80u);
  for (int i = 16; i < 22; ++i) EXPECT_EQ(bytes[i], 0xFF);
  EXPECT_EQ(reinterpret_cast<const char*>(bytes + 88), record->Session.InitiatorName);
  EXPECT_STREQ(record->Session.InitiatorName, "parent");
  EXPECT_EQ(ssc::FindSessionEntry(record), &record->Session);
  // The caller owns the record, and this one call also releases the name inside it.
  std::free(record);
}

}  // namespace
}  // namespace duplane
