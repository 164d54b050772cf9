#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mirror_plugin/copy_offload/extended_copy_filter.h"
#include "mirror_plugin/copy_offload/third_party_copy_descriptors.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/filters/tests/scripted_executor.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

using testing::ScriptedExecutor;

// An INQUIRY (or another data-in command) with a buffer of `room` bytes and an ALLOCATION LENGTH
// of `allocation` (the room unless the initiator offers a longer transfer than it allocated).
struct DataIn {
  DataIn(uint8_t opcode, uint8_t byte1, uint8_t byte2, uint32_t room, uint32_t allocation = 0)
      : data(room, 0xEE) {
    InitFilterCommand(&record, opcode == 0x12 ? 6 : 16, ssc::kDataIn, data.data(), room, sense, sizeof sense);
    record.m_Cdb[0] = opcode;
    record.m_Cdb[1] = byte1;
    record.m_Cdb[2] = byte2;
    if (allocation == 0) allocation = room;
    if (opcode == 0x12) {
      PutBigEndian(record.m_Cdb + 3, allocation, 2);
    } else {
      PutBigEndian(record.m_Cdb + 10, allocation, 4);
    }
  }
  DataIn(const DataIn&) = delete;
  bool Good() const { return record.m_ScsiStatus == ssc::kScsiGood && record.m_RequestStatus == ssc::kRequestSuccess; }
  bool InvalidFieldInCdb() const {
    return record.m_ScsiStatus == ssc::kScsiCheckCondition && (sense[2] & 0x0F) == 0x05 && sense[12] == 0x24;
  }
  std::vector<uint8_t> data;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND record;
};

// A filter set up as a device that emulates copy offload sets it up.
struct ActiveFilter {
  ActiveFilter() : filter(&disk) { EXPECT_TRUE(filter.isActive()); }
  ScriptedExecutor disk;
  SscFilterExtendedCopy filter;
};

TEST(ThirdPartyCopyPage, TheExtendedCopyPageListsItsDescriptorsEachWhereThePreviousEnds) {
  ActiveFilter active;
  const uint8_t* page = active.filter.vpd_page();
  ASSERT_EQ(active.filter.vpd_page_length(), 96u);
  EXPECT_EQ(page[0], 0x00) << "the probed device's peripheral byte";
  EXPECT_EQ(page[1], 0x8F);
  EXPECT_EQ(BigEndian(page + 2, 2), 92u);
  // Walk the descriptors by their own lengths.
  const struct {
    uint16_t type;
    uint32_t offset;
  } expected[] = {{0x0001, 4}, {0x0004, 20}, {0x0008, 52}, {0x8001, 60}};
  uint32_t at = 4;
  for (const auto& descriptor : expected) {
    EXPECT_EQ(at, descriptor.offset);
    EXPECT_EQ(BigEndian(page + at, 2), descriptor.type) << "at " << at;
    at += 4 + static_cast<uint32_t>(BigEndian(page + at + 2, 2));
  }
  EXPECT_EQ(at, 96u);
  const std::vector<uint8_t> commands(page + 8, page + 8 + 12);
  EXPECT_EQ(commands, (std::vector<uint8_t>{11, 0x83, 3, 0x00, 0x01, 0x1C, 0x84, 4, 0x00, 0x03, 0x04, 0x05}));
  EXPECT_EQ(BigEndian(page + 20 + 8, 2), 2u) << "CSCD descriptors";
  EXPECT_EQ(BigEndian(page + 20 + 10, 2), 1u) << "segment descriptors";
  EXPECT_EQ(BigEndian(page + 20 + 12, 4), 4096u);
  EXPECT_EQ(page[52 + 4], 2);
  EXPECT_EQ(page[52 + 5], 0x02);
  EXPECT_EQ(page[52 + 6], 0xE4);
  EXPECT_EQ(BigEndian(page + 60 + 4, 4), 8u);
  EXPECT_EQ(BigEndian(page + 60 + 8, 4), 4u);
  EXPECT_EQ(BigEndian(page + 60 + 12, 4), 16384u);
  EXPECT_EQ(page[60 + 16], 9);
}

TEST(ThirdPartyCopyPage, TheTokenPageIs400BytesWithLimitsThatFollowTheDeviceSize) {
  std::vector<uint8_t> page(2048, 0xEE);
  ASSERT_EQ(BuildTokenCopyPage(page.data(), 0x00, 1u << 21, 512), 400u);
  EXPECT_EQ(BigEndian(page.data() + 2, 2), 396u);
  const struct {
    uint16_t type;
    uint32_t offset;
  } expected[] = {{0x0000, 4}, {0x0001, 40}, {0x0004, 60}, {0x0008, 92}, {0x0108, 100}, {0x8001, 364}};
  uint32_t at = 4;
  for (const auto& descriptor : expected) {
    EXPECT_EQ(at, descriptor.offset);
    EXPECT_EQ(BigEndian(page.data() + at, 2), descriptor.type) << "at " << at;
    at += 4 + static_cast<uint32_t>(BigEndian(page.data() + at + 2, 2));
  }
  EXPECT_EQ(at, 400u);
  EXPECT_EQ(page[400], 0) << "the rest of the buffer is zeroed";
  EXPECT_EQ(BigEndian(page.data() + 4 + 10, 2), 64u) << "range descriptors";
  EXPECT_EQ(BigEndian(page.data() + 4 + 12, 4), 30u) << "maximum inactivity timeout";
  EXPECT_EQ(BigEndian(page.data() + 4 + 16, 4), 10u) << "default inactivity timeout";
  const std::vector<uint8_t> commands(page.begin() + 44, page.begin() + 44 + 15);
  EXPECT_EQ(commands, (std::vector<uint8_t>{14, 0x83, 5, 0x00, 0x01, 0x10, 0x11, 0x1C, 0x84, 5, 0x00,
                                            0x03, 0x04, 0x05, 0x07}));
  EXPECT_EQ(BigEndian(page.data() + 100 + 6, 2), 256u);
  const struct {
    uint32_t type;
    uint8_t flags;
  } rod_types[] = {{0x00800000, 0x03}, {0x00800001, 0x03}, {0x0080FFFF, 0x03}, {0xFFFF0001, 0x02}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(BigEndian(page.data() + 108 + 64 * i, 4), rod_types[i].type) << i;
    EXPECT_EQ(page[108 + 64 * i + 4], rod_types[i].flags) << i;
  }
  // The two transfer limits in blocks, each 0 on a device smaller than the limit.
  const struct {
    uint64_t capacity;
    uint32_t block_size;
    uint64_t maximum, optimal;
  } limits[] = {
      {1u << 21, 512, 262144, 131072},   {262144, 512, 262144, 131072}, {262143, 512, 0, 131072},
      {131071, 512, 0, 0},               {1u << 21, 4096, 32768, 16384}, {1u << 21, 0, 0, 0},
      {0, 512, 0, 0},
  };
  for (const auto& test : limits) {
    BuildTokenCopyPage(page.data(), 0x00, test.capacity, test.block_size);
    EXPECT_EQ(BigEndian(page.data() + 4 + 20, 8), test.maximum) << test.capacity << " x " << test.block_size;
    EXPECT_EQ(BigEndian(page.data() + 4 + 28, 8), test.optimal) << test.capacity << " x " << test.block_size;
  }
}

TEST(ThirdPartyCopyPage, ThePageAndTheParametersAreCutToTheRoomButNeverBelowFourBytes) {
  ActiveFilter active;
  const struct {
    uint8_t opcode, byte1, byte2;
    uint32_t room;
    uint32_t returned;         // 0: refused
    uint32_t allocation = 0;   // 0: the room
  } cases[] = {
      {0x12, 0x01, 0x8F, 4, 4},        {0x12, 0x01, 0x8F, 3, 0},        {0x12, 0x01, 0x8F, 400, 96},
      {0x12, 0x01, 0x8F, 95, 95},      {0x84, 0x03, 0x00, 64, 46},      {0x84, 0x03, 0x00, 10, 10},
      {0x84, 0x03, 0x00, 3, 0},        {0x12, 0x01, 0x8F, 400, 10, 10}, {0x12, 0x01, 0x8F, 400, 0, 3},
      {0x84, 0x03, 0x00, 64, 20, 20},
  };
  for (const auto& test : cases) {
    DataIn command(test.opcode, test.byte1, test.byte2, test.room, test.allocation);
    EXPECT_EQ(active.filter.onBeforeExec(&command.record), kFilterAnswered);
    const char* what = test.opcode == 0x12 ? "page" : "parameters";
    if (test.returned == 0) {
      EXPECT_TRUE(command.InvalidFieldInCdb()) << what << " in " << test.room;
      continue;
    }
    EXPECT_TRUE(command.Good()) << what << " in " << test.room;
    EXPECT_EQ(ssc::TransferLength(command.record), test.returned) << what << " in " << test.room;
    const uint8_t* source = test.opcode == 0x12 ? active.filter.vpd_page() : active.filter.operation_params();
    EXPECT_EQ(std::memcmp(command.data.data(), source, test.returned), 0) << what;
  }
  // Another VPD page and the standard data are the device's to answer.
  DataIn other(0x12, 0x01, 0x83, 64);
  EXPECT_EQ(active.filter.onBeforeExec(&other.record), kFilterNotMine);
  DataIn standard(0x12, 0x00, 0x8F, 64);
  EXPECT_EQ(active.filter.onBeforeExec(&standard.record), kFilterNotMine);
}

TEST(ThirdPartyCopyPage, TheOperatingParametersTellWhatTheCopyEngineTakes) {
  ActiveFilter active;
  const uint8_t* data = active.filter.operation_params();
  ASSERT_EQ(active.filter.operation_params_length(), 46u);
  EXPECT_EQ(BigEndian(data, 4), 42u);
  EXPECT_EQ(data[4], 1) << "SNLID";
  EXPECT_EQ(BigEndian(data + 8, 2), 2u);
  EXPECT_EQ(BigEndian(data + 10, 2), 1u);
  EXPECT_EQ(BigEndian(data + 12, 4), 4096u);
  EXPECT_EQ(BigEndian(data + 16, 4), 16384u);
  EXPECT_EQ(BigEndian(data + 20, 4), 0u);
  EXPECT_EQ(BigEndian(data + 34, 2), 8u);
  EXPECT_EQ(data[36], 8);
  EXPECT_EQ(data[37], 9);
  EXPECT_EQ(data[43], 2);
  EXPECT_EQ(data[44], 0x02);
  EXPECT_EQ(data[45], 0xE4);
}

// The device's answer to an INQUIRY as it reaches the after-hook.
struct Answered : DataIn {
  Answered(uint8_t byte1, uint8_t byte2, std::vector<uint8_t> answer, uint32_t room, uint32_t allocation = 0)
      : DataIn(0x12, byte1, byte2, room, allocation) {
    const size_t returned = std::min<size_t>(answer.size(), allocation == 0 ? room : allocation);
    std::memcpy(data.data(), answer.data(), returned);
    record.m_DataTransferLength = static_cast<uint32_t>(returned);
    SetGood(&record);
  }
  std::vector<uint8_t> Returned() const {
    return {data.begin(), data.begin() + record.m_DataTransferLength};
  }
};

TEST(ThirdPartyCopyPage, TheDevicesInquiryAnswersAnnounceTheCopyOffload) {
  ActiveFilter active;
  std::vector<uint8_t> standard(36, 0);
  standard[5] = 0x01;
  std::vector<uint8_t> with_3pc = standard;
  with_3pc[5] = 0x09;
  const struct {
    const char* name;
    uint8_t byte1, byte2;
    std::vector<uint8_t> answer;
    uint32_t room;
    std::vector<uint8_t> after;
    uint32_t allocation = 0;  // 0: the room
  } cases[] = {
      {"standard data of 36 bytes", 0x00, 0x00, standard, 96, with_3pc},
      {"standard data of 5 bytes", 0x00, 0x00, {0, 0, 5, 2, 31}, 5, {0, 0, 5, 2, 31}},
      {"supported pages", 0x01, 0x00, {0, 0, 0, 4, 0x00, 0x80, 0x83, 0xB0}, 64,
       {0, 0, 0, 5, 0x00, 0x80, 0x83, 0x8F, 0xB0}},
      {"supported pages all below 8Fh", 0x01, 0x00, {0, 0, 0, 2, 0x00, 0x83}, 64, {0, 0, 0, 3, 0x00, 0x83, 0x8F}},
      {"supported pages all above 8Fh", 0x01, 0x00, {0, 0, 0, 1, 0xB0}, 64, {0, 0, 0, 2, 0x8F, 0xB0}},
      {"supported pages cut by the allocation length", 0x01, 0x00, {0, 0, 0, 4, 0x00, 0x80, 0x83, 0xB0}, 6,
       {0, 0, 0, 5, 0x00, 0x80}},
      {"supported pages filling the buffer", 0x01, 0x00, {0, 0, 0, 2, 0x00, 0x83}, 6, {0, 0, 0, 3, 0x00, 0x83}},
      // The whole list cut at the room: 8Fh in its place, the last code left out.
      {"supported pages filling the buffer with a code above 8Fh", 0x01, 0x00,
       {0, 0, 0, 6, 0x00, 0x80, 0x83, 0xB0, 0xB1, 0xB2}, 10, {0, 0, 0, 7, 0x00, 0x80, 0x83, 0x8F, 0xB0, 0xB1}},
      {"supported pages filling an allocation shorter than the buffer", 0x01, 0x00, {0, 0, 0, 3, 0x00, 0x80, 0x83},
       107, {0, 0, 0, 4, 0x00, 0x80, 0x83}, 7},
      {"supported pages listing 8Fh", 0x01, 0x00, {0, 0, 0, 2, 0x00, 0x8F}, 64, {0, 0, 0, 2, 0x00, 0x8F}},
      {"another page", 0x01, 0x80, {0, 0x80, 0, 2, 'A', 'B'}, 64, {0, 0x80, 0, 2, 'A', 'B'}},
  };
  for (const auto& test : cases) {
    Answered inquiry(test.byte1, test.byte2, test.answer, test.room, test.allocation);
    active.filter.onAfterExec(&inquiry.record);
    EXPECT_EQ(inquiry.Returned(), test.after) << test.name;
  }
  // An answer that ended in CHECK CONDITION is left as it is, UNIT ATTENTION or not.
  for (const uint8_t key : {ssc::kSenseIllegalRequest, ssc::kSenseUnitAttention}) {
    Answered failed(0x01, 0x00, {0, 0, 0, 1, 0x00}, 64);
    SscPort_BuildErrorSense(&failed.record, key, 0x24, 0);
    failed.record.m_DataTransferLength = 5;
    active.filter.onAfterExec(&failed.record);
    EXPECT_EQ(failed.data[3], 1) << int{key};
    EXPECT_EQ(ssc::TransferLength(failed.record), 5u) << int{key};
  }
}

// A device whose standard INQUIRY answer is scripted.
class InquiryExecutor final : public ScriptedExecutor {
 public:
  bool execScsiCommand(ssc::LUMIVANE_SCSI_COMMAND* command) override {
    if (command->m_Cdb[0] != 0x12) return ScriptedExecutor::execScsiCommand(command);
    if (refuse) {
      SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x20, 0);
      return true;
    }
    auto* data = static_cast<uint8_t*>(command->m_DataBuffers.Buffers[0].Ptr);
    std::memset(data, 0, command->m_DataTransferLength);
    data[0] = byte0;
    data[5] = byte5;
    command->m_DataTransferLength = length;
    SetGood(command);
    return true;
  }
  uint8_t byte0 = 0, byte5 = 0;
  uint32_t length = 104;
  bool refuse = false;
};

TEST(ThirdPartyCopyPage, TheProbeEmulatesOnlyForADiskThatDoesNotCopyItself) {
  const struct {
    const char* name;
    uint8_t byte0, byte5;
    uint32_t length;
    bool refuse;
    bool active;
    uint8_t page_byte0;
  } cases[] = {
      {"direct access", 0x00, 0x00, 104, false, true, 0x00},
      {"simplified direct access", 0x0E, 0x00, 104, false, true, 0x0E},
      {"tape", 0x01, 0x00, 104, false, false, 0},
      {"disk with third-party copy", 0x00, 0x08, 104, false, false, 0},
      {"short answer", 0x00, 0x00, 36, false, true, 0x1F},
      {"refused INQUIRY", 0x00, 0x00, 104, true, true, 0x1F},
  };
  for (const auto& test : cases) {
    InquiryExecutor device;
    device.byte0 = test.byte0;
    device.byte5 = test.byte5;
    device.length = test.length;
    device.refuse = test.refuse;
    SscFilterExtendedCopy filter(&device);
    EXPECT_EQ(filter.isActive(), test.active) << test.name;
    EXPECT_EQ(filter.vpd_page_length(), test.active ? 96u : 0u) << test.name;
    EXPECT_EQ(filter.operation_params_length(), test.active ? 46u : 0u) << test.name;
    if (test.active) {
      EXPECT_EQ(filter.vpd_page()[0], test.page_byte0) << test.name;
    }
  }
}

}  // namespace
}  // namespace duplane
