#include "mirror_plugin/copy_offload/third_party_copy_descriptors.h"

#include <cstring>

#include "mirror_plugin/copy_offload/token_parameters.h"
#include "mirror_plugin/runtime/big_endian.h"

namespace duplane {
namespace {

constexpr uint16_t kSupportedCommandsType = 0x0001;
constexpr uint16_t kParameterDataType = 0x0004;
constexpr uint16_t kParameterDataLength = 0x001C;
constexpr uint16_t kSupportedDescriptorsType = 0x0008;
constexpr uint16_t kGeneralCopyOperationsType = 0x8001;
constexpr uint16_t kGeneralCopyOperationsLength = 0x0020;
constexpr uint8_t kImplementedDescriptors[] = {kBlockToBlockSegment, kIdentificationCscd};

constexpr uint16_t kRodTokenLimitsType = 0x0000;
constexpr uint16_t kRodTokenLimitsLength = 0x0020;
constexpr uint64_t kOptimalTransferBytes = 64ull << 20;
constexpr uint16_t kSupportedRodTypesType = 0x0108;
constexpr uint16_t kSupportedRodTypesLength = 0x0104;
constexpr uint32_t kRodTypeDescriptorLength = 64;
constexpr struct {
  uint32_t type;
  uint8_t flags;  // bit 1 TOKEN_IN, bit 0 TOKEN_OUT
} kRodTypes[] = {{0x00800000, 0x03}, {0x00800001, 0x03}, {0x0080FFFF, 0x03}, {0xFFFF0001, 0x02}};

constexpr uint32_t kPageCapacity = 2048;
// EXTENDED COPY (LID1, LID4), COPY OPERATION ABORT; RECEIVE COPY STATUS, OPERATING PARAMETERS,
// FAILED SEGMENT DETAILS, DATA.
constexpr uint8_t kExtendedCopyCommands[] = {0x83, 3, 0x00, 0x01, 0x1C,
                                             0x84, 4, 0x00, 0x03, 0x04, 0x05};
// The same with POPULATE TOKEN, WRITE USING TOKEN and RECEIVE ROD TOKEN INFORMATION.
constexpr uint8_t kTokenCopyCommands[] = {0x83, 5, 0x00, 0x01, 0x10, 0x11, 0x1C,
                                          0x84, 5, 0x00, 0x03, 0x04, 0x05, 0x07};

uint32_t StartPage(uint8_t* page, uint8_t peripheral_byte) {
  std::memset(page, 0, kPageCapacity);
  page[0] = peripheral_byte;
  page[1] = 0x8F;
  return 4;
}

uint32_t PutHeader(uint8_t* page, uint32_t offset, uint16_t type, uint16_t length) {
  PutBigEndian(page + offset, type, 2);
  PutBigEndian(page + offset + 2, length, 2);
  return offset + 4 + length;
}

}  // namespace

uint32_t WriteSupportedCommands(uint8_t* page, uint32_t offset, const uint8_t* commands,
                                uint32_t length) {
  // The list and its length byte, padded to a multiple of 4.
  const uint16_t descriptor_length = static_cast<uint16_t>((length + 1 + 3) & ~3u);
  page[offset + 4] = static_cast<uint8_t>(length);
  std::memcpy(page + offset + 5, commands, length);
  return PutHeader(page, offset, kSupportedCommandsType, descriptor_length);
}

uint32_t WriteParameterData(uint8_t* page, uint32_t offset) {
  uint8_t* at = page + offset;
  PutBigEndian(at + 8, kMaxCscdDescriptors, 2);
  PutBigEndian(at + 10, kMaxSegmentDescriptors, 2);
  PutBigEndian(at + 12, kMaxDescriptorListLength, 4);
  PutBigEndian(at + 16, 0, 4);  // no inline data
  return PutHeader(page, offset, kParameterDataType, kParameterDataLength);
}

uint32_t WriteSupportedDescriptors(uint8_t* page, uint32_t offset) {
  page[offset + 4] = sizeof kImplementedDescriptors;
  std::memcpy(page + offset + 5, kImplementedDescriptors, sizeof kImplementedDescriptors);
  const uint16_t length = static_cast<uint16_t>((sizeof kImplementedDescriptors + 1 + 3) & ~3u);
  return PutHeader(page, offset, kSupportedDescriptorsType, length);
}

uint32_t WriteGeneralCopyOperations(uint8_t* page, uint32_t offset) {
  uint8_t* at = page + offset;
  PutBigEndian(at + 4, kTotalConcurrentCopies, 4);
  PutBigEndian(at + 8, kMaxIdentifiedConcurrentCopies, 4);
  PutBigEndian(at + 12, kMaxSegmentLength, 4);
  at[16] = kDataSegmentGranularityLog2;
  at[17] = 0;  // no inline data
  return PutHeader(page, offset, kGeneralCopyOperationsType, kGeneralCopyOperationsLength);
}

uint32_t WriteRodTokenLimits(uint8_t* page, uint32_t offset, uint64_t capacity, uint32_t block_size) {
  uint8_t* at = page + offset;
  PutBigEndian(at + 10, kMaxRangeDescriptors, 2);
  PutBigEndian(at + 12, kMaxInactivityTimeoutS, 4);
  PutBigEndian(at + 16, kDefaultInactivityTimeoutS, 4);
  auto limit = [&](uint64_t bytes) -> uint64_t {
    if (block_size == 0) return 0;
    const uint64_t blocks = bytes / block_size;
    return blocks > capacity ? 0 : blocks;
  };
  PutBigEndian(at + 20, limit(kMaxTokenBytes), 8);
  PutBigEndian(at + 28, limit(kOptimalTransferBytes), 8);
  return PutHeader(page, offset, kRodTokenLimitsType, kRodTokenLimitsLength);
}

uint32_t WriteSupportedRodTypes(uint8_t* page, uint32_t offset) {
  uint8_t* at = page + offset;
  PutBigEndian(at + 6, sizeof kRodTypes / sizeof kRodTypes[0] * kRodTypeDescriptorLength, 2);
  uint8_t* descriptor = at + 8;
  for (const auto& type : kRodTypes) {
    PutBigEndian(descriptor, type.type, 4);
    descriptor[4] = type.flags;
    descriptor += kRodTypeDescriptorLength;
  }
  return PutHeader(page, offset, kSupportedRodTypesType, kSupportedRodTypesLength);
}

uint32_t FinishPage(uint8_t* page, uint32_t end) {
  PutBigEndian(page + 2, end - 4, 2);
  return end;
}

uint32_t BuildExtendedCopyPage(uint8_t* page, uint8_t peripheral_byte) {
  uint32_t at = StartPage(page, peripheral_byte);
  at = WriteSupportedCommands(page, at, kExtendedCopyCommands, sizeof kExtendedCopyCommands);
  at = WriteParameterData(page, at);
  at = WriteSupportedDescriptors(page, at);
  return FinishPage(page, WriteGeneralCopyOperations(page, at));
}

uint32_t BuildTokenCopyPage(uint8_t* page, uint8_t peripheral_byte, uint64_t capacity,
                            uint32_t block_size) {
  uint32_t at = StartPage(page, peripheral_byte);
  at = WriteRodTokenLimits(page, at, capacity, block_size);
  at = WriteSupportedCommands(page, at, kTokenCopyCommands, sizeof kTokenCopyCommands);
  at = WriteParameterData(page, at);
  at = WriteSupportedDescriptors(page, at);
  at = WriteSupportedRodTypes(page, at);
  return FinishPage(page, WriteGeneralCopyOperations(page, at));
}

uint32_t WriteCopyOperatingParameters(uint8_t* data) {
  const uint32_t length = 44 + sizeof kImplementedDescriptors;
  PutBigEndian(data, length - 4, 4);
  data[4] = 0x01;  // SNLID: a list may come without identifier (LIST ID USAGE 11b)
  PutBigEndian(data + 8, kMaxCscdDescriptors, 2);
  PutBigEndian(data + 10, kMaxSegmentDescriptors, 2);
  PutBigEndian(data + 12, kMaxDescriptorListLength, 4);
  PutBigEndian(data + 16, kMaxSegmentLength, 4);
  PutBigEndian(data + 34, kTotalConcurrentCopies, 2);
  data[36] = static_cast<uint8_t>(kTotalConcurrentCopies);
  data[37] = kDataSegmentGranularityLog2;
  data[43] = sizeof kImplementedDescriptors;
  std::memcpy(data + 44, kImplementedDescriptors, sizeof kImplementedDescriptors);
  return length;
}

}  // namespace duplane
