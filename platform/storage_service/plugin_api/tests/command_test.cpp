/*
 * Checks how a command is completed with sense data and how its data buffers are accessed. The
 * sense tests complete a command and then inspect both the command's fields and the raw bytes
 * written to the caller's buffer. The data test treats two separate buffers as one run of bytes
 * and checks that copies and zeroing stop at its end.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/storage_service/plugin_api/command_data.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace ssc {
namespace {

// The command only borrows the sense buffer, which must outlive it. The transfer length starts
// nonzero so that a test can tell whether completion cleared it.
LUMIVANE_SCSI_COMMAND NewCommand(uint8_t* sense, uint8_t sense_capacity) {
  LUMIVANE_SCSI_COMMAND command{};
  command.m_Length = kScsiCommandLength;
  command.m_SenseInfoBuffer = sense;
  command.m_SenseInfoBufferLength = sense_capacity;
  command.m_DataTransferLength = 4096;
  return command;
}

// A recovered error still counts as success, so it keeps its 4096 transferred bytes, while the
// real errors reset the count to 0.
TEST(CommandStatusTest, SenseCarriesKeyCodesAndStatusByKind) {
  struct Case {
    SenseCode code;
    uint8_t request_status;
    uint32_t transfer_after;
  } cases[] = {
      {kSenseLbaOutOfRange, kRequestErrorWithSense, 0},
      {kSenseWriteProtected, kRequestErrorWithSense, 0},
      {{kSenseRecoveredError, 0x17, 0x01}, kRequestSuccessWithSense, 4096},
  };
  for (const Case& c : cases) {
    uint8_t sense[32];
    // The filler makes a write beyond the 18 bytes of fixed sense visible.
    std::fill(std::begin(sense), std::end(sense), 0xAA);
    LUMIVANE_SCSI_COMMAND command = NewCommand(sense, sizeof sense);
    CompleteWithSense(command, c.code);
    EXPECT_EQ(command.m_ScsiStatus, kScsiCheckCondition);
    EXPECT_EQ(command.m_RequestStatus, c.request_status);
    EXPECT_EQ(command.m_DataTransferLength, c.transfer_after);
    EXPECT_EQ(command.m_SenseInfoBufferLength, kFixedSenseLength);
    EXPECT_EQ(sense[0], 0x70);
    EXPECT_EQ(sense[7], 10) << "additional sense length";
    EXPECT_EQ(ReadSenseCode(command), c.code);
    EXPECT_EQ(sense[kFixedSenseLength], 0xAA) << "wrote past the fixed sense";
  }
}

TEST(CommandStatusTest, SenseRespectsASmallBufferAndCarriesInformation) {
  uint8_t sense[8] = {};
  LUMIVANE_SCSI_COMMAND command = NewCommand(sense, sizeof sense);
  CompleteWithSense(command, kSenseInvalidFieldInCdb);
  // The reported length is cut to the buffer's 8 bytes instead of the full 18.
  EXPECT_EQ(command.m_SenseInfoBufferLength, 8);

  uint8_t full[18] = {};
  const uint64_t information = 0x12345678;
  const FieldPointer field{2, 5};
  EXPECT_EQ(WriteFixedSense(full, kSenseMiscompareDuringVerify, &information, &field), 18u);
  EXPECT_EQ(full[0], 0xF0) << "VALID bit";
  // The information field is big-endian in bytes 3 to 6, so its first and last bytes are 0x12 and
  // 0x78.
  EXPECT_EQ(full[3], 0x12);
  EXPECT_EQ(full[6], 0x78);
  // SKSV, C/D and BPV are set along with bit number 5; the byte number 2 follows in bytes 16 and
  // 17.
  EXPECT_EQ(full[15], 0x80 | 0x40 | 0x08 | 5);
  EXPECT_EQ(full[17], 2);
}

TEST(CommandDataTest, CopiesAcrossDescriptorsWithoutPassingTheirEnd) {
  std::vector<uint8_t> a(5, 0), b(3, 0);
  BufferDescriptor descriptors[] = {{5, 0, a.data()}, {3, 0, b.data()}};
  LUMIVANE_SCSI_COMMAND command{};
  command.m_DataBuffers.Count = 2;
  command.m_DataBuffers.Buffers = descriptors;
  CommandData data(command);
  EXPECT_EQ(data.size(), 8u);
  // Two descriptors cannot be offered as one contiguous span.
  EXPECT_TRUE(data.contiguous().empty());

  std::vector<uint8_t> source(10);
  std::iota(source.begin(), source.end(), 1);
  // From offset 3 of 8 only five of the ten bytes fit: two at the end of the first buffer, three
  // in the second.
  EXPECT_EQ(data.CopyIn(3, source), 5u);
  EXPECT_EQ(a, (std::vector<uint8_t>{0, 0, 0, 1, 2}));
  EXPECT_EQ(b, (std::vector<uint8_t>{3, 4, 5}));

  std::vector<uint8_t> out(4, 0);
  // Offset 6 is the second byte of the second buffer; two bytes remain, and the rest of the output
  // stays untouched.
  EXPECT_EQ(data.CopyOut(6, out), 2u);
  EXPECT_EQ(out, (std::vector<uint8_t>{4, 5, 0, 0}));
  // Offset 4 covers the last byte of the first buffer and all three of the second.
  EXPECT_EQ(data.Zero(4, 100), 4u);
  EXPECT_EQ(b, (std::vector<uint8_t>{0, 0, 0}));
}

}  // namespace
}  // namespace ssc
