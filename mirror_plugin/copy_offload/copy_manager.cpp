/*
 * Keeps the RODs and token operations of the copy offload commands in two lists, each with its own
 * lock, and runs the operations. InBlock builds the manager inside a caller's memory block on
 * first use. An operation is validated, listed and then executed, either in one call or in two
 * phases joined by executor and list identifier. Each list owns one reference to an entry, and
 * lookups add another that the caller has to drop. Adding an entry first runs Purge, which drops
 * expired ones.
 */
#include "mirror_plugin/copy_offload/copy_manager.h"

#include <cstring>
#include <new>
#include <vector>

#include "mirror_plugin/copy_offload/rod.h"
#include "mirror_plugin/copy_offload/token_operation.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {
namespace {

// The block's first bytes say whether the manager is laid out; the object follows.
constexpr uint64_t kLaidOut = 0x4C5643504D475231ull;
constexpr size_t kObjectAt = 64;
constexpr int kPermutationRounds = 4;

std::mutex& LayoutLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// Any mark other than kLaidOut counts as a block not yet laid out, and the manager is then built
// in place. Later calls with that block return the same object, so the block must stay where it is
// while the manager is used.
CCopyManager* CCopyManager::InBlock(void* block) {
  static_assert(kObjectAt + sizeof(CCopyManager) <= ssc::kCopyManagerSize);
  static_assert(alignof(CCopyManager) <= ssc::kCopyManagerAlignment);
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<uint8_t*>(block);
  std::lock_guard hold(LayoutLock());
  uint64_t mark = 0;
  std::memcpy(&mark, bytes, sizeof mark);
  if (mark != kLaidOut) {
    new (bytes + kObjectAt) CCopyManager();
    // Set after the constructor, so if that throws, the block stays unmarked and the next call
    // builds the object again.
    std::memcpy(bytes, &kLaidOut, sizeof kLaidOut);
  }
  return std::launder(reinterpret_cast<CCopyManager*>(bytes + kObjectAt));
}

CCopyManager::CCopyManager() {
  uint8_t key[16] = {};
  if (!os::RandomBytes(key, sizeof key) || !cipher_.SetKey(key, 128)) {
    LogAlways("%s: no key for the ROD token identifiers; they are counted plainly.",
              "CCopyManager::CCopyManager");
  }
}

// Distinct counters give distinct results, with the key or without it, so identifiers do not
// repeat until the counter wraps.
uint64_t CCopyManager::Permute(uint64_t counter) {
  std::lock_guard hold(cipher_lock_);
  if (!cipher_.HasKey()) return counter;
  // A Feistel network over the two 32-bit halves: a permutation whatever its round function.
  uint32_t left = static_cast<uint32_t>(counter >> 32), right = static_cast<uint32_t>(counter);
  for (int round = 0; round < kPermutationRounds; ++round) {
    uint8_t block[os::AesBlockCipher::kBlockSize] = {};
    // The round number makes the round function differ from round to round. The right half fills
    // bytes 4 to 7, and the first four encrypted bytes are the function's output.
    block[0] = static_cast<uint8_t>(round);
    PutBigEndian(block + 4, right, 4);
    cipher_.EncryptBlock(block, block);
    const uint32_t next = left ^ static_cast<uint32_t>(BigEndian(block, 4));
    left = right;
    right = next;
  }
  return uint64_t{left} << 32 | right;
}

uint64_t CCopyManager::GetNextRODTokenUniqueId() { return Permute(unique_id_.fetch_add(1) + 1); }

// Operations and RODs are handled under their own locks, one after the other and never both at
// once. An entry is unlinked first and the list's reference dropped next, so anyone who still
// holds a reference keeps a valid object.
void CCopyManager::Purge() {
  {
    MrswWriteGuard writing(&operation_lock_);
    for (auto it = operations_.begin(); it != operations_.end();) {
      CTokenOperation* operation = *it;
      if (!operation->IsExpired()) {
        ++it;
        continue;
      }
      it = operations_.erase(it);
      operation->Dereference();
    }
  }
  MrswWriteGuard writing(&rod_lock_);
  for (auto it = rods_.begin(); it != rods_.end();) {
    CROD* rod = *it;
    // Expired or marked is not enough: a ROD with a using count of 1 stays listed until a later
    // purge finds the count at 0.
    if ((!rod->IsExpired() && !rod->IsMarkedForDeletion()) || rod->GetUsingRefCount() != 0) {
      ++it;
      continue;
    }
    it = rods_.erase(it);
    rod->Deref();
  }
}

// Takes over the caller's reference, as no Ref is made here and Purge drops one on removal. Purge
// takes `rod_lock_` itself, so it has to finish before the guard below is taken.
void CCopyManager::AddRod(CROD* rod) {
  if (rod == nullptr) {
    LogAssertFailed("CopyManager", __LINE__, "p_pRod");
    return;
  }
  LogDetail("%s: p_pRod = 0x%p", "CCopyManager::AddRod", static_cast<void*>(rod));
  Purge();
  MrswWriteGuard writing(&rod_lock_);
  rods_.push_back(rod);
}

void CCopyManager::AddTokenOperation(CTokenOperation* operation) {
  if (operation == nullptr) {
    LogAssertFailed("CopyManager", __LINE__, "p_pTokenOperation");
    return;
  }
  LogDetail("%s: p_pTokenOperation = 0x%p", "CCopyManager::AddTokenOperation",
            static_cast<void*>(operation));
  Purge();
  MrswWriteGuard writing(&operation_lock_);
  operations_.push_back(operation);
}

void CCopyManager::RemoveTokenOperation(CTokenOperation* operation) {
  if (operation == nullptr) {
    LogAssertFailed("CopyManager", __LINE__, "p_pTokenOperation");
    return;
  }
  LogDetail("%s: p_pTokenOperation = 0x%p", "CCopyManager::RemoveTokenOperation",
            static_cast<void*>(operation));
  // Tells whether this call unlinked the entry. Purge may have done so already and dropped the
  // list's reference; dropping it again here would take one that belongs to somebody else.
  bool linked = false;
  {
    MrswWriteGuard writing(&operation_lock_);
    for (auto it = operations_.begin(); it != operations_.end(); ++it) {
      if (*it == operation) {
        operations_.erase(it);
        linked = true;
        break;
      }
    }
  }
  // The list's reference goes with the entry, once.
  if (linked) operation->Dereference();
}

// `token` must have kRodTokenSize readable bytes. The reference is added under the lock, before a
// purge can drop the list's own; the caller has to Deref the result.
CROD* CCopyManager::FindRODByToken(const uint8_t* token) {
  if (token == nullptr) {
    LogAssertFailed("CopyManager", __LINE__, "p_pRodToken");
    return nullptr;
  }
  MrswReadGuard reading(&rod_lock_);
  for (CROD* rod : rods_) {
    if (std::memcmp(rod->GetToken(), token, kRodTokenSize) == 0) {
      rod->Ref();
      return rod;
    }
  }
  return nullptr;
}

// The identifier is compared together with the executor, so equal identifiers from two executors
// stay apart. A found operation comes back with a reference for the caller to drop.
CTokenOperation* CCopyManager::FindTokenOperationById(const SscScsiCommandExecutorEx* executor,
                                                      uint32_t id) {
  MrswReadGuard reading(&operation_lock_);
  for (CTokenOperation* operation : operations_) {
    if (operation->Executor() == executor && operation->GetId() == id) {
      operation->Reference();
      return operation;
    }
  }
  return nullptr;
}

// Works in two passes because RemoveTokenOperation needs the write lock: operations are collected
// with a reference under the read lock, then cancelled after it is released.
void CCopyManager::CancelTokenOperationsOf(const SscScsiCommandExecutorEx* executor) {
  std::vector<CTokenOperation*> owned;
  {
    MrswReadGuard reading(&operation_lock_);
    for (CTokenOperation* operation : operations_) {
      if (operation->Executor() != executor) continue;
      operation->Reference();
      owned.push_back(operation);
    }
  }
  for (CTokenOperation* operation : owned) {
    operation->Cancel();
    if (operation->GetStatus() == kCopyInProgress) RemoveTokenOperation(operation);
    operation->Dereference();
  }
}

void CCopyManager::ValidateRODs(const SscScsiCommandExecutorEx* executor, uint64_t lba,
                                uint64_t count) {
  // Held although only `rods_` is walked: no operation can be listed or unlinked during the pass.
  MrswReadGuard operations(&operation_lock_);
  MrswReadGuard rods(&rod_lock_);
  for (CROD* rod : rods_) rod->Validate(executor, lba, count);
}

size_t CCopyManager::TokenOperationCount() {
  MrswReadGuard reading(&operation_lock_);
  return operations_.size();
}

size_t CCopyManager::RodCount() {
  MrswReadGuard reading(&rod_lock_);
  return rods_.size();
}

// Returns only kTokenFinished or kTokenLater; an unexpected status from either step is logged and
// reported as finished.
uint32_t CCopyManager::Execute(CTokenOperation* operation, const char* name,
                               const char* initialized, const char* complete, const char* later) {
  uint32_t status = operation->InitializeAndValidate();
  if (status == kTokenFinished) {
    LogDetail(initialized, name);
    operation->Dereference();
    return kTokenFinished;
  }
  if (status != kTokenGoOn) {
    LogAlways("%s: Invalid initialization status(%d)!", name, static_cast<int>(status));
    // Nobody else holds it: the command is answered, the operation goes.
    operation->Dereference();
    return kTokenFinished;
  }
  // The list takes over one reference, which a purge or removal on another thread may drop once
  // the operation is listed. This second one, taken before listing, keeps the operation valid for
  // Execute.
  operation->Reference();
  AddTokenOperation(operation);
  status = operation->Execute();
  if (status == kTokenFinished) {
    LogDetail(complete, name);
    return kTokenFinished;
  }
  if (status == kTokenLater) {
    LogDetail(later, name);
    return kTokenLater;
  }
  LogAlways("%s: invalid execution status(%d)!", name, static_cast<int>(status));
  RemoveTokenOperation(operation);
  return kTokenFinished;
}

uint32_t CCopyManager::ExecutePopulateToken(CTokenOperation* operation) {
  return Execute(operation, "CCopyManager::ExecutePopulateToken",
                 "%s: populate token operation will be completed right after initialization.",
                 "%s: populate token operation is complete.",
                 "%s: populate token operation will be performed asynchronously.");
}

uint32_t CCopyManager::ExecuteWriteUsingToken(CTokenOperation* operation) {
  return Execute(operation, "CCopyManager::ExecuteWriteUsingToken",
                 "%s: write using token operation will be completed right after initialization.",
                 "%s: write using operation is complete.",
                 "%s: write using operation will be performed asynchronously.");
}

// Lists the operation without running it; ExecutePopulateTokenExecPhase finds it later by executor
// and identifier. With kTokenGoOn the list takes over the reference, with any other status it
// stays with the caller.
uint32_t CCopyManager::ExecutePopulateTokenInitPhase(CTokenOperation* operation) {
  static const char kName[] = "CCopyManager::ExecutePopulateTokenInitPhase";
  const uint32_t status = operation->InitializeAndValidate();
  if (status == kTokenGoOn) {
    AddTokenOperation(operation);
  } else if (status == kTokenFinished) {
    LogDetail("%s: populate token operation will be completed right after initialization.", kName);
  } else {
    LogAlways("%s: Invalid initialization status(%d)!", kName, static_cast<int>(status));
  }
  return status;
}

uint32_t CCopyManager::ExecutePopulateTokenExecPhase(const SscScsiCommandExecutorEx* executor,
                                                     ssc::LUMIVANE_SCSI_COMMAND* command,
                                                     uint32_t id) {
  static const char kName[] = "CCopyManager::ExecutePopulateTokenExecPhase";
  CTokenOperation* operation = FindTokenOperationById(executor, id);
  if (operation == nullptr) {
    LogDetail("%s: Something is going wrong, populate token operation id 0x%x wasn't found!",
              kName, id);
    SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, 0x04, 0);
    return kTokenFinished;
  }
  // The second phase comes with a command of its own, which has to be in place before Execute.
  operation->SetSsc(command);
  uint32_t result = operation->Execute();
  if (result == kTokenFinished) {
    LogDetail("%s: populate token operation is complete.", kName);
  } else if (result == kTokenLater) {
    LogDetail("%s: populate token operation will be performed asynchronously.", kName);
  } else {
    LogAlways("%s: invalid execution status(%d)!", kName, static_cast<int>(result));
    RemoveTokenOperation(operation);
    result = kTokenFinished;
  }
  operation->Dereference();
  return result;
}

uint32_t CCopyManager::CopyOperationAbort(CCopyOperationAbort* abort) { return abort->Execute(); }

// Returns 1 whether or not the operation is found; the command's sense data or good status tells
// the outcome.
uint32_t CCopyOperationAbort::Execute() {
  static const char kName[] = "CCopyOperationAbort::Execute";
  // Bytes 2 to 5 of the CDB, highest first: 00 00 01 02 gives 0x102.
  const auto id = static_cast<uint32_t>(BigEndian(command_->m_Cdb + 2, 4));
  LogDetail("%s: ulListIdentifier = 0x%x", kName, id);
  CTokenOperation* operation = manager_->FindTokenOperationById(executor_, id);
  if (operation == nullptr) {
    LogAlways("%s: COPY OPERATION ABORT: copy operation(id=0x%x) wasn't found.", kName, id);
    SscPort_BuildErrorSense(command_, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return 1;
  }
  operation->Cancel();
  // Listed but never started (a partner's first phase whose command failed elsewhere): it
  // would never finish, so never expire, and would keep its list identifier taken.
  if (operation->GetStatus() == kCopyInProgress) manager_->RemoveTokenOperation(operation);
  operation->Dereference();
  SetGood(command_);
  return 1;
}

}  // namespace duplane
