// The mirrored token copy offload against scripted partners: which partners get the phases, how
// their answers reach the client, and how long their tasks may hold it.
#include "mirror_plugin/core/ha_odx_filter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/copy_offload/token_operation.h"
#include "mirror_plugin/copy_offload/tests/token_disk.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

using testing::PopulateList;
using testing::TokenCommand;

// One scripted partner: whether it qualifies, how its tasks answer, what it was sent.
struct ScriptedPartner {
  std::string name;
  bool qualifies = true;
  uint32_t init_sent = 0;         // what SendInit answers
  int init_running_polls = 0;     // polls that answer 997 before the init task ends
  int exec_running_polls = 0;     // the same for the exec task
  uint32_t init_status = 0;       // the init task's end
  uint8_t init_result[20] = {};   // its result (byte 1 the SCSI status, sense from byte 2)
  bool resolve_shuts_down = false;
  // What it saw.
  std::vector<std::string> calls;
  int init_polls = 0, exec_polls = 0;
};

class ScriptedMirror final : public OdxMirror {
 public:
  class Phase final : public PopulatePartners {
   public:
    explicit Phase(ScriptedMirror* mirror) : mirror_(mirror) {}
    size_t Count() override { return mirror_->partners.size(); }
    std::string Name(size_t i) override { return mirror_->partners[i].name; }
    bool Qualifies(size_t i) override { return mirror_->partners[i].qualifies; }
    uint64_t NewTaskId() override { return ++mirror_->next_task; }
    uint32_t SendInit(size_t i, uint64_t task_id, const std::vector<uint8_t>& request) override {
      std::lock_guard hold(mirror_->lock);
      mirror_->partners[i].calls.push_back("init");
      mirror_->init_tasks[task_id] = i;
      EXPECT_FALSE(request.empty());
      return mirror_->partners[i].init_sent;
    }
    uint32_t SendExec(size_t i, uint64_t, uint32_t list_id) override {
      std::lock_guard hold(mirror_->lock);
      mirror_->partners[i].calls.push_back("exec " + std::to_string(list_id));
      return 0;
    }
    uint32_t Poll(size_t i, uint64_t task_id, uint32_t* status, uint32_t* error,
                  uint8_t* result) override {
      std::lock_guard hold(mirror_->lock);
      ScriptedPartner& partner = mirror_->partners[i];
      *error = 0;
      std::memset(result, 0, 20);
      if (mirror_->init_tasks.count(task_id) == 0) {
        ++partner.exec_polls;
        mirror_->polled.notify_all();
        *status = partner.exec_polls <= partner.exec_running_polls ? 997 : 0;
        return 0;
      }
      ++partner.init_polls;
      mirror_->polled.notify_all();
      if (partner.init_polls <= partner.init_running_polls) {
        *status = 997;
        return 0;
      }
      *status = partner.init_status;
      std::memcpy(result, partner.init_result, 20);
      return 0;
    }
    uint32_t SendAbort(size_t i, uint32_t list_id) override {
      std::lock_guard hold(mirror_->lock);
      mirror_->partners[i].calls.push_back("abort " + std::to_string(list_id));
      return 0;
    }
    bool Resolve(size_t i) override {
      std::lock_guard hold(mirror_->lock);
      mirror_->partners[i].calls.push_back("resolve");
      // The resolution takes the partner out of synchronization.
      mirror_->partners[i].qualifies = false;
      return mirror_->partners[i].resolve_shuts_down;
    }

   private:
    ScriptedMirror* const mirror_;
  };

  std::unique_ptr<PopulatePartners> TakePartners() override { return std::make_unique<Phase>(this); }
  void AbortEverywhere(ssc::LUMIVANE_SCSI_COMMAND* command, CCopyManager* manager) override {
    CCopyOperationAbort abort(manager, device, command);
    manager->CopyOperationAbort(&abort);
  }
  // Waits until the first partner's init task has been polled more than `seen` times, or `ended`:
  // its new count, or -1 once ended.
  int AwaitInitPollsAbove(int seen, const std::atomic<bool>& ended) {
    std::unique_lock hold(lock);
    polled.wait(hold, [&] { return partners[0].init_polls > seen || ended.load(); });
    return partners[0].init_polls > seen ? partners[0].init_polls : -1;
  }
  void AwaitExecPolled() {
    std::unique_lock hold(lock);
    polled.wait(hold, [&] { return partners[0].exec_polls > 0; });
  }
  void NotifyEnded() {
    std::lock_guard hold(lock);
    polled.notify_all();
  }
  std::vector<std::string> Calls(size_t i) {
    std::lock_guard hold(lock);
    return partners[i].calls;
  }

  const SscScsiCommandExecutorEx* device = nullptr;  // whose operations an abort ends
  std::mutex lock;
  std::condition_variable polled;
  std::vector<ScriptedPartner> partners;
  std::map<uint64_t, size_t> init_tasks;
  std::atomic<uint64_t> next_task{0};
};

class MirroredTokenTest : public ::testing::Test {
 protected:
  MirroredTokenTest() : filter_(&disk_, &mirror_, nullptr, block_.manager()) {
    mirror_.device = &disk_;
  }

  void AddPartners(int count) {
    for (int i = 0; i < count; ++i) {
      ScriptedPartner partner;
      partner.name = "node" + std::to_string(i + 2);
      mirror_.partners.push_back(partner);
    }
  }
  // POPULATE TOKEN of eight blocks through the filter, to the client's answer.
  std::unique_ptr<TokenCommand> Populate(uint32_t id, bool immed = false) {
    auto command = std::make_unique<TokenCommand>(0x83, 0x10, id, PopulateList({{0, 8}}, immed));
    if (filter_.onBeforeExec(&command->record) == kFilterTakenOver) {
      EXPECT_EQ(os::WaitForOne(disk_.completed, os::kInfinite), os::kWaitObject0);
      disk_.completed.Reset();
    }
    AwaitWorkerEnd(id);
    return command;
  }
  // Returns once the worker of the listed operation `id` (if any) has given back its reference,
  // its last step, so that nothing it uses (a test's clock) goes before it has ended.
  void AwaitWorkerEnd(uint32_t id) {
    for (;;) {
      CTokenOperation* operation = block_.manager()->FindTokenOperationById(&disk_, id);
      if (operation == nullptr) return;
      const int32_t count = operation->GetRefCount();  // the list's, ours and the worker's
      operation->Dereference();
      if (count <= 2) return;
      std::this_thread::yield();
    }
  }
  uint8_t StatusOf(uint32_t id) {
    TokenCommand info(0x84, 0x07, id, {}, 570);
    filter_.onBeforeExec(&info.record);
    return info.record.m_ScsiStatus == ssc::kScsiGood ? info.data[5] : 0xFF;
  }

  testing::ManagerBlock block_;
  testing::TokenDisk disk_;
  ScriptedMirror mirror_;
  CHADeviceSscFilterExtendedCopyODX filter_;
};

TEST_F(MirroredTokenTest, QualifyingPartnersGetBothPhasesAndOthersNeither) {
  AddPartners(2);
  mirror_.partners[1].qualifies = false;  // not synchronized
  auto populate = Populate(0x51);
  EXPECT_EQ(populate->record.m_ScsiStatus, ssc::kScsiGood);
  EXPECT_EQ(mirror_.Calls(0), (std::vector<std::string>{"init", "exec 81"}));
  EXPECT_EQ(mirror_.partners[0].exec_polls, 1);  // awaited without IMMED
  EXPECT_TRUE(mirror_.Calls(1).empty());
  EXPECT_EQ(StatusOf(0x51), 0x01);
}

TEST_F(MirroredTokenTest, APartnersRefusalIsTheClientsAnswerAndTheOthersGiveTheOperationUp) {
  AddPartners(3);  // the refusing one between two that list the operation
  mirror_.partners[1].init_result[1] = ssc::kScsiCheckCondition;
  mirror_.partners[1].init_result[2 + 2] = ssc::kSenseIllegalRequest;
  mirror_.partners[1].init_result[2 + 12] = 0x26;
  mirror_.partners[1].init_result[2 + 13] = 0x01;
  auto populate = Populate(0x52);
  EXPECT_EQ(populate->record.m_ScsiStatus, ssc::kScsiCheckCondition);
  EXPECT_EQ(populate->key(), ssc::kSenseIllegalRequest);
  EXPECT_EQ(populate->asc(), 0x26);
  EXPECT_EQ(populate->ascq(), 0x01);
  EXPECT_EQ(mirror_.Calls(0), (std::vector<std::string>{"init", "abort 82"}));
  EXPECT_EQ(mirror_.Calls(1), (std::vector<std::string>{"init"}));
  EXPECT_EQ(mirror_.Calls(2), (std::vector<std::string>{"init", "abort 82"}));
  EXPECT_EQ(block_.manager()->TokenOperationCount(), 0u);  // not listed here either
}

TEST_F(MirroredTokenTest, AFailedPartnerTaskFailsTheCommandAndUnreachablePartnersAreResolved) {
  const struct {
    const char* what;
    uint32_t init_sent, init_status;
    bool shuts_down;
    uint8_t status, key, asc;
    std::vector<std::string> second_calls;
  } cases[] = {
      {"the task failed", 0, 1627, false, ssc::kScsiCheckCondition, 5, 0x04, {"init"}},
      {"not sent, the partner resolved", 1460, 0, false, ssc::kScsiGood, 0, 0,
       {"init", "resolve"}},
      {"not sent, this node shut down", 1460, 0, true, ssc::kScsiCheckCondition, 5, 0x04,
       {"init", "resolve"}},
  };
  uint32_t id = 0x60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mirror_.partners.clear();
    AddPartners(2);
    mirror_.partners[1].init_sent = c.init_sent;
    mirror_.partners[1].init_status = c.init_status;
    mirror_.partners[1].resolve_shuts_down = c.shuts_down;
    auto populate = Populate(++id);
    EXPECT_EQ(populate->record.m_ScsiStatus, c.status);
    EXPECT_EQ(populate->key(), c.key);
    EXPECT_EQ(populate->asc(), c.asc);
    EXPECT_EQ(mirror_.Calls(1), c.second_calls);
    const bool failed = c.status != ssc::kScsiGood;
    // The first partner had listed the operation: a failed command takes it back there.
    EXPECT_EQ(mirror_.Calls(0).back(), failed ? "abort " + std::to_string(id)
                                              : "exec " + std::to_string(id));
  }
}

TEST_F(MirroredTokenTest, WithImmedThePartnersReadsAreNotAwaited) {
  AddPartners(1);
  auto populate = std::make_unique<TokenCommand>(0x83, 0x10, 0x53, PopulateList({{0, 8}}, true));
  EXPECT_EQ(filter_.onBeforeExec(&populate->record), kFilterAnswered);
  EXPECT_EQ(populate->record.m_ScsiStatus, ssc::kScsiGood);
  for (int i = 0; i < 3000 && StatusOf(0x53) != 0x01; ++i) os::WaitForOne(disk_.completed, 10);
  EXPECT_EQ(StatusOf(0x53), 0x01);
  AwaitWorkerEnd(0x53);
  EXPECT_EQ(mirror_.Calls(0), (std::vector<std::string>{"init", "exec 83"}));
  EXPECT_EQ(mirror_.partners[0].exec_polls, 0);
}

TEST_F(MirroredTokenTest, RunningPartnerTasksArePolledASecondApartUpToTheirLimit) {
  const struct {
    const char* what;
    int running_polls;
    uint32_t limit_ms;
    int polls;
    uint64_t elapsed_ms;
    bool resolved;
  } cases[] = {
      {"three running polls", 3, kDefaultPartnerTaskLimitMs, 4, 3000, false},
      {"a task that never ends", 1 << 30, 5000, 6, 5000, true},
  };
  uint32_t id = 0x70;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mirror_.partners.clear();
    AddPartners(1);
    mirror_.partners[0].init_running_polls = c.running_polls;
    filter_.set_partner_task_limit_ms(c.limit_ms);
    os::ManualClock clock;
    os::ScopedClockOverride use(clock);
    const uint64_t started = clock.MonotonicMilliseconds();
    os::Event done(os::EventReset::kManual, false);
    std::atomic<bool> ended{false};
    std::unique_ptr<TokenCommand> populate;
    const uint32_t this_id = ++id;
    std::thread client([&] {
      populate = Populate(this_id);
      ended = true;
      mirror_.NotifyEnded();
      done.Set();
    });
    // One second on after each poll but the last, once the poller waits. After the last the
    // client waits for its answer, which no time on the clock brings.
    for (int seen = 0; (seen = mirror_.AwaitInitPollsAbove(seen, ended)) > 0 && seen < c.polls;) {
      if (!clock.AwaitBlockedWaitersUnless(1, done)) break;
      clock.Advance(kPartnerTaskPollMs);
    }
    client.join();
    EXPECT_EQ(mirror_.partners[0].init_polls, c.polls);
    EXPECT_EQ(clock.MonotonicMilliseconds() - started, c.elapsed_ms);
    EXPECT_EQ(populate->record.m_ScsiStatus, ssc::kScsiGood);
    const std::vector<std::string> calls = mirror_.Calls(0);
    EXPECT_EQ(calls[1], c.resolved ? "resolve" : "exec " + std::to_string(this_id));
  }
}

// A device that goes while its populate awaits a partner's read ends the wait at once, with the
// clock standing still, instead of polling on up to the partner's limit; the partner is told to
// give the operation up and the client learns that its command was cleared.
TEST_F(MirroredTokenTest, ADeviceThatGoesEndsTheWaitForAPartnersReadAtOnce) {
  AddPartners(1);
  mirror_.partners[0].exec_running_polls = 1 << 30;
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  const uint64_t started = clock.MonotonicMilliseconds();
  std::unique_ptr<TokenCommand> populate;
  std::thread client([&] { populate = Populate(0x54); });
  mirror_.AwaitExecPolled();
  auto closing = std::async(std::launch::async, [&] { filter_.CloseTokenOperations(); });
  const bool closed = closing.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!closed) clock.Advance(kDefaultPartnerTaskLimitMs);  // lets a wait that ignored it end
  closing.get();
  client.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(clock.MonotonicMilliseconds(), started);
  EXPECT_EQ(mirror_.partners[0].exec_polls, 1);
  EXPECT_EQ(mirror_.Calls(0), (std::vector<std::string>{"init", "exec 84", "abort 84"}));
  EXPECT_EQ(populate->record.m_ScsiStatus, ssc::kScsiCheckCondition);
  EXPECT_EQ(populate->key(), 0x0A);
  EXPECT_EQ(populate->asc(), 0x2F);
  EXPECT_EQ(populate->ascq(), 0x02);
}

TEST_F(MirroredTokenTest, OnlyWritesOfASessionAreCountedAndThePartnerWriteIsWatched) {
  uint8_t data[512] = {};
  uint8_t sense[18] = {};
  int session = 0;
  const struct {
    const char* what;
    uint8_t opcode;
    const void* session;
    int32_t counted;
  } cases[] = {
      {"an internal write", 0x8A, nullptr, 0},
      {"a client's write", 0x8A, &session, 1},
      {"the partner data write", 0xF2, &session, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ssc::LUMIVANE_SCSI_COMMAND write;
    InitFilterCommand(&write, 16, ssc::kDataOut, data, 512, sense, sizeof sense);
    write.m_Cdb[0] = c.opcode;
    write.m_SessionInfo = c.session;
    PutBigEndian(write.m_Cdb + 10, 1, 4);
    EXPECT_EQ(filter_.onBeforeExec(&write), kFilterNotMine);
    EXPECT_EQ(filter_.writes_in_flight(), c.counted);
    filter_.onAfterExec(&write);
    EXPECT_EQ(filter_.writes_in_flight(), 0);
  }
}

}  // namespace
}  // namespace duplane
