#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "mirror_plugin/runtime/answer_pairs.h"
#include "mirror_plugin/runtime/data_buffer.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"

namespace duplane {
namespace {

// The record's pointer fields by value: they lie at offsets no pointer may be read at by
// reference, as EXPECT_EQ would.
ssc::BufferDescriptor* BuffersOf(CInternalScsiCommand& command) {
  return command.record().m_DataBuffers.Buffers;
}
uint8_t* SenseOf(CInternalScsiCommand& command) { return command.record().m_SenseInfoBuffer; }

TEST(AddAnswerPairTest, WritesPairsBehindTheirSlotsAndRefusesTextsThatDoNotFit) {
  std::vector<char> area(64, '#');
  AnswerCursor cursor = StartAnswer(area.data(), 64, 2);  // texts from byte 32
  ASSERT_TRUE(AddAnswerPair(cursor, "node%u", 7, "%s-%d", "v", 3));
  const auto* pairs = reinterpret_cast<const ssc::NameValuePair*>(area.data());
  EXPECT_STREQ(pairs[0].name, "node7");
  EXPECT_STREQ(pairs[0].value, "v-3");
  EXPECT_EQ(pairs[0].name, area.data() + 32);
  EXPECT_EQ(cursor.remaining, 32u - 10u);
  EXPECT_EQ(AnswerLength(area.data(), cursor), 42u);

  // 21 characters and the terminator need 22 bytes: one more than is left.
  errno = 0;
  EXPECT_FALSE(AddAnswerPair(cursor, "n", 0, "%s", "123456789012345678901"));
  EXPECT_EQ(errno, errno_value::kArgumentTooBig);
  EXPECT_EQ(cursor.remaining, 0u);
  EXPECT_EQ(pairs[1].name, nullptr);  // the slot stays empty: the list ends there
  EXPECT_EQ(area[63], '\0');          // nothing written past the area (cleared at the start)

  // Slots that do not fit leave no room at all.
  AnswerCursor none = StartAnswer(area.data(), 16, 2);
  EXPECT_FALSE(AddAnswerPair(none, "a", 0, "b"));
}

TEST(DataBufferTest, AllocationRoundsReusesAndAligns) {
  DataBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(10, 0));
  EXPECT_EQ(buffer.capacity(), 12u);
  EXPECT_EQ(buffer.size(), 12u);
  EXPECT_EQ(buffer.alignment(), 0u);
  uint8_t* const block = buffer.data();
  ASSERT_TRUE(buffer.Allocate(8, 0));
  EXPECT_EQ(buffer.data(), block);
  EXPECT_EQ(buffer.size(), 8u);

  struct Case {
    uint32_t length;
    uint32_t alignment;
  };
  for (const Case c : {Case{4096, 4096}, Case{1536, 512}, Case{100, 16}}) {
    CInternalScsiCommand command;
    ASSERT_TRUE(command.AttachDataBuffer(c.length));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(command.buffer().data()) % c.alignment, 0u) << c.length;
    EXPECT_EQ(command.buffer().alignment(), c.alignment);
    EXPECT_EQ(command.record().m_InlineBuffer.Size, c.length);
    EXPECT_EQ(BuffersOf(command), &command.record().m_InlineBuffer);
  }
  buffer.Free();
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.capacity(), 0u);
}

TEST(InternalScsiCommandTest, LoadsAPartnersHeaderAndRefusesOverlongCdbs) {
  uint8_t header[kSerializedCommandHeaderSize] = {};
  header[0] = 132;
  header[8] = 1;
  header[10] = 16;
  header[11] = 96;
  header[16] = 0x00;
  header[17] = 0x02;  // 512 bytes
  header[28] = 0x83;  // the CDB
  CInternalScsiCommand command;
  ASSERT_TRUE(command.LoadSerialized(header, sizeof header));
  EXPECT_EQ(command.record().m_DataTransferLength, 512u);
  EXPECT_EQ(command.record().CdbLength, 16u);
  EXPECT_EQ(command.record().m_Cdb[0], 0x83);
  EXPECT_EQ(command.record().m_SenseInfoBufferLength, 18u);
  EXPECT_EQ(SenseOf(command), command.sense());

  header[10] = 17;
  CInternalScsiCommand refused;
  EXPECT_FALSE(refused.LoadSerialized(header, sizeof header));
  EXPECT_FALSE(refused.LoadSerialized(header, sizeof header - 1));
  EXPECT_EQ(SenseOf(refused), nullptr);

  // Buffers that are not the command's own stay with their owner.
  uint8_t foreign[8];
  ssc::BufferDescriptor descriptor{8, 0, foreign};
  command.AttachDataBuffer(64);
  command.record().m_DataBuffers.Buffers = &descriptor;
  command.ReleaseDataBuffers();
  EXPECT_EQ(BuffersOf(command), &descriptor);
  command.record().m_DataBuffers.Buffers = &command.record().m_InlineBuffer;
  command.ReleaseDataBuffers();
  EXPECT_EQ(BuffersOf(command), nullptr);
  EXPECT_EQ(command.buffer().data(), nullptr);
}

}  // namespace
}  // namespace duplane
