// CCopyManager: the storage service's copy manager, one per process, shared by every device. It
// keeps the token operations that run or recently finished and the RODs with their tokens; the
// plug-in runs token operations through it, registers and finds RODs, invalidates RODs whose
// blocks are overwritten and aborts operations. Both lists are guarded by a lock each, finds as
// readers, changes as writers; the token operation lock is always taken before the ROD lock.
//
// The object lives in the zero-filled block that the service hands out (service callback 36),
// laid out there once per process by the first device that asks. What the service does besides:
// a finished operation leaves the list 60 s after it finished, an expired ROD or one marked for
// deletion once nobody copies from it (both checked whenever something is added), and ROD token
// identifiers are a keyed permutation of a counter, so that a client cannot guess another's token.
// Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>

#include "mirror_plugin/runtime/locks.h"
#include "platform/os/crypto.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

class CROD;
class CTokenOperation;
class CCopyOperationAbort;
class SscScsiCommandExecutorEx;

class CCopyManager {
 public:
  // The copy manager in the service's block, laid out there by the first caller of the process;
  // null for no block.
  static CCopyManager* InBlock(void* block);
  CCopyManager(const CCopyManager&) = delete;
  CCopyManager& operator=(const CCopyManager&) = delete;

  // Validates and runs an operation, taking over the caller's creation reference: 1 the command
  // is finished, 2 the operation's worker finishes it later.
  uint32_t ExecutePopulateToken(CTokenOperation* operation);
  uint32_t ExecuteWriteUsingToken(CTokenOperation* operation);
  // A partner's two phases of a populate operation: the validation's status (the caller deletes
  // an operation that was not listed), and the run of the listed operation `id` for `command`.
  uint32_t ExecutePopulateTokenInitPhase(CTokenOperation* operation);
  uint32_t ExecutePopulateTokenExecPhase(const SscScsiCommandExecutorEx* executor,
                                         ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t id);
  uint32_t CopyOperationAbort(CCopyOperationAbort* abort);
  // The device of `executor` goes: its running operations are cancelled, those listed but never
  // started (which nothing else would end) leave the list.
  void CancelTokenOperationsOf(const SscScsiCommandExecutorEx* executor);
  // Never the same value twice in the process.
  uint64_t GetNextRODTokenUniqueId();
  void AddRod(CROD* rod);
  void AddTokenOperation(CTokenOperation* operation);
  // Unlinks a listed operation and gives back the list's reference.
  void RemoveTokenOperation(CTokenOperation* operation);
  // The first ROD whose token equals the 512 bytes at `token`, with a reference for the caller.
  CROD* FindRODByToken(const uint8_t* token);
  // The first (oldest) operation of `executor`'s device with list identifier `id`, with a
  // reference for the caller. A list identifier is the client's name for a copy on one device:
  // the same identifier on another device names another copy.
  CTokenOperation* FindTokenOperationById(const SscScsiCommandExecutorEx* executor, uint32_t id);
  // A write of `count` blocks at `lba` on `executor`'s device invalidates the RODs it meets.
  void ValidateRODs(const SscScsiCommandExecutorEx* executor, uint64_t lba, uint64_t count);

  size_t TokenOperationCount();
  size_t RodCount();

 private:
  CCopyManager();
  ~CCopyManager() = delete;  // the service's block outlives every user
  uint32_t Execute(CTokenOperation* operation, const char* name, const char* initialized,
                   const char* complete, const char* later);
  // Takes finished operations and spent RODs out of the lists (the service's part).
  void Purge();
  uint64_t Permute(uint64_t counter);

  std::list<CROD*> rods_;  // guarded by rod_lock_
  MRSW_Lock rod_lock_;
  std::list<CTokenOperation*> operations_;  // guarded by operation_lock_
  MRSW_Lock operation_lock_;
  std::atomic<uint64_t> unique_id_{0};
  std::mutex cipher_lock_;
  os::AesBlockCipher cipher_;  // keys the identifiers' permutation; guarded by cipher_lock_
};

// COPY OPERATION ABORT against the copy manager's operations. Made for one command, executed once
// and deleted by its creator.
class CCopyOperationAbort {
 public:
  CCopyOperationAbort(CCopyManager* manager, const SscScsiCommandExecutorEx* executor,
                      ssc::LUMIVANE_SCSI_COMMAND* command)
      : manager_(manager), executor_(executor), command_(command) {}
  virtual ~CCopyOperationAbort() = default;
  CCopyOperationAbort(const CCopyOperationAbort&) = delete;
  CCopyOperationAbort& operator=(const CCopyOperationAbort&) = delete;
  // Cancels the device's operation of the CDB's list identifier and answers GOOD, or INVALID FIELD IN CDB
  // when none is listed: 1.
  virtual uint32_t Execute();

 protected:
  CCopyManager* const manager_;
  const SscScsiCommandExecutorEx* const executor_;
  ssc::LUMIVANE_SCSI_COMMAND* const command_;
};

}  // namespace duplane
