#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "mirror_plugin/copy_offload/copy_manager.h"
#include "mirror_plugin/copy_offload/token_operation.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "platform/os/clock.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {
namespace {

// An operation that answers as it is told and records its own end.
class ScriptedOperation final : public CTokenOperation {
 public:
  ScriptedOperation(uint32_t id, uint32_t init, uint32_t execute, bool* deleted = nullptr,
                    uint32_t status = kCopyInForeground)
      : CTokenOperation(nullptr, nullptr, nullptr, nullptr),
        id_(id),
        init_(init),
        execute_(execute),
        status_(status),
        deleted_(deleted) {}
  uint32_t InitializeAndValidate() override { return init_; }
  uint32_t GetId() override { return id_; }
  uint32_t GetStatus() override { return status_; }
  uint32_t Execute() override { return execute_; }
  uint64_t GetTransferCount() override { return 0; }
  uint32_t GetOperationCounter() override { return 0; }
  uint32_t GetDescriptor(uint8_t*, uint32_t*) override { return 0; }
  uint32_t GetDescriptorSize() override { return 0; }
  uint8_t GetServiceAction() override { return 0x10; }

 private:
  ~ScriptedOperation() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }
  const uint32_t id_, init_, execute_, status_;
  bool* const deleted_;
};

// The service's block, zero-filled as the service hands it out.
struct ServiceBlock {
  ServiceBlock() : bytes(std::aligned_alloc(ssc::kCopyManagerAlignment, ssc::kCopyManagerSize)) {
    std::memset(bytes, 0, ssc::kCopyManagerSize);
  }
  ~ServiceBlock() { std::free(bytes); }
  void* bytes;
};

TEST(TokenOperation, AFinishedOperationExpiresAfter60000MillisecondsAlsoAcrossTheWrap) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  // Across the wrap the tick's interval rule counts one millisecond fewer (os::TickElapsed).
  const struct {
    const char* what;
    uint64_t finished_at;
    uint64_t last_kept;  // milliseconds after the finish
  } cases[] = {{"an ordinary tick", 5'000'000, 60000}, {"just below the wrap", 0xFFFFFF00ull, 60001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* operation = new ScriptedOperation(1, 0, 1);
    clock.SetMonotonicMilliseconds(c.finished_at - 1'000'000);
    EXPECT_FALSE(operation->IsExpired());  // not finished: never, however old
    clock.SetMonotonicMilliseconds(c.finished_at);
    operation->UpdateCompletionTime();
    clock.Advance(c.last_kept);
    EXPECT_FALSE(operation->IsExpired());
    clock.Advance(1);
    EXPECT_TRUE(operation->IsExpired());
    operation->Dereference();
  }
}

TEST(TokenOperation, TheLastReferenceDeletesTheOperationOnce) {
  bool deleted = false;
  auto* operation = new ScriptedOperation(1, 0, 1, &deleted);
  EXPECT_EQ(operation->Reference(), 2);
  EXPECT_EQ(operation->Dereference(), 1);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(operation->Dereference(), 0);
  EXPECT_TRUE(deleted);
}

TEST(CopyManager, OneManagerIsLaidOutInTheServicesBlock) {
  ServiceBlock block;
  CCopyManager* first = CCopyManager::InBlock(block.bytes);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CCopyManager::InBlock(block.bytes), first);
  EXPECT_EQ(CCopyManager::InBlock(nullptr), nullptr);
}

TEST(CopyManager, ExecutionTakesOverTheCreationReferenceWhateverTheStatuses) {
  const struct {
    const char* what;
    uint32_t init, execute;
    uint32_t result;
    bool listed, deleted;
  } cases[] = {
      {"finished by its validation", kTokenFinished, 0, 1, false, true},
      {"an unknown validation status", 7, 0, 1, false, true},
      {"finished at once", kTokenGoOn, kTokenFinished, 1, true, false},
      {"finished later by its worker", kTokenGoOn, kTokenLater, 2, true, false},
      {"an unknown execution status", kTokenGoOn, 9, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceBlock block;
    CCopyManager* manager = CCopyManager::InBlock(block.bytes);
    bool deleted = false;
    auto* operation = new ScriptedOperation(0x44, c.init, c.execute, &deleted);
    EXPECT_EQ(manager->ExecutePopulateToken(operation), c.result);
    EXPECT_EQ(manager->TokenOperationCount(), c.listed ? 1u : 0u);
    EXPECT_EQ(deleted, c.deleted);
    if (!deleted) {
      // What is left belongs to the execution (and to the list when listed).
      EXPECT_EQ(operation->GetRefCount(), c.listed ? 2 : 1);
    }
  }
}

TEST(CopyManager, AnAbortedOperationThatNeverStartedLeavesTheListAndFreesItsIdentifier) {
  ServiceBlock block;
  CCopyManager* manager = CCopyManager::InBlock(block.bytes);
  bool deleted = false;
  // Listed by a partner's first phase whose client command then failed on another node.
  auto* listed = new ScriptedOperation(0x31, kTokenGoOn, kTokenLater, &deleted, kCopyInProgress);
  manager->AddTokenOperation(listed);
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND abort;
  InitFilterCommand(&abort, 16, 0, nullptr, 0, sense, sizeof sense);
  abort.m_Cdb[0] = 0x83;
  abort.m_Cdb[1] = 0x1C;
  PutBigEndian(abort.m_Cdb + 2, 0x31, 4);
  CCopyOperationAbort aborting(manager, nullptr, &abort);
  EXPECT_EQ(manager->CopyOperationAbort(&aborting), 1u);
  EXPECT_EQ(abort.m_ScsiStatus, ssc::kScsiGood);
  EXPECT_EQ(manager->TokenOperationCount(), 0u);
  EXPECT_EQ(manager->FindTokenOperationById(nullptr, 0x31), nullptr);
  EXPECT_TRUE(deleted);
}

TEST(CopyManager, FindsTheOlderOfTwoAndAnswersUnknownIdentifiers) {
  ServiceBlock block;
  CCopyManager* manager = CCopyManager::InBlock(block.bytes);
  auto* older = new ScriptedOperation(0x10, kTokenGoOn, kTokenLater);
  auto* newer = new ScriptedOperation(0x10, kTokenGoOn, kTokenLater);
  auto* other = new ScriptedOperation(0x20, kTokenGoOn, kTokenLater);
  for (auto* operation : {older, newer, other}) manager->AddTokenOperation(operation);
  CTokenOperation* found = manager->FindTokenOperationById(nullptr, 0x10);
  EXPECT_EQ(found, older);
  found->Dereference();

  const struct {
    const char* what;
    uint32_t id;
    uint8_t status, key, asc;
  } cases[] = {{"an unknown identifier", 0x99, 2, 5, 0x24}, {"the newer's identifier", 0x10, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t sense[ssc::kFixedSenseLength] = {};
    ssc::LUMIVANE_SCSI_COMMAND abort;
    InitFilterCommand(&abort, 16, 0, nullptr, 0, sense, sizeof sense);
    abort.m_Cdb[0] = 0x83;
    abort.m_Cdb[1] = 0x1C;
    PutBigEndian(abort.m_Cdb + 2, c.id, 4);
    CCopyOperationAbort aborting(manager, nullptr, &abort);
    EXPECT_EQ(manager->CopyOperationAbort(&aborting), 1u);
    EXPECT_EQ(abort.m_ScsiStatus, c.status);
    EXPECT_EQ(sense[2] & 0x0F, c.key);
    EXPECT_EQ(sense[12], c.asc);
  }
  EXPECT_TRUE(older->IsCancelled());  // the older one of the two is the one aborted
  EXPECT_FALSE(newer->IsCancelled());
  EXPECT_FALSE(other->IsCancelled());
  EXPECT_EQ(manager->TokenOperationCount(), 3u);  // it stays listed until its worker ends

  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND exec;
  InitFilterCommand(&exec, 16, 0, nullptr, 0, sense, sizeof sense);
  EXPECT_EQ(manager->ExecutePopulateTokenExecPhase(nullptr, &exec, 0x77), 1u);
  EXPECT_EQ(sense[2] & 0x0F, 5);
  EXPECT_EQ(sense[12], 0x04);
  EXPECT_EQ(sense[13], 0x00);
}

TEST(CopyManager, FinishedOperationsLeaveTheList60SecondsAfterTheyFinished) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  ServiceBlock block;
  CCopyManager* manager = CCopyManager::InBlock(block.bytes);
  bool deleted = false;
  auto* finished = new ScriptedOperation(1, kTokenGoOn, kTokenLater, &deleted);
  manager->AddTokenOperation(finished);
  finished->UpdateCompletionTime();
  clock.Advance(60000);
  manager->AddTokenOperation(new ScriptedOperation(2, kTokenGoOn, kTokenLater));
  EXPECT_EQ(manager->TokenOperationCount(), 2u);
  clock.Advance(1);
  manager->AddTokenOperation(new ScriptedOperation(3, kTokenGoOn, kTokenLater));
  EXPECT_EQ(manager->TokenOperationCount(), 2u);
  EXPECT_TRUE(deleted);
}

TEST(CopyManager, RodTokenIdentifiersAreUniqueFromManyThreadsAndNotACount) {
  ServiceBlock block;
  CCopyManager* manager = CCopyManager::InBlock(block.bytes);
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::vector<uint64_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kEach; ++k) taken[t].push_back(manager->GetNextRODTokenUniqueId());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<uint64_t> all;
  for (const auto& some : taken) all.insert(some.begin(), some.end());
  EXPECT_EQ(all.size(), size_t{kThreads} * kEach);
  // A keyed permutation of the count: the values are no run 1, 2, 3, ...
  size_t small = 0;
  for (const uint64_t id : all) small += id <= kThreads * kEach ? 1 : 0;
  EXPECT_LT(small, 4u);
}

}  // namespace
}  // namespace duplane
