/*
 * Carries out POPULATE TOKEN: checks the client's parameter list, makes a ROD over its block
 * ranges, reads them on a pool worker and, after a full read, registers the ROD with the copy
 * manager. InitializeAndValidate has to return kTokenGoOn before Execute runs, since it sets the
 * ROD, the list identifier and the IMMED flag the later steps use. Execute queues the worker,
 * which answers the client itself unless IMMED was set. The worker reports its end through
 * status_, from which GetDescriptorSize and GetDescriptor tell whether there is a descriptor to
 * return.
 */
#include "mirror_plugin/copy_offload/populate_token_operation.h"

#include <cstring>
#include <new>

#include "mirror_plugin/copy_offload/copy_manager.h"
#include "mirror_plugin/copy_offload/odx_filter.h"
#include "mirror_plugin/copy_offload/rod.h"
#include "mirror_plugin/copy_offload/token_parameters.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

// The parameter list's offsets.
constexpr uint32_t kPopulateHeaderLength = 16;
// The length field does not count its own two bytes: 30 + 2 = 32, which is the 16-byte header and
// one 16-byte range descriptor.
constexpr uint32_t kMinPopulateDataLength = 30;
constexpr size_t kFlagsAt = 2, kInactivityAt = 4, kRodTypeAt = 8, kDescriptorLengthAt = 14;
constexpr uint8_t kImmedBit = 0x01, kRtvBit = 0x02;
constexpr uint32_t kInsufficientBuffer = 122;

}  // namespace

CPopulateTokenOperation::CPopulateTokenOperation(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 SscFilterExtendedCopyODX* filter,
                                                 SscScsiCommandExecutorEx* executor,
                                                 CCopyManager* manager, uint64_t rod_unique_id)
    : CTokenOperation(command, filter, executor, manager),
      odx_filter_(filter),
      rod_unique_id_(rod_unique_id) {}

CPopulateTokenOperation::~CPopulateTokenOperation() {
  // The operation's own reference (a registered ROD has another, the copy manager's list's).
  if (rod_ != nullptr) rod_->Deref();
}

// Each failed check sets the sense and returns kTokenFinished. The members are filled in only
// after the last check, so a refused operation holds no ROD.
uint32_t CPopulateTokenOperation::InitializeAndValidate() {
  static const char kName[] = "CPopulateTokenOperation::InitializeAndValidate";
  ssc::LUMIVANE_SCSI_COMMAND* command = m_pSsc;
  uint64_t capacity = 0;
  uint32_t block_size = 0;
  if (!m_pExecutorEx->getDeviceLunSize(&capacity, &block_size)) {
    LogAlways("%s: m_pExecutorEx->getDeviceLunSize() failed!", kName);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscNotReady, 0);
    return kTokenFinished;
  }
  const auto list_id = static_cast<uint32_t>(BigEndian(command->m_Cdb + 6, 4));
  // The lookup hands out a reference, which must be given back even though the operation is only
  // tested for.
  if (CTokenOperation* existing = manager_->FindTokenOperationById(m_pExecutorEx, list_id)) {
    existing->Dereference();
    LogAlways("%s: Token operation with id(0x%x) is alerady exists!", kName, list_id);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, 0x00, 0x16);
    return kTokenFinished;
  }
  const auto list_length = static_cast<uint32_t>(BigEndian(command->m_Cdb + 10, 4));
  // An empty list is not an error: the command ends GOOD with nothing transferred and no token
  // made.
  if (list_length == 0) {
    LogAlways("%s: POPULATE TOKEN empty parameter list.", kName);
    command->m_DataTransferLength = 0;
    SetGood(command);
    return kTokenFinished;
  }
  const uint8_t* data = nullptr;
  const uint32_t received = ReceivedParameters(*command, &data);
  // Never read past what arrived nor past the buffer that holds it.
  if (received < list_length || list_length < kPopulateHeaderLength) {
    LogAlways("%s: POPULATE TOKEN partial parameters (%u from %u bytes)!", kName, received,
              list_length);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscParameterListLength, 0);
    return kTokenFinished;
  }
  // At least 16 bytes are known to be there by now, so the header fields can be read. This value
  // is only held against the minimum; the bound for the descriptors is list_length.
  const auto data_length = static_cast<uint32_t>(BigEndian(data, 2));
  if (data_length < kMinPopulateDataLength) {
    LogAlways("%s: POPULATE TOKEN DATA LENGTH field value (%u) less than 30!", kName, data_length);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  const bool immed = (data[kFlagsAt] & kImmedBit) != 0;
  const bool rtv = (data[kFlagsAt] & kRtvBit) != 0;
  uint32_t inactivity = static_cast<uint32_t>(BigEndian(data + kInactivityAt, 4));
  if (inactivity > kMaxInactivityTimeoutS) {
    LogAlways("%s: INACTIVITY TIMEOUT field value (%u) larger then MAXIMUM INACTIVITY TIMER value "
              "(%u)!",
              kName, inactivity, kMaxInactivityTimeoutS);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  if (inactivity == 0) inactivity = kDefaultInactivityTimeoutS;
  const auto rod_type = static_cast<uint32_t>(BigEndian(data + kRodTypeAt, 4));
  // The type is looked at only with RTV set; without it, whatever the field holds passes.
  if (rtv && rod_type != kRodTypeAccessUponReference && rod_type != kRodTypeChangeVulnerable &&
      rod_type != kRodTypeAnyPointInTime) {
    LogAlways("%s: ROD TYPE 0x%x isn't supported!", kName, rod_type);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  const auto descriptors_length = static_cast<uint32_t>(BigEndian(data + kDescriptorLengthAt, 2));
  // A length of 48 gives three descriptors; 40 is refused, as 40 % 16 leaves 8.
  if (descriptors_length < kRangeDescriptorLength ||
      descriptors_length % kRangeDescriptorLength != 0) {
    LogAlways("%s: BLOCK DEVICE RANGE DESCRIPTOR LENGTH field value (%u) can't be less then 16 and "
              "should be a multiple of 16!",
              kName, descriptors_length);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  const uint32_t count = descriptors_length / kRangeDescriptorLength;
  if (count > kMaxRangeDescriptors) {
    LogAlways("%s: The number (%u) of complete block device range descriptors is larger than "
              "MAXIMUM_RANGE_DESCRIPTORS (%u)!",
              kName, count, kMaxRangeDescriptors);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList,
           kAscqTooManyDescriptors);
    return kTokenFinished;
  }
  // Keeps ReadRangeDescriptors inside the received bytes: a list of 48 bytes that claims 48 bytes
  // of descriptors would need 16 + 48 = 64 and is refused. The length field has 16 bits, so the
  // sum cannot overflow.
  if (kPopulateHeaderLength + descriptors_length > list_length) {
    LogAlways("%s: the range descriptors (%u bytes) reach past the parameter list (%u bytes)!",
              kName, descriptors_length, list_length);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscParameterListLength, 0);
    return kTokenFinished;
  }
  std::vector<RangeDescriptor> ranges;
  try {
    ranges = ReadRangeDescriptors(data + kPopulateHeaderLength, count);
  } catch (const std::bad_alloc&) {
    LogAlways("%s: new RangeDescriptor(..) failed!", kName);
    SscScsi_SetSenseData(command, ssc::kSenseNotReady, kAscInsufficientResources, kAscqInsufficientResources);
    return kTokenFinished;
  }
  if (RangesOverlap(ranges)) {
    LogAlways("%s: If the same LBA is included in more than one block device range descriptor!",
              kName);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  // Summed here because ranges is moved into the ROD further down. ExecuteInternal compares the
  // sum with the blocks actually read.
  const uint64_t total = TotalBlocks(ranges);
  const uint64_t maximum = MaxTokenTransferBlocks(block_size);
  if (maximum != 0 && total > maximum) {
    LogAlways("%s: If the sum (%llu) of the contents of the NUMBER OF LOGICAL BLOCKS fields in all "
              "of the complete block device rangedescriptors is larger than the maximum token "
              "transfer size (%llu)!",
              kName, static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(maximum));
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return kTokenFinished;
  }
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that might
  // overflow. With a capacity of 1000, 10 blocks at 990 pass (10 > 10 is false) and 11 do not; an
  // empty range at 1000 passes.
  for (const RangeDescriptor& range : ranges) {
    // A range whose end does not fit 64 bits lies past any medium.
    if (range.lba > capacity || range.blocks > capacity - range.lba) {
      LogAlways("%s: One of descriptors(0x%llx, 0x%x) is exceeds  the capacity(0x%llx) of medium!",
                kName, static_cast<unsigned long long>(range.lba), range.blocks,
                static_cast<unsigned long long>(capacity));
      SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscLbaOutOfRange, 0);
      return kTokenFinished;
    }
  }
  auto* rod = new (std::nothrow) CCopyROD();
  if (rod == nullptr) {
    LogAlways("%s: new CCopyROD(..) failed!", kName);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInsufficientResources, kAscqInsufficientMemory);
    return kTokenFinished;
  }
  // Whatever type was asked for, the token is a point-in-time copy that writes invalidate.
  const uint32_t rc = rod->Initialize(kRodTypeChangeVulnerable, std::move(ranges), inactivity,
                                      list_id, rod_unique_id_, m_pExecutorEx);
  if (rc != 0) {
    LogAlways("%s: pCopyROD->Initialize() failed! with error code 0x%x", kName, rc);
    // rod_ is not set yet, so the destructor would not drop this reference.
    rod->Deref();
    if (rc == kRodNotEnoughMemory) {
      SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInsufficientResources, kAscqInsufficientMemory);
    } else {
      SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscNotReady, 0);
    }
    return kTokenFinished;
  }
  rod_ = rod;
  requested_blocks_ = total;
  m_ulOperationId = list_id;
  m_bImmed = immed;
  status_.store(kCopyInProgress);
  LogDetail("%s: m_ulOperationId = 0x%x, m_bImmed = %d, ulInactivityTimeoutInSec = %u, "
            "RodTokenType = 0x%x",
            kName, list_id, immed ? 1 : 0, inactivity, kRodTypeChangeVulnerable);
  return kTokenGoOn;
}

// The lambda holds a bare this, so a reference has to last until the worker calls Dereference.
bool CPopulateTokenOperation::QueueWorker() {
  return QueueOnPool([this] { copyOperationWorker(); });
}

uint32_t CPopulateTokenOperation::Execute() {
  static const char kName[] = "CPopulateTokenOperation::Execute";
  // Set before queueing, since the worker may finish at once and its final status must not be
  // overwritten.
  status_.store(m_bImmed ? kCopyInBackground : kCopyInForeground);
  // The client's answer is settled before the worker may run, which never touches it with IMMED.
  if (m_bImmed) SetGood(m_pSsc);
  if (QueueWorker()) return m_bImmed ? kTokenFinished : kTokenLater;
  LogAlways("%s: QueueUserWorkItem() failed (err %u).", kName, 8u);
  // For an IMMED command this replaces the GOOD set above.
  SscScsi_SetSenseData(m_pSsc, ssc::kSenseNotReady, kAscInsufficientResources, kAscqInsufficientResources);
  // Ended, so that the listed operation expires and frees its list identifier.
  status_.store(kCopyCompletedPartially);
  UpdateCompletionTime();
  // Drops the reference the worker would have dropped, as it will not run.
  Dereference();
  return kTokenFinished;
}

// With IMMED the command was answered in Execute and may be gone, so m_pSsc is left alone.
// Otherwise the answer must be in place before onSscCompleted hands the command back. Dereference
// comes last because it may delete the operation.
uint32_t CPopulateTokenOperation::copyOperationWorker() {
  ExecuteInternal();
  if (!m_bImmed) {
    AnswerClient();
    m_pExecutorEx->onSscCompleted(m_pSsc);
  }
  Dereference();
  return 0;
}

void CPopulateTokenOperation::ExecuteInternal() {
  // Writes in flight must end first, or the read could mix old and new data. The filter then
  // watches the ROD, so a write that arrives during Create can still invalidate it.
  if (odx_filter_ != nullptr) odx_filter_->WaitExistingWritesCompleted(rod_);
  const uint32_t rc = rod_->Create();
  // Done whatever Create returned, because the filter's set holds a bare pointer to the ROD.
  if (odx_filter_ != nullptr) odx_filter_->EndRead(rod_);
  if (rc != 0) {
    status_.store(rc == kRodCancelled ? kCopyTerminated : kCopyCompletedPartially);
  } else if (rod_->GetReadSectorsCount() == requested_blocks_) {
    // The list gets a reference of its own: it may drop the ROD (expired, or deleted by a token
    // operation) while this operation is still asked for its token, counts or cancellation.
    rod_->Ref();
    manager_->AddRod(rod_);
    // Stored after AddRod, so that whoever sees this status finds the ROD already handed to the
    // manager.
    status_.store(kCopyCompleted);
  } else {
    // A read that stopped early: no token may stand for less than its ranges.
    status_.store(kCopyCompletedPartially);
  }
  UpdateCompletionTime();
}

// Tells the ROD first, since that is where the read runs. When Create returns kRodCancelled,
// ExecuteInternal turns it into kCopyTerminated.
void CPopulateTokenOperation::Cancel() {
  if (rod_ != nullptr) rod_->Cancel();
  CTokenOperation::Cancel();
}

uint64_t CPopulateTokenOperation::GetTransferCount() {
  return rod_ != nullptr ? rod_->GetReadSectorsCount() : 0;
}

uint32_t CPopulateTokenOperation::GetOperationCounter() {
  return rod_ != nullptr ? rod_->GetOperationCounter() : 0;
}

uint32_t CPopulateTokenOperation::GetDescriptorSize() {
  // Read once, so that both comparisons see the same status while the worker may be changing it. A
  // running or terminated copy gives 0.
  const uint32_t status = status_.load();
  return status == kCopyCompleted || status == kCopyCompletedPartially ? kRodTokenDescriptorSize : 0;
}

// On entry *length is the size of the buffer. If that is too small, the buffer is left untouched
// and *length becomes the size needed, so the caller can try again. On success *length keeps its
// value.
uint32_t CPopulateTokenOperation::GetDescriptor(uint8_t* buffer, uint32_t* length) {
  const uint32_t needed = GetDescriptorSize();
  if (*length < needed) {
    *length = needed;
    return kInsufficientBuffer;
  }
  std::memset(buffer, 0, *length);
  // The two bytes before the token stay 0 from the memset, so kRodTokenDescriptorSize has to be at
  // least kRodTokenSize + 2.
  if (rod_ != nullptr && needed != 0) std::memcpy(buffer + 2, rod_->GetToken(), kRodTokenSize);
  LogDetail("%s: pDiscriptor->RodToken.Header.RodType = 0x%x, pDiscriptor->RodToken = 0x%x. ",
            "CPopulateTokenOperation::GetDescriptor",
            static_cast<uint32_t>(BigEndian(buffer + 2, 4)),
            static_cast<uint32_t>(BigEndian(buffer + 8, 2)));
  return 0;
}

}  // namespace duplane
