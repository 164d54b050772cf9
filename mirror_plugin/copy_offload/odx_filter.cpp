// The token copy offload's dispatch, its write watch and its page.
#include "mirror_plugin/copy_offload/odx_filter.h"

#include <new>

#include "mirror_plugin/copy_offload/copy_manager.h"
#include "mirror_plugin/copy_offload/populate_token_operation.h"
#include "mirror_plugin/copy_offload/rod.h"
#include "mirror_plugin/copy_offload/receive_rod_token_info_operation.h"
#include "mirror_plugin/copy_offload/third_party_copy_descriptors.h"
#include "mirror_plugin/copy_offload/token_parameters.h"
#include "mirror_plugin/copy_offload/write_using_token_operation.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/scsi_write_commands.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kOpWrite6 = 0x0A, kOpWrite10 = 0x2A, kOpWriteAndVerify10 = 0x2E,
                  kOpWrite12 = 0xAA, kOpWriteAndVerify12 = 0xAE;
constexpr uint8_t kActionLid1Copy = 0x00, kActionLid4Copy = 0x01, kActionPopulate = 0x10,
                  kActionWriteUsingToken = 0x11, kActionAbort = 0x1C;
constexpr uint8_t kActionCopyStatus = 0x00, kActionOperatingParameters = 0x03,
                  kActionRodTokenInfo = 0x07;

// The service action is the low five bits of byte 1: 0x71 there gives 0x11, WRITE USING TOKEN.
uint8_t ActionOf(const ssc::LUMIVANE_SCSI_COMMAND& command) { return command.m_Cdb[1] & 0x1F; }

void NoResources(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscScsi_SetSenseData(command, ssc::kSenseNotReady, kAscInsufficientResources,
                       kAscqInsufficientResources);
}

}  // namespace

SscFilterExtendedCopyODX::SscFilterExtendedCopyODX(SscScsiCommandExecutorEx* executor,
                                                   CCopyManager* manager)
    : SscFilterExtendedCopy(executor), manager_(manager) {}

SscFilterExtendedCopyODX::~SscFilterExtendedCopyODX() {
  // Workers go first, since they use this filter's locks and events. If the device already closed
  // the operations, no_workers_ is still set and the wait inside returns at once.
  CloseTokenOperations();
  // A write still in flight would count itself out on a filter that is gone.
  os::WaitForOne(no_writes_, os::kInfinite);
}

bool SscFilterExtendedCopyODX::IsWatchedWrite(uint8_t opcode) {
  // An opcode added to IsDataWriteCommand whose CDB is not laid out like WRITE(16) also needs a
  // case in WrittenRange, or its range is read from the wrong bytes.
  return IsDataWriteCommand(opcode);
}

void SscFilterExtendedCopyODX::WrittenRange(const uint8_t* cdb, uint64_t* lba, uint64_t* count) {
  switch (cdb[0]) {
    // The address has 21 bits and a length of 0 means 256 blocks: the bytes 0A 01 02 03 00 give
    // block 0x10203 and 256 blocks. The longer forms below pass a zero length on as 0.
    case kOpWrite6:
      *lba = (uint64_t{cdb[1] & 0x1Fu} << 16) | (uint64_t{cdb[2]} << 8) | cdb[3];
      *count = cdb[4] == 0 ? 256 : cdb[4];
      return;
    case kOpWrite10:
    case kOpWriteAndVerify10:
      *lba = BigEndian(cdb + 2, 4);
      *count = BigEndian(cdb + 7, 2);
      return;
    case kOpWrite12:
    case kOpWriteAndVerify12:
      *lba = BigEndian(cdb + 2, 4);
      *count = BigEndian(cdb + 6, 4);
      return;
    case kOpPartnerWrite: {
      // A stamped partner write keeps its address elsewhere: the partner wire reads it.
      const PartnerWriteCdb write = *DecodePartnerWriteCdb(cdb);
      *lba = write.first_block;
      *count = write.blocks;
      return;
    }
    default:  // WRITE(16) and WRITE AND VERIFY(16)
      *lba = BigEndian(cdb + 2, 8);
      *count = BigEndian(cdb + 10, 4);
      return;
  }
}

// Decides who handles a command: kFilterNotMine lets it go on to the device, kFilterAnswered means
// its answer is already set, and a copy may also report that it completes later. A watched write
// is counted in and then still goes to the device.
uint32_t SscFilterExtendedCopyODX::onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) {
  const uint8_t opcode = command->m_Cdb[0];
  if (IsWatchedWrite(opcode)) return onBeforeWrite(command);
  if (opcode == kOpInquiry) return onBeforeInquiry(command) ? kFilterAnswered : kFilterNotMine;
  if (opcode == kOpThirdPartyCopyOut) {
    const uint8_t action = ActionOf(*command);
    LogInfo("EXTENDED COPY (0x%X)...", action);
    switch (action) {
      case kActionLid1Copy: return CopyOperationStart(command, false);
      case kActionLid4Copy: return CopyOperationStart(command, true);
      case kActionPopulate: return onPopulateToken(command);
      case kActionWriteUsingToken: return onWriteUsingToken(command);
      case kActionAbort: return CopyOperationAbort(command);
      default:
        LogAlways("EXTENDED COPY (0x%X) is not supported.", action);
        SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
        return kFilterAnswered;
    }
  }
  if (opcode == kOpThirdPartyCopyIn) {
    const uint8_t action = ActionOf(*command);
    LogInfo("VAAI RECEIVE COPY RESULTS (0x%X)...", action);
    // The LID1 copy status the extended copy filter keeps stays served: the page lists it.
    if (action == kActionCopyStatus) return onReceiveCopyStatus(command);
    if (action == kActionOperatingParameters) return onReceiveCopyOperatingParameters(command);
    if (action == kActionRodTokenInfo) return onReceiveRODTokenInfo(command);
    LogAlways("VAAI RECEIVE COPY RESULTS (0x%X) is not supported.", action);
    return RefuseServiceAction(command);
  }
  return kFilterNotMine;
}

void SscFilterExtendedCopyODX::onAfterExec(ssc::LUMIVANE_SCSI_COMMAND* command) {
  LV_ASSERT(command->m_SenseInfoBuffer != nullptr && "pSenseData");
  // Counted out whatever its sense, so that the count comes back to 0.
  if (IsWatchedWrite(command->m_Cdb[0]) || command->m_Cdb[0] == kOpPartnerWrite) {
    onAfterWrite(command);
  }
  AfterAnyCommand(command);
}

void SscFilterExtendedCopyODX::AfterAnyCommand(ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command->m_SenseInfoBuffer != nullptr) LearnFromCompleted(command);
}

// Locks write_gate_ before count_lock_, as WaitExistingWritesCompleted does; another order in
// either place could deadlock. A write that does not count skips the gate but still invalidates
// RODs.
uint32_t SscFilterExtendedCopyODX::onBeforeWrite(ssc::LUMIVANE_SCSI_COMMAND* command) {
  uint64_t lba = 0, count = 0;
  WrittenRange(command->m_Cdb, &lba, &count);
  // Every write changes the blocks a token stands for; only counted ones hold a populate back.
  const bool counts = CountsWrite(*command);
  {
    std::unique_lock gate(write_gate_, std::defer_lock);
    if (counts) gate.lock();
    std::lock_guard hold(count_lock_);
    // The set keeps a command seen twice from being counted twice, as it is counted out only once.
    // With two writes in flight the first resets the event, the second leaves it alone, and the
    // end of the last one sets it.
    if (counts && counted_.insert(command).second && ++writes_ == 1) no_writes_.Reset();
    // A ROD still being read is not registered with the manager yet, so it is checked here.
    // EndRead needs count_lock_ too, so the ROD cannot leave the set while Validate runs on it.
    for (CROD* rod : reading_) rod->Validate(executor(), lba, count);
  }
  manager_->ValidateRODs(executor(), lba, count);
  return kFilterNotMine;
}

// Must not take write_gate_: a populate holds the gate while it waits for the count to reach 0,
// and would then wait forever.
void SscFilterExtendedCopyODX::onAfterWrite(ssc::LUMIVANE_SCSI_COMMAND* command) {
  std::lock_guard hold(count_lock_);
  if (counted_.erase(command) == 0) return;
  if (--writes_ == 0) no_writes_.Set();
}

void SscFilterExtendedCopyODX::WaitExistingWritesCompleted(CROD* reading) {
  // The gate stays held through the wait and the insert. New counted writes stop at it, so the
  // count can only fall, and none slips in between the end of the last write and the ROD joining
  // reading_.
  std::lock_guard gate(write_gate_);
  os::WaitForOne(no_writes_, os::kInfinite);
  if (reading == nullptr) return;
  std::lock_guard hold(count_lock_);
  reading_.insert(reading);
}

void SscFilterExtendedCopyODX::EndRead(CROD* reading) {
  std::lock_guard hold(count_lock_);
  reading_.erase(reading);
}

// Each true result needs one LeaveWorker, or CloseTokenOperations waits forever. Test and count
// share one lock, so a worker is either counted before closing_ is set or refused.
bool SscFilterExtendedCopyODX::EnterWorker() {
  std::lock_guard hold(worker_lock_);
  if (closing_) return false;
  if (++workers_ == 1) no_workers_.Reset();
  return true;
}

void SscFilterExtendedCopyODX::LeaveWorker() {
  std::lock_guard hold(worker_lock_);
  if (--workers_ == 0) no_workers_.Set();
}

void SscFilterExtendedCopyODX::CloseTokenOperations() {
  {
    std::lock_guard hold(worker_lock_);
    // Set before the cancel and the wait: from here workers_ can only fall, so no worker starts
    // once the wait has ended.
    closing_ = true;
  }
  // A filter without a copy manager never started an operation.
  if (manager_ != nullptr) manager_->CancelTokenOperationsOf(executor());
  os::WaitForOne(no_workers_, os::kInfinite);
}

int32_t SscFilterExtendedCopyODX::workers_running() {
  std::lock_guard hold(worker_lock_);
  return workers_;
}

int32_t SscFilterExtendedCopyODX::writes_in_flight() {
  std::lock_guard hold(count_lock_);
  return writes_;
}

uint32_t SscFilterExtendedCopyODX::onPopulateToken(ssc::LUMIVANE_SCSI_COMMAND* command) {
  auto* operation = new (std::nothrow) CPopulateTokenOperation(
      command, this, executor(), manager_, manager_->GetNextRODTokenUniqueId());
  if (operation == nullptr) {
    LogAlways("%s: new CPopulateTokenOperation(..) failed!", "SscFilterExtendedCopyODX::onPopulateToken");
    NoResources(command);
    return kFilterAnswered;
  }
  // The operation must not be used after this call, as its worker may already have run and dropped
  // its reference.
  return manager_->ExecutePopulateToken(operation);
}

uint32_t SscFilterExtendedCopyODX::onWriteUsingToken(ssc::LUMIVANE_SCSI_COMMAND* command) {
  auto* operation = new (std::nothrow) CWriteUsingTokenOperation(command, this, executor(), manager_);
  if (operation == nullptr) {
    LogAlways("%s: new CWriteUsingTokenOperation(..) failed!",
              "SscFilterExtendedCopyODX::onWriteUsingToken");
    NoResources(command);
    return kFilterAnswered;
  }
  return manager_->ExecuteWriteUsingToken(operation);
}

uint32_t SscFilterExtendedCopyODX::onReceiveRODTokenInfo(ssc::LUMIVANE_SCSI_COMMAND* command) {
  // Lives on the stack, unlike the populate and write operations, so nothing may keep a pointer to
  // it once Execute returns.
  CReceiveRODTokenInfoOperation operation(command, executor(), manager_, true);
  return operation.Execute();
}

uint32_t SscFilterExtendedCopyODX::CopyOperationAbort(ssc::LUMIVANE_SCSI_COMMAND* command) {
  CCopyOperationAbort abort(manager_, executor(), command);
  manager_->CopyOperationAbort(&abort);
  // A client's abort ends GOOD even when no operation had that identifier.
  SetGood(command);
  return kFilterAnswered;
}

void SscFilterExtendedCopyODX::SetDeviceSize(uint64_t capacity, uint32_t block_size) {
  {
    std::lock_guard hold(page_lock_);
    size_known_ = true;
    capacity_ = capacity;
    size_block_ = block_size;
  }
  // Called with page_lock_ released, because BuildXCopyVpdPage takes it again and the mutex is not
  // recursive.
  BuildXCopyVpdPage();
}

void SscFilterExtendedCopyODX::BuildXCopyVpdPage() {
  uint64_t capacity = 0;
  uint32_t block_size = 0;
  bool known = false;
  {
    std::lock_guard hold(page_lock_);
    known = size_known_;
    capacity = capacity_;
    block_size = size_block_;
  }
  // The executor is asked only when SetDeviceSize has not given a size, and without page_lock_, so
  // that an INQUIRY for the page does not wait for it.
  if (!known && !executor()->getDeviceLunSize(&capacity, &block_size)) {
    capacity = 0;
    block_size = 0;
  }
  if (block_size == 0) {
    LogAlways("%s: device is invalid, sector size is zero!",
              "SscFilterExtendedCopyODX::BuildXCopyVpdPage");
  }
  std::lock_guard hold(page_lock_);
  StorePage(BuildTokenCopyPage(page_buffer(), peripheral_byte(), capacity, block_size));
}

bool SscFilterExtendedCopyODX::onBeforeInquiry(ssc::LUMIVANE_SCSI_COMMAND* command) {
  // Held while the base class serves the page, so a rebuild cannot change it halfway. Nothing
  // called from there may rebuild the page, as that would lock page_lock_ a second time.
  std::lock_guard hold(page_lock_);
  return SscFilterExtendedCopy::onBeforeInquiry(command);
}

}  // namespace duplane
