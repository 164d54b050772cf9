// The ROD that holds its blocks in memory: read with READ(16) in chunks of 256 KiB straight into
// one buffer of the final size, and described by its 512-byte token.
#include <new>

#include "mirror_plugin/copy_offload/rod.h"
#include "mirror_plugin/core/scsi_command_executor.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint32_t kChunkBytes = 256 * 1024;
constexpr uint8_t kEui64 = 2, kNaa = 3;
// Offsets in the token.
constexpr size_t kTokenLengthAt = 6, kIdentifierAt = 8, kCreatorAt = 16, kBytesAt = 48;
constexpr uint32_t kTokenLength = 0x1F8;

}  // namespace

uint32_t CCopyROD::Initialize(uint32_t type, std::vector<RangeDescriptor> ranges,
                              uint32_t inactivity_timeout_s, uint32_t populate_id,
                              uint64_t unique_id, SscScsiCommandExecutorEx* executor) {
  static const char kName[] = "CCopyROD::Initialize";
  CROD::Initialize(type, std::move(ranges), inactivity_timeout_s, populate_id, unique_id,
                   executor);
  uint64_t capacity = 0;
  uint32_t block_size = 0;
  if (executor == nullptr || !executor->getDeviceLunSize(&capacity, &block_size)) {
    LogAlways("%s: p_pExecutorEx->getDeviceLunSize() failed!", kName);
    return kRodNotReady;
  }
  sector_size_ = block_size;
  data_sectors_ = 0;
  for (const RangeDescriptor& range : ranges_) data_sectors_ += range.blocks;
  const uint64_t bytes = data_sectors_ * sector_size_;
  data_.reset(new (std::nothrow) uint8_t[bytes]());
  if (!data_ && bytes != 0) {
    LogAlways("%s: VirtualAlloc(NULL, 0x%llu, MEM_COMMIT, PAGE_READWRITE) failed with error code "
              "0x%x",
              kName, static_cast<unsigned long long>(bytes), kRodNotEnoughMemory);
    return kRodNotEnoughMemory;
  }
  return 0;
}

uint8_t* CCopyROD::GetData(uint64_t offset) {
  used_.store(true);
  return data_.get() + offset;
}

uint32_t CCopyROD::Create() {
  static const char kName[] = "CCopyROD::Create";
  uint32_t rc = ReadRodData();
  if (rc != 0 && rc != kRodReadFault) {
    LogAlways("%s: Copy ROD creation has been canceled by caller.", kName);
    return rc;
  }
  rc = GenerateRodToken();
  LogDetailDump(token_, kRodTokenSize, "%s: ROD token dump:", kName);
  if (rc != 0) {
    LogAlways("%s: GenerateToken(..) failed with error code 0x%x", kName, rc);
    return rc;
  }
  UpdateTimeLastUsed();
  return 0;
}

uint32_t CCopyROD::ReadRodData() {
  static const char kName[] = "CCopyROD::ReadRodData";
  read_sectors_.store(0);
  uint32_t rc = 0;
  const uint32_t chunk_blocks = sector_size_ != 0 ? kChunkBytes / sector_size_ : 0;
  uint8_t* at = data_.get();
  for (const RangeDescriptor& range : ranges_) {
    for (uint64_t lba = range.lba; rc == 0 && lba < range.lba + range.blocks;) {
      if (cancelled_.load()) {
        cancel_event_.Set();
        rc = kRodCancelled;
        break;
      }
      const uint32_t blocks =
          static_cast<uint32_t>(std::min<uint64_t>(chunk_blocks, range.lba + range.blocks - lba));
      const uint32_t bytes = blocks * sector_size_;
      uint8_t sense[ssc::kFixedSenseLength] = {};
      ssc::LUMIVANE_SCSI_COMMAND read;
      InitFilterCommand(&read, 16, ssc::kDataIn, at, bytes, sense, sizeof sense);
      read.m_Cdb[0] = 0x88;
      PutBigEndian(read.m_Cdb + 2, lba, 8);
      PutBigEndian(read.m_Cdb + 10, blocks, 4);
      if (!executor_->execScsiCommand(&read)) {
        LogAlways("%s: READ16 (0x%X) failed!", kName, 0x88);
        rc = kRodReadFault;
        break;
      }
      if (EndedWithSense(read)) {
        LogAlways("%s: READ16 (0x%X) returned CHECK CONDITION (%x/%x/%x)!", kName, 0x88,
                  SenseKeyOf(read), AscOf(read), AscqOf(read));
        if (SenseKeyOf(read) != ssc::kSenseRecoveredError) {
          rc = kRodReadFault;
          break;
        }
      } else if (read.m_ScsiStatus != ssc::kScsiGood && read.m_ScsiStatus != ssc::kScsiConditionMet) {
        rc = kRodReadFault;
        break;
      }
      operations_.fetch_add(1);
      if (read.m_DataTransferLength != bytes) {
        LogAlways("%s: READ16 (0x%X) response too short (%u)!", kName, 0x88,
                  read.m_DataTransferLength);
        rc = kRodReadFault;
        break;
      }
      at += bytes;
      lba += blocks;
      read_sectors_.fetch_add(blocks);
    }
    if (rc != 0) break;
  }
  if (rc != 0 && read_sectors_.load() == 0) {
    // Nothing came: the ROD holds nothing.
    data_.reset();
    data_sectors_ = 0;
    sector_size_ = 0;
  }
  return rc;
}

uint32_t CCopyROD::GenerateRodToken() {
  PutBigEndian(token_, type_, 4);
  PutBigEndian(token_ + kTokenLengthAt, kTokenLength, 2);
  PutBigEndian(token_ + kIdentifierAt, unique_id_, 8);
  if (!executor_->getDeviceCSCDDescriptor(kEui64, token_ + kCreatorAt) &&
      !executor_->getDeviceCSCDDescriptor(kNaa, token_ + kCreatorAt)) {
    LogAlways("%s: CSCD descriptor getting has been failed!", "CCopyROD::GenerateRodToken");
    return kRodGeneralFailure;
  }
  PutBigEndian(token_ + kBytesAt, uint64_t{sector_size_} * data_sectors_, 8);
  return 0;
}

}  // namespace duplane
