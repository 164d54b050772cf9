// CROD: a representation of data, a point-in-time copy of block ranges of one device that a
// POPULATE TOKEN makes and a WRITE USING TOKEN consumes: its identity, its ranges, its lifetime
// (reference counts, inactivity expiry, deletion mark) and its validity (a write into one of its
// ranges makes it invalid for good). CCopyROD is the ROD that holds the blocks in memory and the
// 512-byte token a client receives and hands back. The counts are atomic; the flags are written
// by one thread and read by others; Validate runs under the copy manager's ROD lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/os/sync.h"

namespace duplane {

class SscScsiCommandExecutorEx;

// One range of a POPULATE TOKEN's parameter list.
struct RangeDescriptor {
  uint64_t lba = 0;
  uint32_t blocks = 0;
};

inline constexpr uint32_t kRodTypeAccessUponReference = 0x00800000;
inline constexpr uint32_t kRodTypeChangeVulnerable = 0x00800001;
inline constexpr size_t kRodTokenSize = 512;
// Win32 numbers the ROD answers with.
inline constexpr uint32_t kRodNotEnoughMemory = 8, kRodNotReady = 21, kRodReadFault = 30,
                          kRodGeneralFailure = 31, kRodCancelled = 1223;

class CROD {
 public:
  CROD() = default;
  CROD(const CROD&) = delete;
  CROD& operator=(const CROD&) = delete;

  virtual uint32_t Initialize(uint32_t type, std::vector<RangeDescriptor> ranges,
                              uint32_t inactivity_timeout_s, uint32_t populate_id,
                              uint64_t unique_id, SscScsiCommandExecutorEx* executor);
  virtual uint32_t Create() = 0;
  virtual void Cancel() = 0;
  virtual const uint8_t* GetToken() const = 0;
  uint32_t GetType() const { return type_; }
  uint64_t GetUniqueId() const { return unique_id_; }
  // True once the inactivity timeout has passed since it was last used (one wrap allowed).
  bool IsExpired();
  void UpdateTimeLastUsed();
  int32_t Ref();
  // The last reference deletes the ROD.
  int32_t Deref();
  int32_t GetRefCount() const { return iRef.load(); }
  void MarkForDeletion() { marked_.store(true); }
  bool IsMarkedForDeletion() const { return marked_.load(); }
  uint32_t GetPopulateTokenOperationId() const { return populate_id_; }
  // A write of `count` blocks at `lba` on `executor`'s device that meets a range invalidates it.
  void Validate(const SscScsiCommandExecutorEx* executor, uint64_t lba, uint64_t count);
  bool IsValid() const { return valid_.load(); }
  int32_t UsingRef();
  int32_t UsingDeref();
  int32_t GetUsingRefCount() const { return iUsingRefCount.load(); }
  uint32_t GetInactivityTimeout() const { return inactivity_timeout_s_; }
  const std::vector<RangeDescriptor>& ranges() const { return ranges_; }

 protected:
  virtual ~CROD() = default;

  uint32_t type_ = kRodTypeAccessUponReference;
  uint64_t unique_id_ = 0;
  SscScsiCommandExecutorEx* executor_ = nullptr;
  uint32_t inactivity_timeout_s_ = 10;
  std::vector<RangeDescriptor> ranges_;
  std::atomic<bool> used_{false};

 private:
  std::atomic<int32_t> iRef{1};
  std::atomic<uint32_t> last_used_{0};
  std::atomic<bool> marked_{false};
  uint32_t populate_id_ = 0;
  std::atomic<bool> valid_{true};
  std::atomic<int32_t> iUsingRefCount{0};
};

class CCopyROD final : public CROD {
 public:
  CCopyROD() = default;

  // CROD's, then the device's block size and a zero-filled buffer for every range's blocks:
  // 0, 21 when the device does not tell its size, 8 without memory.
  uint32_t Initialize(uint32_t type, std::vector<RangeDescriptor> ranges,
                      uint32_t inactivity_timeout_s, uint32_t populate_id, uint64_t unique_id,
                      SscScsiCommandExecutorEx* executor) override;
  // Reads the ranges and builds the token: 0; 1223 when cancelled; the token's error; a read
  // fault still builds the token for what was read.
  uint32_t Create() override;
  void Cancel() override { cancelled_.store(true); }
  const uint8_t* GetToken() const override { return token_; }
  // The data from `offset` bytes on; marks the ROD used.
  uint8_t* GetData(uint64_t offset);
  uint64_t GetDataSizeInSectors() const { return data_sectors_; }
  uint64_t GetReadSectorsCount() const { return read_sectors_.load(); }
  uint32_t GetSectorSize() const { return sector_size_; }
  uint32_t GetOperationCounter() const { return operations_.load(); }
  // Signalled when a read stopped for a cancel.
  os::Event& cancel_event() { return cancel_event_; }

 private:
  uint32_t ReadRodData();
  uint32_t GenerateRodToken();

  uint8_t token_[kRodTokenSize] = {};
  std::unique_ptr<uint8_t[]> data_;
  uint64_t data_sectors_ = 0;
  std::atomic<uint64_t> read_sectors_{0};
  uint32_t sector_size_ = 0;
  std::atomic<uint32_t> operations_{0};
  std::atomic<bool> cancelled_{false};
  os::Event cancel_event_{os::EventReset::kManual, false};
};

}  // namespace duplane
