/*
 * Builds complete answers from a CDB without keeping any state. DecodeLun and EncodeLun translate
 * between the 8-byte LUN field and a plain number, and ReportLuns uses the latter for its list.
 * Successful answers are built at full length and then shortened by CutToAllocation; refusals go
 * through Fail, which leaves the data empty and puts the reason in the sense bytes.
 */
#include "platform/storage_service/iscsi/target_commands.h"

#include <algorithm>

#include "platform/storage_service/iscsi/lun_backend.h"
#include "platform/storage_service/iscsi/pdu_layout.h"

namespace storage_service::iscsi {
namespace {

constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpRequestSense = 0x03;

constexpr uint8_t kAddressMethodMask = 0xc0;
constexpr uint8_t kPeripheralAddressing = 0x00;
constexpr uint8_t kFlatAddressing = 0x40;
constexpr uint64_t kLargestFlatLun = 16383;

// REPORT LUNS: CDB byte 2 select report, bytes 6-9 allocation length; data: u32 list length,
// 4 reserved bytes, 8 bytes per LUN.
constexpr size_t kReportLunsSelect = 2;
constexpr size_t kReportLunsAllocation = 6;
constexpr size_t kReportLunsHeader = 8;
constexpr uint32_t kReportLunsSmallestAllocation = 16;

// Standard INQUIRY data of a LUN the target does not map.
constexpr size_t kInquiryLength = 36;
constexpr uint8_t kQualifierNotSupported = 0x7f;  // qualifier 3, device type 0x1f
constexpr uint8_t kVersionSpc4 = 0x06;
constexpr uint8_t kResponseDataFormat2 = 0x02;

constexpr ssc::SenseCode kLogicalUnitNotSupported{ssc::kSenseIllegalRequest, 0x25, 0x00};

TargetAnswer Fail(ssc::SenseCode code, const ssc::FieldPointer* field = nullptr) {
  TargetAnswer answer;
  answer.status = kScsiStatusCheckCondition;
  ssc::WriteFixedSense(answer.sense, code, nullptr, field);
  return answer;
}

// `byte` is the zero-based CDB offset of the offending field, which the sense data points the
// initiator to.
TargetAnswer FailField(uint16_t byte) {
  const ssc::FieldPointer field{byte};
  return Fail(ssc::kSenseInvalidFieldInCdb, &field);
}

// Call this last, once the data is complete. With 36 bytes built and an allocation of 5, both the
// data and transfer_length become 5; an allocation of 0 leaves an empty answer that still
// succeeds.
void CutToAllocation(TargetAnswer* answer, uint32_t allocation) {
  answer->transfer_length = std::min<uint32_t>(uint32_t(answer->data.size()), allocation);
  answer->data.resize(answer->transfer_length);
}

}  // namespace

// Reads 8 bytes, so the caller must supply that many. Bytes 00 05 give LUN 5 by peripheral
// addressing; 41 2c give (1 << 8) | 0x2c = 300 by flat addressing. Peripheral addressing with any
// of the low six bits of byte 0 set is refused.
std::optional<uint64_t> DecodeLun(const uint8_t* field) {
  const uint8_t method = field[0] & kAddressMethodMask;
  for (int i = 2; i < 8; ++i) {
    if (field[i] != 0) return std::nullopt;  // a second level the target never has
  }
  if (method == kPeripheralAddressing && (field[0] & ~kAddressMethodMask) == 0) return field[1];
  if (method == kFlatAddressing) return uint64_t(field[0] & 0x3f) << 8 | field[1];
  return std::nullopt;
}

// LUN 300 becomes bytes 41 2c, which DecodeLun turns back into 300. Just 14 bits fit: 16384 would
// come out as flat LUN 0, which is why ReportLuns drops larger numbers first.
uint64_t EncodeLun(uint64_t lun) {
  uint8_t field[8] = {};
  if (lun < 256) {
    field[1] = uint8_t(lun);
  } else {
    field[0] = uint8_t(kFlatAddressing | ((lun >> 8) & 0x3f));
    field[1] = uint8_t(lun);
  }
  return Load64(field);
}

TargetAnswer ReportLuns(std::span<const uint8_t> cdb, std::vector<uint64_t> luns) {
  // Guards the fixed offsets read below, the last of which is byte 9.
  if (cdb.size() < 12) return FailField(0);
  const uint8_t select = cdb[kReportLunsSelect];
  if (select > 2) return FailField(kReportLunsSelect);
  const uint32_t allocation = Load32(&cdb[kReportLunsAllocation]);
  if (allocation < kReportLunsSmallestAllocation) return FailField(kReportLunsAllocation);
  std::sort(luns.begin(), luns.end());
  luns.erase(std::remove_if(luns.begin(), luns.end(),
                            [](uint64_t lun) { return lun > kLargestFlatLun; }),
             luns.end());
  TargetAnswer answer;
  // Select report 1 asks for well-known LUNs only, of which the target has none.
  const size_t count = select == 1 ? 0 : luns.size();
  answer.data.assign(kReportLunsHeader + 8 * count, 0);
  // The length is stored before the cut and describes the whole list. Three LUNs with an
  // allocation of 16 send 16 bytes, yet the header says 24, so the initiator can ask again with a
  // larger buffer.
  Store32(answer.data.data(), uint32_t(8 * count));
  for (size_t i = 0; i < count; ++i) Store64(&answer.data[kReportLunsHeader + 8 * i], EncodeLun(luns[i]));
  CutToAllocation(&answer, allocation);
  return answer;
}

TargetAnswer AnswerUnmappedLun(std::span<const uint8_t> cdb) {
  if (cdb.empty()) return Fail(kLogicalUnitNotSupported);
  // The size test covers the reads up to byte 4; a shorter CDB falls through to the general
  // failure at the end.
  if (cdb[0] == kOpInquiry && cdb.size() >= 6) {
    constexpr uint8_t kEvpdBit = 0x01;
    if (cdb[1] & kEvpdBit) return Fail(kLogicalUnitNotSupported);
    // A page code has meaning only with the EVPD bit, so without it a nonzero one is an invalid
    // field.
    if (cdb[2] != 0) return FailField(2);
    TargetAnswer answer;
    answer.data.assign(kInquiryLength, 0);
    answer.data[0] = kQualifierNotSupported;
    answer.data[2] = kVersionSpc4;
    answer.data[3] = kResponseDataFormat2;
    // This field counts the bytes that follow byte 4: 36 - 5 = 31.
    answer.data[4] = kInquiryLength - 5;
    CutToAllocation(&answer, Load16(&cdb[3]));
    return answer;
  }
  if (cdb[0] == kOpRequestSense && cdb.size() >= 6) {
    TargetAnswer answer;
    answer.data.assign(ssc::kFixedSenseLength, 0);
    // REQUEST SENSE itself succeeds, so the sense goes out as data with status 0, not in
    // answer.sense.
    ssc::WriteFixedSense(answer.data, kLogicalUnitNotSupported);
    CutToAllocation(&answer, cdb[4]);
    return answer;
  }
  return Fail(kLogicalUnitNotSupported);
}

}  // namespace storage_service::iscsi
