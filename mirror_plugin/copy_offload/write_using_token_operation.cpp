/*
 * Carries out one WRITE USING TOKEN in two steps. InitializeAndValidate checks the parameter list,
 * finds the ROD and takes its references, and fills the operation's fields only once nothing is
 * left to refuse. Execute then has a pool worker run ExecuteInternal, or runs it itself when the
 * pool refuses; the copy goes range by range in chunks and settles the status, the counters and
 * the completion time. Status and counters are atomics because other threads read them while the
 * copy runs. Either way the execution ends with Dereference, which may delete the operation.
 */
#include "mirror_plugin/copy_offload/write_using_token_operation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "mirror_plugin/copy_offload/copy_manager.h"
#include "mirror_plugin/copy_offload/extended_copy_filter.h"
#include "mirror_plugin/copy_offload/token_parameters.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

// The parameter list's offsets.
constexpr uint32_t kWriteHeaderLength = 536;
// One descriptor is the least a list may hold: 534 + 16 = 550.
constexpr uint32_t kMinWriteDataLength = 550;
// DATA LENGTH does not count its own two bytes, so the 536-byte header adds 534 to the
// descriptors' length.
constexpr uint32_t kDataLengthBeyondDescriptors = 534;
constexpr size_t kWriteFlagsAt = 2, kOffsetAt = 8, kTokenAt = 16, kWriteDescriptorLengthAt = 534;
// Offsets in the token.
constexpr size_t kTokenRodTypeAt = 0, kTokenLengthFieldAt = 6, kTokenBytesRepresentedAt = 48;
// 504 bytes, counted from the end of the length field, which itself ends 8 bytes into the token.
constexpr uint32_t kExpectedTokenLength = 0x1F8;
constexpr uint8_t kImmedFlag = 0x01, kDelTknFlag = 0x02;
// The most one WRITE(16) carries. It is also the size of the zero buffer, and a cancel is noticed
// only between two such writes.
constexpr uint32_t kWriteChunkBytes = 256 * 1024;
constexpr uint8_t kOpWrite16 = 0x8A;
constexpr uint8_t kAscqUnknownToken = 0x04, kAscqExpiredToken = 0x07;

}  // namespace

CWriteUsingTokenOperation::CWriteUsingTokenOperation(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                     SscFilterExtendedCopyODX* filter,
                                                     SscScsiCommandExecutorEx* executor,
                                                     CCopyManager* manager)
    : CTokenOperation(command, filter, executor, manager) {}

// Lets go of a ROD that validation took but no execution released; after ExecuteInternal there is
// none left.
CWriteUsingTokenOperation::~CWriteUsingTokenOperation() { ReleaseRod(); }

// Undoes what validation took, in an order that matters: the mark for deletion and the using
// reference need the ROD, and Deref gives up the reference that keeps it for this operation.
// Clearing rod_ makes a second call, such as the destructor's, do nothing.
void CWriteUsingTokenOperation::ReleaseRod() {
  if (rod_ == nullptr) return;
  if (m_bDelTkn) rod_->MarkForDeletion();
  rod_->UsingDeref();
  rod_->Deref();
  rod_ = nullptr;
}

// Each check relies on those before it: the header must be complete before its fields are read,
// and the descriptors must fit the list before they are read. A refusal sets the sense data and
// returns kTokenFinished with the operation's fields untouched, so the destructor finds no ROD to
// release.
uint32_t CWriteUsingTokenOperation::InitializeAndValidate() {
  static const char kName[] = "CWriteUsingTokenOperation::InitializeAndValidate";
  ssc::LUMIVANE_SCSI_COMMAND* command = m_pSsc;
  uint64_t capacity = 0;
  uint32_t block_size = 0;
  if (!m_pExecutorEx->getDeviceLunSize(&capacity, &block_size)) {
    LogAlways("%s: p_pExecutorEx->getDeviceLunSize() failed!", kName);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscParameterListLength, 0);
    return kTokenFinished;
  }
  const auto list_length = static_cast<uint32_t>(BigEndian(command->m_Cdb + 10, 4));
  // An empty list is no error: the command ends GOOD with no data moved and no copy is started.
  if (list_length == 0) {
    LogAlways("%s: WRITE USING TOKEN empty parameter list.", kName);
    command->m_DataTransferLength = 0;
    SetGood(command);
    return kTokenFinished;
  }
  const uint8_t* data = nullptr;
  const uint32_t received = ReceivedParameters(*command, &data);
  // The fixed-offset reads below reach up to byte 535, so at least 536 bytes must be there. With
  // no buffer `received` is 0, so a null `data` is refused here too.
  if (received < list_length || list_length < kWriteHeaderLength) {
    LogAlways("%s: WRITE USING TOKEN partial parameters (%u from %u bytes)!", kName, received,
              list_length);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscParameterListLength, 0);
    return kTokenFinished;
  }
  const auto data_length = static_cast<uint32_t>(BigEndian(data, 2));
  if (data_length < kMinWriteDataLength) {
    LogAlways("%s: WRITE USING TOKEN DATA LENGTH field value (%u) less than 550!", kName,
              data_length);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  const auto descriptors_length =
      static_cast<uint32_t>(BigEndian(data + kWriteDescriptorLengthAt, 2));
  // The two length fields must agree: with three descriptors, 48 + 534 = 582.
  if (data_length != descriptors_length + kDataLengthBeyondDescriptors) {
    LogAlways("%s: WRITE USING TOKEN DATA LENGTH is not equal to value %u (contents of the BLOCK "
              "DEVICE RANGE DESCRIPTOR LENGTH field plus 534)!",
              kName, descriptors_length + kDataLengthBeyondDescriptors);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  const uint8_t* token = data + kTokenAt;
  const uint64_t offset = BigEndian(data + kOffsetAt, 8);
  const uint64_t represented = BigEndian(token + kTokenBytesRepresentedAt, 8);
  // Computed without overflow: an offset whose bytes do not fit 64 bits is past any token.
  if (block_size == 0 || offset >= represented / block_size + (represented % block_size != 0)) {
    LogAlways("%s: Computed byte offset(0x%llx) into the ROD is greater than or equal to the number "
              "of bytes (0x%llx) represented by the ROD token!",
              kName, static_cast<unsigned long long>(offset * block_size),
              static_cast<unsigned long long>(represented));
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  // Checked for the block device zero token as well, because the type is looked at only
  // afterwards.
  const auto token_length = static_cast<uint32_t>(BigEndian(token + kTokenLengthFieldAt, 2));
  if (token_length != kExpectedTokenLength) {
    LogAlways("%s: ROD TOKEN LENGTH field (0x%x) in the ROD TOKEN field is not set to 01F8h!",
              kName, token_length);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  const auto token_type = static_cast<uint32_t>(BigEndian(token + kTokenRodTypeAt, 4));
  CCopyROD* rod = nullptr;
  // The zero token names no stored data, so `rod` stays null, and a null ROD is what tells the
  // copy to write zeros.
  if (token_type != kRodTypeBlockDeviceZero) {
    LogDetailDump(token, kRodTokenSize, "%s: ROD token dump:", kName);
    CROD* found = manager_->FindRODByToken(token);
    if (found == nullptr) {
      LogAlways("%s: The ROD token does not match any known to the copy manager!", kName);
      SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidToken, kAscqUnknownToken);
      return kTokenFinished;
    }
    // FindRODByToken hands over a reference, so both refusals below give it back before they
    // answer.
    if (!found->IsValid()) {
      LogAlways("%s: The ROD token is invalid!", kName);
      found->Deref();
      SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidToken, 0);
      return kTokenFinished;
    }
    if (found->IsExpired()) {
      LogAlways("%s: The ROD token is expired!", kName);
      found->Deref();
      SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidToken, kAscqExpiredToken);
      return kTokenFinished;
    }
    // The copy manager lists the RODs that POPULATE TOKEN makes, and only those.
    rod = static_cast<CCopyROD*>(found);
    // The second of the two references that ReleaseRod gives back once the copy is over.
    rod->UsingRef();
  }
  // From here a failure lets go of the ROD again; the flag is not yet taken, so it stays unmarked.
  auto refuse_holding = [&](uint8_t key, uint8_t asc, uint8_t ascq) {
    // Null for the zero token, where there is nothing to give back.
    if (rod != nullptr) {
      rod->UsingDeref();
      rod->Deref();
    }
    SscScsi_SetSenseData(command, key, asc, ascq);
    return kTokenFinished;
  };
  // The two length checks above already make this 16 or more, so the multiple decides here: 40 is
  // refused, 48 gives three descriptors.
  if (descriptors_length < kRangeDescriptorLength ||
      descriptors_length % kRangeDescriptorLength != 0) {
    LogAlways("%s: BLOCK DEVICE RANGE DESCRIPTOR LENGTH field value (%u) can't be less then 16 and "
              "should be a multiple of 16!",
              kName, descriptors_length);
    return refuse_holding(ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
  }
  const uint32_t count = descriptors_length / kRangeDescriptorLength;
  if (count > kMaxRangeDescriptors) {
    LogAlways("%s: The number (%u) of complete block device range descriptors is larger than "
              "MAXIMUM_RANGE_DESCRIPTORS (%u)!",
              kName, count, kMaxRangeDescriptors);
    return refuse_holding(ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList,
                          kAscqTooManyDescriptors);
  }
  // The descriptor length is only the client's claim, so it is held against the bytes known to
  // have arrived: 64 descriptors need a list of 536 + 1024 = 1560 bytes. Without this the read
  // below could leave the buffer.
  if (kWriteHeaderLength + descriptors_length > list_length) {
    LogAlways("%s: the range descriptors (%u bytes) reach past the parameter list (%u bytes)!",
              kName, descriptors_length, list_length);
    return refuse_holding(ssc::kSenseIllegalRequest, kAscParameterListLength, 0);
  }
  std::vector<RangeDescriptor> ranges;
  // The vector may fail to allocate; the exception is turned into sense data here so that the
  // ROD's references are given back.
  try {
    ranges = ReadRangeDescriptors(data + kWriteHeaderLength, count);
  } catch (const std::bad_alloc&) {
    LogAlways("%s: new RangeDescriptor(..) failed!", kName);
    return refuse_holding(ssc::kSenseNotReady, kAscInsufficientResources,
                          kAscqInsufficientResources);
  }
  if (RangesOverlap(ranges)) {
    LogAlways("%s: If the same LBA is included in more than one block device range descriptor!",
              kName);
    return refuse_holding(ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
  }
  const uint64_t total = TotalBlocks(ranges);
  const uint64_t maximum = MaxTokenTransferBlocks(block_size);
  // With 512-byte blocks the limit is 262144 blocks, with 4096-byte blocks 32768.
  if (maximum != 0 && total > maximum) {
    LogAlways("%s: If the sum (%llu) of the contents of the NUMBER OF LOGICAL BLOCKS fields in all "
              "of the complete block device rangedescriptors is larger than the maximum token "
              "transfer size (%llu)!",
              kName, static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(maximum));
    return refuse_holding(ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
  }
  // A total within a nonzero `maximum` cannot exceed the byte limit, so this matters when
  // `maximum` is 0, that is for blocks larger than 128 MiB.
  if (total * block_size > kMaxTokenBytes) {
    LogAlways("%s: If the sum (%llu) of the contents of the NUMBER OF LOGICAL BLOCKS fields in all "
              "of the complete block device rangedescriptors is larger than the maximum bytes in "
              "ROD for block device (%llu)!",
              kName, static_cast<unsigned long long>(total * block_size),
              static_cast<unsigned long long>(kMaxTokenBytes));
    return refuse_holding(ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
  }
  // Nothing can refuse the command from here on, so the operation takes its fields and, with rod_,
  // the duty to release the ROD.
  m_ulOperationId = static_cast<uint32_t>(BigEndian(command->m_Cdb + 6, 4));
  m_bImmed = (data[kWriteFlagsAt] & kImmedFlag) != 0;
  // Only a real ROD can be deleted after use; with the zero token the flag has no effect.
  m_bDelTkn = rod != nullptr && (data[kWriteFlagsAt] & kDelTknFlag) != 0;
  m_RODTokenType = token_type;
  m_ullOffsetIntoRODInSectors = offset;
  std::memcpy(token_, token, kRodTokenSize);
  rod_ = rod;
  ranges_ = std::move(ranges);
  status_.store(kCopyInProgress);
  LogDetail("%s: m_ulOperationId = 0x%x, m_bImmed = %d, m_bDelTkn = %d, m_RODTokenType = 0x%x, "
            "m_ullOffsetIntoRODInSectors = 0x%llx",
            kName, m_ulOperationId, m_bImmed ? 1 : 0, m_bDelTkn ? 1 : 0, m_RODTokenType,
            static_cast<unsigned long long>(offset));
  return kTokenGoOn;
}

// Starts the copy on a pool worker and tells the caller who answers the client: kTokenFinished
// when the answer is already set, kTokenLater when the worker will complete the command.
uint32_t CWriteUsingTokenOperation::Execute() {
  static const char kName[] = "CWriteUsingTokenOperation::Execute";
  status_.store(m_bImmed ? kCopyInBackground : kCopyInForeground);
  // The client's answer is settled before the worker may run, which never touches it with IMMED.
  if (m_bImmed) SetGood(m_pSsc);
  if (QueueOnPool([this] { copyOperationWorker(); })) {
    return m_bImmed ? kTokenFinished : kTokenLater;
  }
  LogAlways("%s: QueueUserWorkItem() failed (err %u). Operation will be perfomed synchronously.",
            kName, 8u);
  // The copy now runs on the request thread whatever IMMED asked, so the status becomes foreground
  // and AnswerClient sets the answer from the real outcome, replacing the early GOOD.
  status_.store(kCopyInForeground);
  ExecuteInternal();
  AnswerClient();
  // Last, because it may delete the operation; the return value below uses no member.
  Dereference();
  return kTokenFinished;
}

// Completes the command only without IMMED. With IMMED, Execute has already reported it finished,
// so m_pSsc must not be used here.
void CWriteUsingTokenOperation::copyOperationWorker() {
  ExecuteInternal();
  if (!m_bImmed) {
    AnswerClient();
    // After AnswerClient, because completion hands the command back and its status and sense must
    // be in place by then.
    m_pExecutorEx->onSscCompleted(m_pSsc);
  }
  Dereference();
}

// Writes the source to the ranges in list order and leaves a final status on each way out. It
// answers nobody: the worker or Execute does that from the status. The ROD is released before it
// returns, so a requested deletion mark is set before a client that waits gets its answer.
void CWriteUsingTokenOperation::ExecuteInternal() {
  static const char kName[] = "CWriteUsingTokenOperation::ExecuteInternal";
  uint64_t capacity = 0;
  uint32_t block_size = 0;
  // The size is asked for again, as validation kept none; a zero would break the divisions below.
  if (!m_pExecutorEx->getDeviceLunSize(&capacity, &block_size) || block_size == 0) {
    LogAlways("%s: m_pExecutorEx->getDeviceLunSize() failed!", kName);
    status_.store(kCopyCompletedPartially);
    ReleaseRod();
    UpdateCompletionTime();
    return;
  }
  const uint64_t total = TotalBlocks(ranges_);
  std::unique_ptr<uint8_t[]> zeros;
  const uint8_t* source = nullptr;
  uint64_t available = 0;
  if (rod_ == nullptr) {
    zeros.reset(new (std::nothrow) uint8_t[kWriteChunkBytes]());
    // No ReleaseRod on this way out, since this branch runs only without a ROD.
    if (!zeros) {
      LogAlways("%s: VirtualAlloc(NULL, 0x%u, MEM_COMMIT, PAGE_READWRITE) failed with error code "
                "0x%x",
                kName, kWriteChunkBytes, kRodNotEnoughMemory);
      status_.store(kCopyCompletedPartially);
      UpdateCompletionTime();
      return;
    }
    source = zeros.get();
    // Zeros never run out: the source is as long as the ranges, so no chunk is cut short or
    // padded.
    available = total * block_size;
  } else {
    rod_->UpdateTimeLastUsed();
    // The offset counts blocks of this device, while the ROD's size counts its own sectors, so
    // both are turned into bytes before they are compared.
    const uint64_t skipped = uint64_t{block_size} * m_ullOffsetIntoRODInSectors;
    const uint64_t held = uint64_t{rod_->GetSectorSize()} * rod_->GetDataSizeInSectors();
    // An offset at or past the end of the data leaves 0 rather than a wrapped difference. Nothing
    // is written then, and a nonzero total ends as completed partially.
    available = held > skipped ? held - skipped : 0;
    source = available != 0 ? rod_->GetData(skipped) : nullptr;
  }
  // 512 blocks at 512 bytes each, 64 at 4096.
  const uint32_t chunk_limit = std::max<uint32_t>(1, kWriteChunkBytes / block_size);
  uint64_t consumed = 0;  // source bytes written so far
  bool failed = false;
  for (const RangeDescriptor& range : ranges_) {
    // Stops before the next range once the source is used up, even though ranges remain.
    if (failed || uint64_t{block_size} * transfer_count_.load() >= available) break;
    LogDetail("%s: Write descriptor: LBA = 0x%llx, NumberOfSectors = 0x%x", kName,
              static_cast<unsigned long long>(range.lba), range.blocks);
    for (uint64_t done = 0; done < range.blocks && consumed < available;) {
      // Looked at before each chunk, so a write already sent is finished and counted before the
      // copy stops.
      if (IsCancelled()) {
        LogAlways("%s: Write using token operation(0x%x) has been aborted!", kName, m_ulOperationId);
        cancel_event_.Set();
        status_.store(kCopyTerminated);
        // Keeps the check after the loops from replacing the status just stored, and ends the
        // outer loop as well.
        failed = true;
        break;
      }
      const uint64_t left = available - consumed;
      // The smallest of the chunk limit, the rest of the range and the rest of the source rounded
      // up to whole blocks. With 4608 bytes left and 4096-byte blocks, (4608 + 4095) / 4096 gives
      // 2 blocks.
      const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(
          {chunk_limit, range.blocks - done, (left + block_size - 1) / block_size}));
      const uint32_t bytes = chunk * block_size;
      // The zero buffer is reused from its start for each chunk; ROD data moves on with
      // `consumed`.
      const uint8_t* from = rod_ == nullptr ? source : source + consumed;
      std::unique_ptr<uint8_t[]> padded;
      // In that example 8192 bytes are due and 4608 are left, so a zeroed copy supplies the other
      // 3584 and nothing is read past the ROD's data.
      if (rod_ != nullptr && left < bytes) {
        // The source's last partial block goes out padded with zeros.
        padded.reset(new (std::nothrow) uint8_t[bytes]());
        if (!padded) {
          LogAlways("%s: VirtualAlloc(NULL, 0x%u, MEM_COMMIT, PAGE_READWRITE) failed with error "
                    "code 0x%x",
                    kName, bytes, kRodNotEnoughMemory);
          status_.store(kCopyCompletedPartially);
          failed = true;
          break;
        }
        std::memcpy(padded.get(), from, left);
        from = padded.get();
      }
      uint8_t sense[ssc::kFixedSenseLength] = {};
      ssc::LUMIVANE_SCSI_COMMAND write;
      InitFilterCommand(&write, 16, ssc::kDataOut, const_cast<uint8_t*>(from), bytes, sense,
                        sizeof sense);
      write.m_Cdb[0] = kOpWrite16;
      // WRITE(16) takes the LBA in bytes 2 to 9 and the block count in bytes 10 to 13.
      PutBigEndian(write.m_Cdb + 2, range.lba + done, 8);
      PutBigEndian(write.m_Cdb + 10, chunk, 4);
      if (!m_pExecutorEx->execScsiCommand(&write)) {
        LogAlways("%s: WRITE16 (0x%X) failed!", kName, kOpWrite16);
        status_.store(kCopyCompletedPartially);
        failed = true;
        break;
      }
      if (EndedWithSense(write)) {
        // A recovered error means that the device did write the data, so the copy goes on.
        if (SenseKeyOf(write) != ssc::kSenseRecoveredError) {
          LogAlways("%s: WRITE16 (0x%X) returned CHECK CONDITION (%x/%x/%x)!", kName, kOpWrite16,
                    SenseKeyOf(write), AscOf(write), AscqOf(write));
          status_.store(kCopyCompletedPartially);
          failed = true;
          break;
        }
      } else if (write.m_ScsiStatus != ssc::kScsiGood &&
                 write.m_ScsiStatus != ssc::kScsiConditionMet) {
        LogAlways("%s: WRITE16 (0x%X) ended with status 0x%x!", kName, kOpWrite16,
                  write.m_ScsiStatus);
        status_.store(kCopyCompletedPartially);
        failed = true;
        break;
      }
      operation_counter_.fetch_add(1);
      if (write.m_DataTransferLength != bytes) {
        LogAlways("%s: WRITE16 (0x%X) transferred %u of %u bytes!", kName, kOpWrite16,
                  write.m_DataTransferLength, bytes);
        // Only whole blocks count: 10000 of 16384 bytes at 4096 bytes a block add 2.
        transfer_count_.fetch_add(std::min(ssc::TransferLength(write), bytes) / block_size);
        status_.store(kCopyCompletedPartially);
        failed = true;
        break;
      }
      transfer_count_.fetch_add(chunk);
      operation_counter_.fetch_add(1);
      done += chunk;
      consumed += bytes;
      // Each chunk counts as use, so that a long copy does not let the ROD's inactivity time run
      // out.
      if (rod_ != nullptr) rod_->UpdateTimeLastUsed();
    }
  }
  if (!failed) {
    // A source shorter than the ranges ends here as completed partially, although no write failed.
    // A total of 0 counts as completed.
    status_.store(transfer_count_.load() == total ? kCopyCompleted : kCopyCompletedPartially);
  }
  ReleaseRod();
  // The 60 s for which the finished operation is kept start here.
  UpdateCompletionTime();
}

}  // namespace duplane
