/*
 * Drives request tasks, the task pool and the worker thread through a scripted device that stands
 * in for the opcode dispatch. Commands either finish at once or split into parts that the worker
 * runs, and the last part completes the command; the device records completions, parts and events
 * for the tests to compare. The slow-command tests replace the clock and the logger, so elapsed
 * times are exact and no test sleeps. Tests with a worker wait on a semaphore or event and stop
 * the worker before they read what it wrote.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "mirror_plugin/tasks/worker_thread.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

// A device whose opcode dispatch runs as the test scripts it: a command with `parts` above 0
// starts that many asynchronous parts on the completion worker and returns 997.
class ScriptedDevice final : public CHADevice {
 public:
  explicit ScriptedDevice(uint32_t warning_limit = 0) { SetCmdExecTimeWarningLimit(warning_limit); }
  // The device's threads call the overrides below until the device stops them.
  ~ScriptedDevice() override { StopThreadsAndPartners(); }

  CWorkerThreadCustom worker;
  std::map<uint8_t, int> parts;  // by opcode
  // Guards the records that the worker and the test's thread both write. The tests read them
  // without it once the worker has stopped or where none was started.
  std::mutex lock;
  std::map<ssc::LUMIVANE_SCSI_COMMAND*, int> completions;
  std::vector<std::pair<uint8_t, int>> part_order;  // (opcode, part) as the worker ran them
  std::vector<uint32_t> part_threads;
  std::vector<std::vector<std::string>> events;

  struct Part {
    ScriptedDevice* device;
    CSscRequestTask* task;
    int index;
  };
  std::vector<std::unique_ptr<Part>> part_records;

  // Runs on the worker. The inner block gives up the lock before CompleteTask, which comes back
  // through CompleteSscCommandRequest and takes the same non-recursive mutex. DecRefCount returns
  // the new count, so exactly one part sees 0 and completes the command.
  static void FinishPart(void* context) {
    auto* part = static_cast<Part*>(context);
    {
      std::lock_guard hold(part->device->lock);
      part->device->part_order.emplace_back(part->task->GetSsc()->m_Cdb[0], part->index);
      part->device->part_threads.push_back(os::CurrentThreadId());
    }
    if (part->task->DecRefCount() == 0) part->task->CompleteTask();
  }

  uint32_t SscRequestTaskExecute(CSscRequestTask* task) override {
    ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
    // An opcode the test did not list reads as 0 parts and so finishes at once.
    const int count = parts[command->m_Cdb[0]];
    if (count == 0) {
      command->m_ScsiStatus = ssc::kScsiGood;
      return 0;
    }
    // All references are taken before the first part is queued. Were they taken one by one with 3
    // parts, part 0 could drop the count from 1 to 0 on the worker and complete the command while
    // parts 1 and 2 were still to come.
    for (int i = 0; i < count; ++i) task->IncRefCount();
    for (int i = 0; i < count; ++i) {
      std::lock_guard hold(lock);
      // Each Part is allocated on its own, so the pointer given to the worker stays valid when the
      // vector grows.
      part_records.push_back(std::make_unique<Part>(Part{this, task, i}));
      auto* complete = new CSscCompleteTask;
      complete->Initialize(&FinishPart, part_records.back().get());
      worker.PushTaskToQueue(complete);
    }
    return 997;
  }
  void CompleteSscCommandRequest(ssc::LUMIVANE_SCSI_COMMAND* command,
                                 ssc::CompletionRoutine routine, void* context) override {
    {
      std::lock_guard hold(lock);
      ++completions[command];
    }
    CHADevice::CompleteSscCommandRequest(command, routine, context);
  }
  int ReportEventA(uint16_t code, const std::vector<std::string>& texts) override {
    std::vector<std::string> event = {std::to_string(code)};
    event.insert(event.end(), texts.begin(), texts.end());
    std::lock_guard hold(lock);
    events.push_back(event);
    return 0;
  }
  std::string TargetName() const override { return "iqn.test:disk"; }
};

// The record points at the sense buffer of the same object, so a Command must stay where it was
// built; the test that keeps several in a vector holds them by unique_ptr.
struct Command {
  explicit Command(uint8_t opcode) {
    record.m_Length = ssc::kScsiCommandLength;
    record.CdbLength = 16;
    record.m_Cdb[0] = opcode;
    record.m_SenseInfoBuffer = sense;
    record.m_SenseInfoBufferLength = sizeof sense;
  }
  ssc::LUMIVANE_SCSI_COMMAND record{};
  uint8_t sense[18] = {};
};

// Runs a task as the dispatch entry does: execute, and complete at once unless it went on.
void RunAsDispatched(CSscRequestTask& task) {
  // After 997 the worker may already be completing the task, so it is not touched again here.
  if (task.ExecuteTask() != 997) task.CompleteTask();
}

void CountDone(void* context) { static_cast<os::Semaphore*>(context)->Release(1); }

TEST(RequestTasks, EachCommandCompletesOnceWithItsPartsInOrderOnTheWorker) {
  ScriptedDevice device;
  ASSERT_EQ(device.worker.Start(), 0u);
  // The map is walked by ascending opcode, so 0x28 is queued before 0x2A and 0x8A although it is
  // written last; the expected order below follows from that.
  device.parts = {{0x00, 0}, {0x12, 0}, {0x2A, 3}, {0x8A, 1}, {0x28, 2}};
  std::vector<std::unique_ptr<Command>> commands;
  std::vector<std::unique_ptr<CSscRequestTask>> tasks;
  os::Semaphore done(0, 100);
  CTaskPool pool;
  for (const auto& [opcode, count] : device.parts) {
    commands.push_back(std::make_unique<Command>(opcode));
    tasks.push_back(std::make_unique<CSscRequestTask>());
    tasks.back()->Initialize(&device, &commands.back()->record, kSscRequestFromClient, &pool,
                             &CountDone, &done);
    RunAsDispatched(*tasks.back());
  }
  // One count per command, five in all: two are released on this thread by the commands without
  // parts, three on the worker by the last part of the others.
  for (size_t i = 0; i < commands.size(); ++i) {
    ASSERT_EQ(os::WaitForOne(done, os::kInfinite), os::kWaitObject0);
  }
  ASSERT_EQ(device.worker.Stop(), 0u);
  for (const auto& command : commands) {
    EXPECT_EQ(device.completions[&command->record], 1) << int(command->record.m_Cdb[0]);
    EXPECT_EQ(command->record.m_RequestStatus, ssc::kRequestSuccess);
  }
  // The parts of each command ran in the order queued, all on the worker's one thread.
  const std::vector<std::pair<uint8_t, int>> expected = {
      {0x28, 0}, {0x28, 1}, {0x2A, 0}, {0x2A, 1}, {0x2A, 2}, {0x8A, 0}};
  EXPECT_EQ(device.part_order, expected);
  // The id is read after Stop, so the worker has to keep the id of its ended thread.
  for (uint32_t thread : device.part_threads) EXPECT_EQ(thread, device.worker.thread_id());
  EXPECT_NE(device.worker.thread_id(), os::CurrentThreadId());
}

TEST(RequestTasks, WorkerStartTwiceAndStopWhenStopped) {
  CWorkerThreadCustom worker;
  EXPECT_EQ(worker.Stop(), 1168u);
  ASSERT_EQ(worker.Start(), 0u);
  EXPECT_EQ(worker.Start(), 183u);
  EXPECT_EQ(worker.Stop(), 0u);
  EXPECT_EQ(worker.Stop(), 1168u);
  // The worker is left running, so its destructor has to end the thread.
  EXPECT_EQ(worker.Start(), 0u);  // a stopped worker starts again
  EXPECT_EQ(CWorkerThreadCustom::WorkerThreadDispatch(nullptr), 87u);
}

// A task that counts what happens to it.
class CountingTask final : public CTask {
 public:
  CountingTask(uint32_t result, int* executed, int* completed, int* abandoned,
               os::Event* ran = nullptr)
      : result_(result), executed_(executed), completed_(completed), abandoned_(abandoned),
        ran_(ran) {}
  uint32_t ExecuteTask() override {
    ++*executed_;
    // Set after the count is raised, so a test woken by the event finds the run counted.
    if (ran_ != nullptr) ran_->Set();
    return result_;
  }
  void CompleteTask() override { ++*completed_; }
  void AbandonTask() override { ++*abandoned_; }

 private:
  uint32_t result_;
  int* executed_;
  int* completed_;
  int* abandoned_;
  os::Event* ran_;
};

TEST(RequestTasks, PendingTaskStaysWithItsOwnerAndQueuedTasksAreNeverLost) {
  int executed = 0, completed = 0, abandoned = 0;
  os::Event ran(os::EventReset::kManual, false);
  // This task can live on the stack because its 997 tells the worker to leave it alone. A worker
  // that recycled it would give it out from the free pool, which is checked below.
  CountingTask pending(997, &executed, &completed, &abandoned, &ran);
  {
    CWorkerThreadCustom worker;
    ASSERT_EQ(worker.Start(), 0u);
    worker.PushTaskToQueue(&pending);
    // Without this wait, Stop could come while the task was still queued and not yet run.
    ASSERT_EQ(os::WaitForOne(ran, os::kInfinite), os::kWaitObject0);
    ASSERT_EQ(worker.Stop(), 0u);
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(worker.PopTaskFromFreePool(), nullptr);
    // Queued after the stop: the destructor finishes them with an error.
    worker.PushTaskToQueue(new CountingTask(0, &executed, &completed, &abandoned));
    worker.PushTaskToQueue(new CountingTask(0, &executed, &completed, &abandoned));
  }
  // The two late tasks were abandoned and not run: executed still holds only the pending task's
  // run.
  EXPECT_EQ(abandoned, 2);
  EXPECT_EQ(executed, 1);

  // A request task abandoned that way fails its command with ABORTED COMMAND, once.
  ScriptedDevice device;
  Command command(0x2A);
  CTaskPool pool;
  auto* task = new CSscRequestTask;
  os::Semaphore done(0, 1);
  task->Initialize(&device, &command.record, kSscRequestFromClient, &pool, &CountDone, &done);
  {
    CWorkerThreadCustom worker;
    // This worker is never started, so its destructor is the only one to handle the task.
    worker.PushTaskToQueue(task);
  }
  EXPECT_EQ(device.completions[&command.record], 1);
  EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiCheckCondition);
  EXPECT_EQ(command.sense[2] & 0x0F, 0x0B);
  EXPECT_EQ(done.Count(), 1);
}

TEST(RequestTasks, PoolIsFirstInFirstOut) {
  // The pool only moves pointers and calls nothing on a task, so one counter can serve for
  // everything.
  int n = 0;
  CountingTask a(0, &n, &n, &n), b(0, &n, &n, &n);
  CTaskPool pool;
  EXPECT_TRUE(pool.IsEmpty());
  EXPECT_EQ(pool.PopTask(), nullptr);
  pool.PushTask(&a);
  pool.PushTask(&b);
  EXPECT_FALSE(pool.IsEmpty());
  EXPECT_EQ(pool.PopTask(), &a);
  EXPECT_EQ(pool.PopTask(), &b);
  EXPECT_EQ(pool.PopTask(), nullptr);
}

class SlowCommands : public ::testing::Test {
 protected:
  // The logger and the clock are declared before the objects that install them, so the overrides
  // are removed first on destruction.
  testing::CaptureLogger logger;
  testing::ScopedServiceLogger use_logger{&logger};
  os::ManualClock clock;
  os::ScopedClockOverride use_clock{clock};
  CTaskPool pool;

  // Completes one command of `opcode` `milliseconds` after its initialisation; whether the
  // warning was logged (showing `shown`, by default `milliseconds`, as the time since then).
  bool Complete(ScriptedDevice& device, uint8_t opcode, uint32_t milliseconds,
                int64_t shown = -1) {
    logger.Clear();
    Command command(opcode);
    CSscRequestTask task;
    task.Initialize(&device, &command.record, kSscRequestFromClient, &pool, nullptr, nullptr);
    clock.Advance(milliseconds);
    // ExecuteTask is skipped, so the time since execution counts as 0 and the time since
    // Initialize alone decides.
    task.CompleteTask();
    EXPECT_EQ(device.completions[&command.record], 1);
    // The next call's Command may sit at the same address, and a count left here would then read
    // 2.
    device.completions.clear();
    for (const std::string& line : logger.lines()) {
      if (line.find("Warning: SscRequestTask(") == std::string::npos) continue;
      const std::string init = "DiffTimeCompleteINIT = " +
                               std::to_string(shown < 0 ? milliseconds : shown) + " ms";
      EXPECT_NE(line.find(init), std::string::npos) << line;
      return true;
    }
    return false;
  }
};

TEST_F(SlowCommands, WarningAfterThreeSecondsAlsoAcrossTheTickWrap) {
  ScriptedDevice device;
  // The threshold itself is not slow: the time must exceed 3000 ms.
  EXPECT_FALSE(Complete(device, 0x28, 3000));
  EXPECT_TRUE(Complete(device, 0x28, 3001));
  // The tick wraps during the command: by the wrap rule the elapsed time is one short of the
  // difference.
  clock.SetMonotonicMilliseconds(0xFFFFFFFFull - 1000);
  // The start is 1000 ms before the largest 32-bit tick, so after 3002 ms the tick reads 2001. The
  // elapsed time comes out as 1000 + 2001 = 3001, just over the threshold.
  EXPECT_TRUE(Complete(device, 0x28, 3002, 3001));
  clock.SetMonotonicMilliseconds(0x1FFFFFFFFull - 1000);
  // The same start in the low 32 bits, one millisecond less: 1000 + 2000 = 3000, which is not
  // logged.
  EXPECT_FALSE(Complete(device, 0x28, 3001, 3000));
  EXPECT_TRUE(device.events.empty());  // limit 0 reports no event, however slow
  EXPECT_TRUE(Complete(device, 0x28, 500000));
  EXPECT_TRUE(device.events.empty());
}

TEST_F(SlowCommands, EventTextsByOpcode) {
  ScriptedDevice device(2);
  struct Case {
    uint8_t opcode;
    uint32_t milliseconds;
    std::vector<std::string> event;  // empty: none
  };
  // The limit of 2 seconds puts the edge between 2000 and 2001 ms. Seconds are cut, not rounded,
  // so 2500 ms shows as "2 sec". The six-byte READ and WRITE, 0x08 and 0x0A, are not among the
  // named opcodes and appear in hexadecimal.
  const Case cases[] = {
      {0x08, 2001, {"809", "iqn.test:disk", "0x8", "2 sec"}},
      {0x0A, 2500, {"809", "iqn.test:disk", "0xa", "2 sec"}},
      {0x88, 4000, {"809", "iqn.test:disk", "READ", "4 sec"}},
      {0xAA, 4000, {"809", "iqn.test:disk", "WRITE", "4 sec"}},
      {0x12, 123456789, {"809", "iqn.test:disk", "0x12", "123456 sec"}},
      {0x28, 2000, {}},
      {0x35, 9000, {}},  // SYNCHRONIZE CACHE: logged, never reported
      {0x91, 9000, {}},
  };
  for (const Case& c : cases) {
    device.events.clear();
    const bool warned = Complete(device, c.opcode, c.milliseconds);
    if (c.event.empty()) {
      EXPECT_TRUE(device.events.empty()) << int(c.opcode);
      // Without an event only the 3000 ms threshold counts: 0x28 at 2000 ms stays silent, 0x35 at
      // 9000 ms is logged.
      EXPECT_EQ(warned, c.milliseconds > 3000) << int(c.opcode);
    } else {
      ASSERT_EQ(device.events.size(), 1u) << int(c.opcode);
      EXPECT_EQ(device.events[0], c.event);
      EXPECT_TRUE(warned) << int(c.opcode);  // a reported event is always logged
    }
  }
}

TEST(RequestTasks, ReuseStartsEmptyAndKeepsTheFreePool) {
  ScriptedDevice device;
  Command command(0x2A);
  CTaskPool pool;
  CSscRequestTask task;
  task.Initialize(&device, &command.record, kSscRequestFromPartner, &pool, nullptr, nullptr);
  HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* first = task.PopRequestFromFreePool();
  HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* second = task.PopRequestFromFreePool();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, first);
  task.AddWriteRequestToList(first);
  task.AddWriteRequestToList(second);
  task.IncRefCount();
  task.SetIsRequestMustBeAborted();
  task.GetStorageReadWriteRequest()->record.m_Cdb[0] = 0x8A;
  // Given back in reverse, so the pops after the second Initialize can tell first-in first-out
  // order from last-in first-out.
  task.PushRequestToFreePool(second);
  task.PushRequestToFreePool(first);

  Command next(0x28);
  task.Initialize(&device, &next.record, kSscRequestFromClient, &pool, nullptr, nullptr);
  EXPECT_TRUE(task.write_list().empty());
  EXPECT_EQ(task.ref_count(), 0);
  EXPECT_FALSE(task.IsRequestMustBeAborted());
  EXPECT_EQ(task.GetStorageReadWriteRequest()->record.m_Cdb[0], 0);
  EXPECT_EQ(task.request_type(), kSscRequestFromClient);
  EXPECT_EQ(task.PopRequestFromFreePool(), second);  // in the order given back
  EXPECT_EQ(task.PopRequestFromFreePool(), first);
  task.PushRequestToFreePool(first);
  task.PushRequestToFreePool(second);  // deleted with the task
}

TEST(RequestTasks, DurationTextsAreWhole) {
  // "99999 sec" just fits ten characters with its terminator; "100000 sec" is the first text that
  // would not.
  EXPECT_EQ(SlowCommandDurationText(99999999), "99999 sec");
  EXPECT_EQ(SlowCommandDurationText(100000000), "100000 sec");
  EXPECT_EQ(SlowCommandDurationText(0xFFFFFFFF), "4294967 sec");
  EXPECT_EQ(SlowCommandOperationText(0xA8), "READ");
  EXPECT_EQ(SlowCommandOperationText(0x8A), "WRITE");
  EXPECT_EQ(SlowCommandOperationText(0xFF), "0xff");
}

}  // namespace
}  // namespace duplane
