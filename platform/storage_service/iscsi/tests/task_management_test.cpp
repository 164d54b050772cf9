// Task management and logout with commands held in flight by the RAM disk: the engine aborts
// what the function names, waits for the backend, passes resets on, then answers.
#include <vector>

#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

struct Pending {
  int done = 0;
  int good = 0;
};

void CountCompletion(iscsi_context*, int status, void* data, void* private_data) {
  auto* pending = static_cast<Pending*>(private_data);
  ++pending->done;
  if (status == SCSI_STATUS_GOOD) ++pending->good;
  // The callback owns the task, also when libiscsi cancels it after a task management answer.
  scsi_free_scsi_task(static_cast<scsi_task*>(data));
}

struct Management {
  bool answered = false;
  int status = -1;
  uint32_t response = 0xff;
};

void TakeResponse(iscsi_context*, int status, void* data, void* private_data) {
  auto* management = static_cast<Management*>(private_data);
  management->answered = true;
  management->status = status;
  if (status == SCSI_STATUS_GOOD) management->response = *static_cast<uint32_t*>(data);
}

class TaskManagementTest : public TargetFixture {
 protected:
  void SetUp() override {
    TargetFixture::SetUp();
    StartEngine();
    context_ = NewContext();
    ASSERT_TRUE(Connect(context_.get()));
    disk_->HoldTasks(true);
  }

  // Queues reads that the disk keeps until released or aborted.
  std::vector<scsi_task*> HoldReads(int count) {
    std::vector<scsi_task*> tasks;
    for (int i = 0; i < count; ++i) {
      tasks.push_back(iscsi_read10_task(context_.get(), 0, i, 512, 512, 0, 0, 0, 0, 0,
                                        CountCompletion, &reads_));
    }
    // The commands must reach the engine before the disk can hold them.
    RunUntil(context_.get(), [&] { return iscsi_out_queue_length(context_.get()) == 0; });
    disk_->WaitUntilHeld(size_t(count));
    return tasks;
  }

  // The answer to a task management request that `queued` says was sent.
  Management Await(int queued) {
    EXPECT_EQ(queued, 0);
    EXPECT_TRUE(RunUntil(context_.get(), [&] { return management_.answered; }));
    return management_;
  }

  IscsiContext context_;
  Pending reads_;
  Management management_;
};

TEST_F(TaskManagementTest, AbortTaskEndsTheNamedTaskOnly) {
  std::vector<scsi_task*> tasks = HoldReads(2);
  Management answer =
      Await(iscsi_task_mgmt_abort_task_async(context_.get(), tasks[0], TakeResponse,
                                              &management_));
  EXPECT_EQ(answer.response, uint32_t(ISCSI_TMR_FUNC_COMPLETE));
  EXPECT_EQ(disk_->counts().aborts, 1u);
  // The other read is still with the disk and completes normally once released.
  disk_->HoldTasks(false);
  disk_->ReleaseHeld();
  EXPECT_TRUE(RunUntil(context_.get(), [&] { return reads_.good == 1; }));
}

TEST_F(TaskManagementTest, AbortOfAnUnknownTaskSaysItDoesNotExist) {
  Management answer = Await(iscsi_task_mgmt_async(context_.get(), 0, ISCSI_TM_ABORT_TASK,
                                                  0x1234567, 0, TakeResponse, &management_));
  EXPECT_EQ(answer.response, uint32_t(ISCSI_TMR_TASK_DOES_NOT_EXIST));
}

struct ManagementCase {
  const char* description;
  iscsi_task_mgmt_funcs function;
  int lun;
  iscsi_task_mgmt_response response;
  size_t aborts;
  size_t resets;
  friend void PrintTo(const ManagementCase& c, std::ostream* os) { *os << c.description; }
};

class ManagementFunctionTest : public TaskManagementTest,
                               public ::testing::WithParamInterface<ManagementCase> {};

TEST_P(ManagementFunctionTest, AbortsTheTasksItCoversAndPassesResetsOn) {
  const ManagementCase& c = GetParam();
  HoldReads(3);
  Management answer = Await(iscsi_task_mgmt_async(context_.get(), c.lun, c.function, 0xffffffff,
                                                  0, TakeResponse, &management_));
  EXPECT_EQ(answer.status, SCSI_STATUS_GOOD) << c.description;
  EXPECT_EQ(answer.response, uint32_t(c.response)) << c.description;
  EXPECT_EQ(disk_->counts().aborts, c.aborts) << c.description;
  EXPECT_EQ(disk_->counts().resets, c.resets) << c.description;
  disk_->HoldTasks(false);
  disk_->ReleaseHeld();
  // The session goes on: a new command completes.
  ScsiTaskPtr ready(iscsi_testunitready_sync(context_.get(), 0));
  ASSERT_TRUE(ready) << c.description;
  EXPECT_EQ(ready->status, SCSI_STATUS_GOOD);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, ManagementFunctionTest,
    ::testing::Values(
        ManagementCase{"abort task set", ISCSI_TM_ABORT_TASK_SET, 0, ISCSI_TMR_FUNC_COMPLETE, 3,
                       0},
        ManagementCase{"abort task set of a LUN without tasks", ISCSI_TM_ABORT_TASK_SET, 7,
                       ISCSI_TMR_LUN_DOES_NOT_EXIST, 0, 0},
        ManagementCase{"LUN reset", ISCSI_TM_LUN_RESET, 0, ISCSI_TMR_FUNC_COMPLETE, 3, 1},
        ManagementCase{"LUN reset of an unmapped LUN", ISCSI_TM_LUN_RESET, 7,
                       ISCSI_TMR_LUN_DOES_NOT_EXIST, 0, 0},
        ManagementCase{"target warm reset", ISCSI_TM_TARGET_WARM_RESET, 0,
                       ISCSI_TMR_FUNC_COMPLETE, 3, 1},
        ManagementCase{"clear task set is not offered", ISCSI_TM_CLEAR_TASK_SET, 0,
                       ISCSI_TMR_TMF_NOT_SUPPORTED, 0, 0},
        ManagementCase{"task reassignment needs recovery level 2", ISCSI_TM_TASK_REASSIGN, 0,
                       ISCSI_TMR_TASK_ALLEGIANCE_REASS_NOT_SUPPORTED, 0, 0}));

TEST_F(TaskManagementTest, ColdResetAnswersThenEndsEverySessionOfTheTarget) {
  disk_->HoldTasks(false);  // the login's own first command must get through
  IscsiContext other = NewContext("iqn.2026-12.local.lumivane:other");
  ASSERT_TRUE(Connect(other.get()));
  disk_->HoldTasks(true);
  HoldReads(1);
  Management answer = Await(iscsi_task_mgmt_async(context_.get(), 0, ISCSI_TM_TARGET_COLD_RESET,
                                                  0xffffffff, 0, TakeResponse, &management_));
  EXPECT_EQ(answer.response, uint32_t(ISCSI_TMR_FUNC_COMPLETE));
  EXPECT_EQ(disk_->counts().resets, 1u);
  // Both connections are closed by the target.
  for (iscsi_context* closed : {context_.get(), other.get()}) {
    EXPECT_TRUE(ClosedByTarget(closed));
  }
  disk_->HoldTasks(false);
  IscsiContext again = NewContext();
  EXPECT_TRUE(Connect(again.get()));
}

TEST_F(TaskManagementTest, LogoutWaitsForTasksInFlightAndEndsTheSession) {
  HoldReads(2);
  EXPECT_EQ(iscsi_logout_sync(context_.get()), 0) << iscsi_get_error(context_.get());
  EXPECT_EQ(disk_->counts().aborts, 2u);
}

// A reset of a device that serves several sessions (a mirror's, whose partners' sessions must
// go on) reaches the other sessions' commands of that LUN through the engine.
TEST_F(TaskManagementTest, AbortForAResetEndsTheOtherSessionsTasksAndKeepsTheExceptedOnes) {
  disk_->HoldTasks(false);  // the logins' own first commands must get through
  IscsiContext partner = NewContext("iqn.2026-12.local.lumivane:partner");
  IscsiContext other = NewContext("iqn.2026-12.local.lumivane:other");
  ASSERT_TRUE(Connect(partner.get()));
  ASSERT_TRUE(Connect(other.get()));
  disk_->HoldTasks(true);
  Pending partner_reads, other_reads;
  auto hold = [&](iscsi_context* context, Pending* pending, int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_NE(iscsi_read10_task(context, 0, i, 512, 512, 0, 0, 0, 0, 0, CountCompletion,
                                  pending),
                nullptr);
    }
    RunUntil(context, [&] { return iscsi_out_queue_length(context) == 0; });
  };
  HoldReads(1);
  hold(partner.get(), &partner_reads, 1);
  hold(other.get(), &other_reads, 2);
  disk_->WaitUntilHeld(4);

  // Another LUN, another target: nothing is touched.
  EXPECT_EQ(engine_->AbortTasks(kTargetName, 7, {}), 0u);
  EXPECT_EQ(engine_->AbortTasks("iqn.2026-12.local.lumivane:elsewhere", 0, {}), 0u);
  EXPECT_EQ(disk_->counts().aborts, 0u);

  // The excepted name matches in any letter case.
  EXPECT_EQ(engine_->AbortTasks(kTargetName, 0, {"IQN.2026-12.local.lumivane:PARTNER"}), 3u);
  EXPECT_EQ(disk_->counts().aborts, 3u);
  // Asked again, nothing is left to abort: the aborted tasks ended.
  EXPECT_EQ(engine_->AbortTasks(kTargetName, 0, {"iqn.2026-12.local.lumivane:partner"}), 0u);

  // The partner's read completes once the disk lets it go; the aborted ones got no response,
  // and their sessions go on.
  disk_->HoldTasks(false);
  disk_->ReleaseHeld();
  EXPECT_TRUE(RunUntil(partner.get(), [&] { return partner_reads.good == 1; }));
  for (iscsi_context* context : {context_.get(), other.get()}) {
    ScsiTaskPtr ready(iscsi_testunitready_sync(context, 0));
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, SCSI_STATUS_GOOD);
  }
  EXPECT_EQ(other_reads.done, 0);
  EXPECT_EQ(reads_.done, 0);
}

}  // namespace
}  // namespace storage_service::iscsi
