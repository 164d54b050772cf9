// The snapshot manager in a real window under the offscreen platform, against the storage
// service's handlers behind the scripted control-protocol peer, for what no node gives: trees
// of snapshots, hundreds of them, every status, refusals part-way through a deletion, a
// creation that stays in progress while the scheduler's task refreshes the window on a manual
// clock, and the device kinds that mount and clone through wizards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/scheduler/scheduler.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/dialogs/snapshots/refresh_snapshot_task.h"
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/dialogs/snapshots/snapshot_record.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/snapshot.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "control_client/facade/facade.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace manager_peer {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;
using Manager = SnapShotManagerDialog;

// The id goes into the command lines; the name is what the title and the first row show.
constexpr char kDeviceId[] = "dev1";
constexpr char kDeviceName[] = "store1";

// A parent of 0 puts the snapshot at the top level. `extra` is XML and is inserted as it stands,
// so its special characters have to be escaped by the test.
struct Snap {
  int id;
  int parent;
  std::string extra = "";
};

// Names follow from the ids: {2, 1} becomes snapshot s2 below s1. `extra` comes after the
// generated name, still inside the snapshot's element.
std::string SnapshotsXml(const std::vector<Snap>& snapshots) {
  std::string xml = "<response><snapshots>";
  for (const Snap& s : snapshots) {
    xml += "<snapshot><id>" + std::to_string(s.id) + "</id><parent>" + std::to_string(s.parent) + "</parent><name>s" +
           std::to_string(s.id) + "</name>" + s.extra + "</snapshot>";
  }
  return xml + "</snapshots></response>";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A test adds its device first, then sets the list the server answers, then runs the manager: the
// list command and the dialog both depend on the kind that AddDevice stores.
class SnapshotManagerPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    // Fills the host and the connection the other helpers use; a fatal failure here keeps the test
    // body from running.
    ASSERT_TRUE(service_.LogIn(host_, connection_));
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    SetFrontController(&controller_);
  }
  void TearDown() override {
    // The registered pointer refers to a member of this fixture, so it is cleared before the
    // fixture is destroyed.
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }

  // The device of `kind` in the console's model of the server, with `parameters`.
  void AddDevice(unsigned kind, const std::string& module, std::vector<std::pair<std::string, std::string>> parameters = {}) {
    SharedPtr<DeviceInfo> type(new DeviceInfo(module, 0, module, module, {}, module, false));
    // The kind belongs to the device's type and not to the device, so it has to be set on the type
    // object.
    type->SetModuleId(kind);
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceId", kDeviceId);
    device->SetParameter("DeviceName", kDeviceName);
    device->SetParameter("DeviceType", module);
    if (kind == Manager::kMirroredKind) {
      device->SetParameter("ha_synch_status", "1");
      device->SetParameter("ha_is_storage_snapshot_supported", "yes");
    }
    for (const auto& [name, value] : parameters) device->SetParameter(name, value);
    device->SetDeviceType(type);
    // Puts the device where the dialog looks for it; without this the dialog ends at once, as the
    // last test shows.
    connection_->AddDevice(device);
    kind_ = kind;
  }
  // Each of three kinds has its own list command, and any other kind uses the last one. The text
  // serves both to register answers and to count requests.
  std::string ListLine() const {
    const char* request = kind_ == Manager::kMirroredKind ? "-GetSnapshotsList:\"\""
                          : kind_ == Manager::kLogStructuredKind ? "-SnapshotList:\"\""
                          : kind_ == Manager::kRezKind ? "-ListSnapshots:\"\""
                                                       : "-GetSnapshots:\"\"";
    return std::string("control ") + kDeviceId + " " + request;
  }
  // May be called again while the manager is open: later requests get the new list, which is how a
  // test changes the server's state. The prefix match lets parameters follow the command.
  void AnswerSnapshots(const std::vector<Snap>& snapshots) {
    ControlReply reply = ControlReply::Ok();
    reply.xmlBody = SnapshotsXml(snapshots);
    peer().Reply(Match::kPrefix, ListLine(), reply);
  }
  test_support::ScriptedControlPeer& peer() { return *service_.peer; }

  // `act` runs inside the modal loop of DoModal, on the open dialog. Answers for dialogs that
  // `act` brings up can be queued within it, after the manager has taken its own.
  void RunManager(const std::function<void(Manager&)>& act, bool readOnly = false) {
    script_.AnswerDialog([&](ui::Dialog& shown) {
      auto& manager = dynamic_cast<Manager&>(shown);
      act(manager);
      // Ends the dialog so that DoModal returns, unless `act` has already closed the window.
      if (manager.IsCreated()) manager.EndDialog(ui::id::kCancel);
    });
    Manager(host_, kDeviceId, kDeviceName, kind_, readOnly).DoModal();
  }
  // One leading space for each level: the device row has none, s1 below it has one and a child of
  // s1 has two. Order and nesting are thus compared in a single list.
  static std::vector<std::string> Rows(Manager& manager) {
    std::vector<std::string> rows;
    for (int row = 0; row < manager.GetTree()->GetRowCount(); ++row) {
      const SnapshotRecord* record = manager.RecordAt(row);
      rows.push_back(std::string(manager.GetTree()->GetRow(row)->depth, ' ') + (record ? record->GetName() : "?"));
    }
    return rows;
  }
  // Finds the first row of that name, or -1 when the tree has none.
  static int RowOf(Manager& manager, const std::string& name) {
    for (int row = 0; row < manager.GetTree()->GetRowCount(); ++row) {
      if (manager.RecordAt(row) != nullptr && manager.RecordAt(row)->GetName() == name) return row;
    }
    return -1;
  }
  // The first name gets the focus and every name is selected, since the command rules look at
  // both. The list must not be empty, because its front is read.
  static void Select(Manager& manager, const std::vector<std::string>& names) {
    manager.GetTree()->ClearSelection();
    manager.GetTree()->SetFocusedRow(RowOf(manager, names.front()));
    for (const std::string& name : names) manager.GetTree()->SelectRow(RowOf(manager, name), true);
  }
  // Keeps the order of the names, not that of the tree, so a test can pass rows in reverse.
  static std::vector<SnapshotRecord*> Records(Manager& manager, const std::vector<std::string>& names) {
    std::vector<SnapshotRecord*> records;
    for (const std::string& name : names) records.push_back(manager.RecordAt(RowOf(manager, name)));
    return records;
  }

  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  // One script serves the whole test, so its lists of shown dialogs grow over several runs; such
  // tests compare with counts taken before.
  ui::testing::ModalScript script_;
  unsigned kind_ = 0;
};

TEST_F(SnapshotManagerPeer, TheTreeShowsChildrenUnderTheirParentsBelowTheDeviceRow) {
  AddDevice(Manager::kMirroredKind, "Duplane");
  // Snapshot 6 names a parent, 99, that is not in the list, and so gets no row in the tree
  // expected below.
  AnswerSnapshots({{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {6, 99}, {7, 0, "<state>2</state><Location>replica</Location>"}});
  RunManager([&](Manager& manager) {
    EXPECT_EQ(manager.GetText(), std::string("Snapshots for ") + kDeviceName);
    EXPECT_EQ(ui::GetWindowIcon(manager, ui::WindowIconSize::kSmall).size(), (ui::Size{16, 16})) << "icon 33965";
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return manager.GetPropertiesPanel()->HasFocus(); }))
        << "the window's focus goes on to the properties panel";
    // Depth first: s4 follows its parent s2 before the next child of s1, which is s3.
    EXPECT_EQ(Rows(manager),
              (std::vector<std::string>{kDeviceName, " s1", "  s2", "   s4", "  s3", "   s5", " s7"}));
    EXPECT_EQ(manager.GetHighestSnapshotId(), 7u) << "of the rows shown";
    EXPECT_FALSE(manager.GetToolBar()->IsControlVisible(Manager::kMergeCommand)) << "a mirrored device merges nothing";
    Select(manager, {"s7"});
    // The brackets around the name make this match a whole text element, not a part of some longer
    // text.
    EXPECT_TRUE(Has(manager.GetPropertiesPanel()->GetMarkupText(), ">s7<"));
    EXPECT_TRUE(ui::testing::SaveScreenshot(manager, ui::testing::ScreenshotPath("snapshots", "snapshot_manager_tree")));
  });
}

TEST_F(SnapshotManagerPeer, TheCommandRuleFollowsTheFocusedAndSelectedRows) {
  AddDevice(Manager::kRezKind, "REZ");
  // Each snapshot after the first two differs in one property, so a change in the commands can be
  // traced to it: flags 1, a replica, flags 4 and state 2.
  AnswerSnapshots({{1, 0}, {2, 0}, {3, 0, "<Flags>1</Flags>"}, {4, 0, "<Location>replica</Location>"},
                   {5, 0, "<Flags>4</Flags>"}, {6, 0, "<state>2</state>"}});
  // `enabled` walks this array, so the expected lists have to name their commands in the same
  // order.
  const int kAll[] = {Manager::kRefreshCommand, Manager::kCreateCommand, Manager::kMountCommand, Manager::kMergeCommand,
                      Manager::kDeleteCommand, Manager::kSchedulerCommand, Manager::kDeleteAllCommand};
  RunManager([&](Manager& manager) {
    EXPECT_TRUE(manager.GetToolBar()->IsControlVisible(Manager::kMergeCommand));
    const auto enabled = [&] {
      std::vector<int> commands;
      for (int command : kAll) {
        if (manager.CanExecute(command)) commands.push_back(command);
      }
      return commands;
    };
    // Neither a focus nor a selection: this is a case of its own, which allows more than the
    // device row does.
    manager.GetTree()->SetFocusedRow(-1);
    manager.GetTree()->ClearSelection();
    EXPECT_EQ(enabled(), (std::vector<int>{Manager::kRefreshCommand, Manager::kCreateCommand, Manager::kMountCommand,
                                           Manager::kMergeCommand, Manager::kDeleteCommand, Manager::kDeleteAllCommand}))
        << "no focused row";
    struct Case {
      std::vector<std::string> rows;
      std::vector<int> commands;
    };
    // Compared with s1, the snapshot with flags 1 loses deletion, the one with flags 4 loses
    // mounting and deletion, and the one in state 2 loses mounting. Two selected rows leave
    // refresh and merge, three leave refresh alone.
    const Case cases[] = {
        {{kDeviceName}, {Manager::kRefreshCommand, Manager::kCreateCommand, Manager::kDeleteAllCommand}},
        {{"s1"}, {Manager::kRefreshCommand, Manager::kCreateCommand, Manager::kMountCommand, Manager::kMergeCommand,
                  Manager::kDeleteCommand, Manager::kDeleteAllCommand}},
        {{"s1", "s2"}, {Manager::kRefreshCommand, Manager::kMergeCommand}},
        {{"s1", "s2", "s3"}, {Manager::kRefreshCommand}},
        {{"s3"}, {Manager::kRefreshCommand, Manager::kCreateCommand, Manager::kMountCommand, Manager::kMergeCommand,
                  Manager::kDeleteAllCommand}},
        {{"s5"}, {Manager::kRefreshCommand, Manager::kCreateCommand, Manager::kMergeCommand, Manager::kDeleteAllCommand}},
        {{"s6"}, {Manager::kRefreshCommand, Manager::kCreateCommand, Manager::kMergeCommand, Manager::kDeleteCommand,
                  Manager::kDeleteAllCommand}},
    };
    for (const Case& c : cases) {
      Select(manager, c.rows);
      EXPECT_EQ(enabled(), c.commands) << c.rows.front() << " and " << c.rows.size() - 1 << " more";
    }
    // A replica's snapshot selected: mounting is not allowed.
    Select(manager, {"s4"});
    EXPECT_FALSE(manager.CanExecute(Manager::kMountCommand));
    // The toolbar has to agree with the rule: its buttons are checked here as well as CanExecute.
    EXPECT_FALSE(manager.GetToolBar()->IsControlEnabled(Manager::kMountCommand));
    EXPECT_TRUE(manager.GetToolBar()->IsControlEnabled(Manager::kDeleteCommand));
    EXPECT_FALSE(manager.GetToolBar()->IsControlEnabled(Manager::kSchedulerCommand));
  });
}

TEST_F(SnapshotManagerPeer, OnlyAdjacentSiblingsWithoutChildrenBeforeTheLastMerge) {
  AddDevice(Manager::kRezKind, "REZ");
  // s10 has the children s1 to s4, s20 has s21, and s22 lies below s2.
  AnswerSnapshots({{10, 0}, {1, 10}, {2, 10}, {3, 10}, {4, 10}, {20, 0}, {21, 20}, {22, 2}});
  RunManager([&](Manager& manager) {
    struct Case {
      std::vector<std::string> rows;
      bool merges;
    };
    // s3 and s4 are neighbours without children. The refused pairs skip a sibling, come in reverse
    // order, have different parents or include a row with children; a single row passes.
    const Case cases[] = {
        {{"s3", "s4"}, true},    {{"s1", "s3"}, false}, {{"s2", "s4"}, false}, {{"s3", "s2"}, false},
        {{"s4", "s21"}, false},  {{"s10", "s20"}, false},  // s10 has children
        {{"s2", "s3"}, false},   // s2 has a child
        {{"s21"}, true},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(manager.CanMergeRows(Records(manager, c.rows)), c.merges) << c.rows.front() << " " << c.rows.back();
    }
    std::vector<SnapshotRecord*> below;
    // The result is 4 although the list receives five rows, so it must not be taken for the list's
    // length.
    EXPECT_EQ(Manager::CollectRowWithDescendants(manager.RecordAt(RowOf(manager, "s10")), below), 4);
    std::vector<std::string> names;
    for (const SnapshotRecord* row : below) names.push_back(row->GetName());
    // Descendants at every depth, in the order of the tree: s22 comes right after its parent s2.
    EXPECT_EQ(names, (std::vector<std::string>{"s1", "s2", "s22", "s3", "s4"}));
    // The image-based volume's module has no deletion of single snapshots: the merge is
    // refused without a command.
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    // This pair passes the merge rule above, so the refusal comes from carrying out the command
    // and not from the choice of rows.
    Select(manager, {"s3", "s4"});
    manager.ExecuteCommand(Manager::kMergeCommand);
    ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Some Items cannot be merged");
    // Both forms of the deletion command are counted, so neither can have been sent unnoticed.
    EXPECT_EQ(peer().CountLines("control " + std::string(kDeviceId) + " -DeleteSnapshot"), 0u);
    EXPECT_EQ(peer().CountLines("deleteSnapshot"), 0u);
  });
}

TEST_F(SnapshotManagerPeer, AMirroredDeletionTakesTheDescendantsAndStopsAtTheFirstRefusal) {
  AddDevice(Manager::kMirroredKind, "Duplane");
  // Ends with the opening quote, so what follows it in a sent line is the id and the closing
  // quote.
  const std::string prefix = std::string("control ") + kDeviceId + " -DeleteSnapshot:\"";
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the second refused" : "all deleted");
    AnswerSnapshots({{1, 0}, {2, 1}, {3, 1}, {4, 0}});
    peer().Reply(Match::kPrefix, prefix, ControlReply::Ok());
    // The exact reply for snapshot 2 takes precedence over the prefix reply, which still answers
    // the others.
    if (refused) peer().Reply(Match::kExact, prefix + "2\"", ControlReply::Failure(170, "busy"));
    // The peer keeps the lines of both passes; starting from this count leaves out those of the
    // first.
    const size_t before = peer().Lines().size();
    // Yes answers the question before the deletion; the failure message, and with it a second
    // answer, comes only in the refused pass.
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    if (refused) script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    RunManager([&](Manager& manager) {
      Select(manager, {"s1"});
      manager.ExecuteCommand(Manager::kDeleteCommand);
    });
    std::vector<std::string> sent;
    const std::vector<std::string> lines = peer().Lines();
    for (size_t i = before; i < lines.size(); ++i) {
      if (lines[i].rfind(prefix, 0) == 0) sent.push_back(lines[i].substr(prefix.size()));
    }
    // The selected snapshot goes first, then its descendants 2 and 3. After the refusal of 2, 3 is
    // not sent, and s4, which is no descendant, is not sent in either pass.
    EXPECT_EQ(sent, refused ? (std::vector<std::string>{"1\"", "2\""}) : (std::vector<std::string>{"1\"", "2\"", "3\""}));
    const auto& shown = script_.task_dialogs_shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().content, refused ? "Snapshot Deletion failed" : "Do you want to delete selected Snapshot?");
  }
}

TEST_F(SnapshotManagerPeer, TwoHundredTopLevelSnapshotsRefuseACreationAndOneHundredNinetyNineDoNot) {
  AddDevice(Manager::kMirroredKind, "Duplane");
  // 200 is the first count refused, 199 the last one accepted, and 450 lies well beyond the limit.
  for (const int count : {200, 199, 450}) {
    std::vector<Snap> snapshots;
    for (int id = 1; id <= count; ++id) snapshots.push_back({id, 0});
    // Children never count.
    snapshots.push_back({1000, 1});
    AnswerSnapshots(snapshots);
    // The script counts over all three passes, so each pass compares with what was there before
    // it.
    const size_t dialogs = script_.dialogs_shown().size();
    const size_t boxes = script_.task_dialogs_shown().size();
    if (count != 199) script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    RunManager([&](Manager& manager) {
      // The top-level snapshots, the one child and the device row.
      ASSERT_EQ(manager.GetTree()->GetRowCount(), count + 2);
      // The description is asked for (and cancelled) only below the limit.
      if (count == 199) script_.AnswerDialog([](ui::Dialog& shown) { shown.EndDialog(ui::id::kCancel); });
      manager.ExecuteCommand(Manager::kCreateCommand);
    });
    // The manager itself is one dialog; the second, at 199, is the one that asks for the
    // description.
    EXPECT_EQ(script_.dialogs_shown().size() - dialogs, count == 199 ? 2u : 1u) << count;
    EXPECT_EQ(script_.task_dialogs_shown().size() - boxes, count == 199 ? 0u : 1u) << count;
    if (count != 199) {
      EXPECT_EQ(script_.task_dialogs_shown().back().content,
                "Maximum number of allowed snapshots reached! Please remove unnecessary snapshots!");
    }
  }
  // No pass creates anything: two are refused and the third is cancelled.
  EXPECT_EQ(peer().CountLines(std::string("control ") + kDeviceId + " -CreateSnapshot"), 0u);
}

TEST_F(SnapshotManagerPeer, TheRefreshTaskRunsWhileACreationIsInProgressAndStopsAfter) {
  os::ManualClock clock;
  // In place before the scheduler exists, so that the task's periods pass when the test moves the
  // clock and not by themselves.
  os::ScopedClockOverride use(clock);
  ui::Window owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, "", "", ui::Rect::FromSize(0, 0, 10, 10), 0));
  ASSERT_TRUE(CreateScheduler(&owner));
  AddDevice(Manager::kMirroredKind, "Duplane");
  AnswerSnapshots({{1, 0}});
  ControlReply started = ControlReply::Ok();
  // The server accepts the creation without having finished it, which is what leaves the manager
  // in its creating state.
  started.Field("CreateSnapshot", "Pending: cmdId=7");
  peer().Reply(Match::kPrefix, std::string("control ") + kDeviceId + " -CreateSnapshot", started);
  // The pause after the creation passes on the clock.
  std::thread pause([&] {
    // The command pauses on the thread that runs the dialog, so another thread has to move the
    // clock. It first waits for the sleeper: an advance made before the pause began would not end
    // it.
    clock.AwaitSleepers(1);
    clock.Advance(Manager::kAfterCreatePauseMs);
  });
  RunManager([&](Manager& manager) {
    Scheduler& scheduler = *GetScheduler();
    EXPECT_FALSE(scheduler.HasTask(RefreshSnapshotTask::kId)) << "nothing in progress";
    // Set before the command runs, so that the list read after the creation already holds s2 as in
    // progress.
    AnswerSnapshots({{1, 0}, {2, 0, "<state>1</state>"}});
    script_.AnswerDialog([](ui::Dialog& shown) {
      shown.Send(ui::msg::kCommand, ui::MakeParam(3370, 0));
    });
    manager.ExecuteCommand(Manager::kCreateCommand);
    // The thread has to be joined before its object goes out of scope, or the program would
    // terminate.
    pause.join();
    EXPECT_TRUE(manager.IsCreating());
    ASSERT_TRUE(scheduler.HasTask(RefreshSnapshotTask::kId));
    EXPECT_EQ(manager.GetTree()->GetFocusedRow(), manager.GetTree()->GetRowCount() - 1) << "the new snapshot";
    EXPECT_TRUE(Has(manager.GetPropertiesPanel()->GetMarkupText(), ">s2<"));
    for (const int row : {0}) manager.GetTree()->SetFocusedRow(row);
    EXPECT_FALSE(manager.CanExecute(Manager::kDeleteCommand)) << "busy";
    EXPECT_FALSE(manager.CanExecute(Manager::kCreateCommand)) << "busy";
    EXPECT_TRUE(manager.CanExecute(Manager::kRefreshCommand));
    // Each period of the task reads the list again.
    for (int period = 0; period < 3; ++period) {
      // Counted before the clock moves; the refresh is then seen as one more request while
      // messages are pumped.
      const size_t asked = peer().CountLines(ListLine());
      clock.Advance(10000);
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return peer().CountLines(ListLine()) > asked; }, 20000)) << period;
    }
    // s2 without its state is finished, so the next refresh ends the creation.
    AnswerSnapshots({{1, 0}, {2, 0}});
    const size_t asked = peer().CountLines(ListLine());
    clock.Advance(10000);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !manager.IsCreating(); }, 20000));
    // One request and no more: the refresh that finds the creation finished does not ask again.
    EXPECT_EQ(peer().CountLines(ListLine()), asked + 1);
    // Stopped: the periods pass without a refresh.
    clock.Advance(30000);
    // Three periods of 10000 have passed on the clock; waiting in vain for another request shows
    // that the task is stopped.
    EXPECT_FALSE(ui::testing::PumpUntil([&] { return peer().CountLines(ListLine()) > asked + 1; }, 300));
    EXPECT_TRUE(scheduler.HasTask(RefreshSnapshotTask::kId)) << "stopped, still registered";
  });
  EXPECT_FALSE(GetScheduler()->HasTask(RefreshSnapshotTask::kId)) << "the closed window's task is gone";
  // Comes before the end of the scope, so the scheduler goes while its owner window and the clock
  // still exist.
  DestroyScheduler();
}

TEST_F(SnapshotManagerPeer, AnImageBasedVolumesDeletionIsRefusedWithoutACommand) {
  AddDevice(Manager::kRezKind, "REZ");
  AnswerSnapshots({{1, 0}, {2, 0}});
  // The first answer confirms the deletion, the second closes the failure message that follows.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  const size_t before = peer().Lines().size();
  RunManager([&](Manager& manager) {
    Select(manager, {"s1"});
    manager.ExecuteCommand(Manager::kDeleteCommand);
    // A refused deletion leaves both snapshots in the tree.
    EXPECT_EQ(Rows(manager), (std::vector<std::string>{kDeviceName, " s1", " s2"}));
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script_.task_dialogs_shown()[1].content, "Snapshot Deletion failed");
  // Looks for the word anywhere in the lines sent since, so a deletion in any command form would
  // be noticed.
  for (size_t i = before; i < peer().Lines().size(); ++i) {
    EXPECT_FALSE(Has(peer().Lines()[i], "Delete")) << peer().Lines()[i];
  }
}

TEST_F(SnapshotManagerPeer, ALogStructuredDeletionSendsTheOffsetAndTheDeviceId) {
  AddDevice(Manager::kLogStructuredKind, "lsfs");
  // The offset has two parts, 4096 and 8; the command expected below carries the part before the
  // colon.
  AnswerSnapshots({{1, 0, "<SnapshotOffset>4096:8</SnapshotOffset>"}, {2, 0}});
  peer().Reply(Match::kPrefix, std::string("control ") + kDeviceId + " -DeleteSnapshot", ControlReply::Ok());
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  RunManager([&](Manager& manager) {
    Select(manager, {"s1"});
    manager.ExecuteCommand(Manager::kDeleteCommand);
  });
  // The snapshot is named by its offset and not by its id 1, and the command asks for asynchronous
  // work.
  EXPECT_EQ(peer().CountLines(std::string("control ") + kDeviceId + " -DeleteSnapshot:\"4096\" -Async:\"yes\""), 1u)
      << peer().Lines().back();
}

TEST_F(SnapshotManagerPeer, HostileRepliesShowAsTextAndADeepChainStaysWhole) {
  AddDevice(Manager::kMirroredKind, "Duplane");
  // Markup and a description that would break out of its element, a reply cut part-way, and a
  // chain of children deeper than any recursion would survive.
  std::vector<Snap> snapshots = {
      {1, 0, "<description>&lt;/TextBlock&gt;&lt;Image Source='434'/&gt;</description>"},
      {2, 0, "<name>&lt;Hyperlink&gt;x</name>"}};
  // Ids 3 to 3002 form one chain: 3 is at the top level and each later one is the child of the one
  // before.
  constexpr int kDepth = 3000;
  for (int id = 3; id < 3 + kDepth; ++id) snapshots.push_back({static_cast<int>(id), id == 3 ? 0 : id - 1});
  AnswerSnapshots(snapshots);
  RunManager([&](Manager& manager) {
    ASSERT_EQ(manager.GetTree()->GetRowCount(), 1 + 2 + kDepth);
    // Row 0 is the device, so row 1 is s1. Its description has 33 characters, below the 56 a row
    // shows, so shortening plays no part in the check.
    const std::string first = manager.RecordAt(1)->GetItem(0)->markup;
    EXPECT_FALSE(Has(first, "<Image Source='434'/>")) << first;
    EXPECT_TRUE(Has(first, "&lt;/TextBlock&gt;")) << first;
    // The last id of the chain is 2 + 3000 = 3002, the deepest row of the tree.
    EXPECT_EQ(manager.GetHighestSnapshotId(), static_cast<uint32_t>(2 + kDepth));
  });
  // A reply that does not parse leaves only the device row.
  ControlReply broken = ControlReply::Ok();
  // Cut after the id, with three elements still open.
  broken.xmlBody = "<response><snapshots><snapshot><id>1</id>";
  peer().Reply(Match::kPrefix, ListLine(), broken);
  RunManager([&](Manager& manager) { EXPECT_EQ(Rows(manager), std::vector<std::string>{kDeviceName}); });
}

TEST_F(SnapshotManagerPeer, ANameTheLineCannotCarryIsRefusedWithoutLosingTheServer) {
  AddDevice(Manager::kMirroredKind, "Duplane");
  AnswerSnapshots({{1, 0}});
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  RunManager([&](Manager& manager) {
    script_.AnswerDialog([](ui::Dialog& shown) {
      // The quote would end the parameter's value on the command line, and the rest would be read
      // as a parameter of its own.
      shown.SetDlgItemText(3371, "a\" -Hide:\"yes");
      shown.Send(ui::msg::kCommand, ui::MakeParam(3370, 0));
    });
    script_.AnswerDialog([](ui::Dialog&) {});
    manager.ExecuteCommand(Manager::kCreateCommand);
    EXPECT_EQ(Rows(manager), (std::vector<std::string>{kDeviceName, " s1"})) << "the tree as it was";
  });
  EXPECT_EQ(peer().CountLines(std::string("control ") + kDeviceId + " -CreateSnapshot"), 0u) << "nothing sent";
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Snapshot Creation failed");
  // The refusal is made in the console before anything is sent, so the connection is not affected.
  EXPECT_EQ(GetConnectionsStorage().FindConnection(host_)->GetState(), Connection::kConnected);
}

TEST_F(SnapshotManagerPeer, AServerLostMidDeletionEmptiesTheTreeAndMarksTheServerLost) {
  AddDevice(Manager::kMirroredKind, "Duplane");
  // s2 lies below s1, so a complete deletion would send two commands.
  AnswerSnapshots({{1, 0}, {2, 1}});
  const std::string deletion = std::string("control ") + kDeviceId + " -DeleteSnapshot:";
  // The peer drops the connection at the first deletion command, before the one for s2 could
  // follow.
  peer().CloseAt(Match::kPrefix, deletion, 1);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  RunManager([&](Manager& manager) {
    Select(manager, {"s1"});
    script_.AnswerDialog([](ui::Dialog&) {});
    manager.ExecuteCommand(Manager::kDeleteCommand);
    EXPECT_EQ(peer().CountLines(deletion), 1u) << "the descendants are not sent to a lost server";
    // Not even the device row remains, unlike after a reply that cannot be parsed, which leaves
    // that row.
    EXPECT_EQ(Rows(manager), std::vector<std::string>{}) << "not connected: an empty tree";
    EXPECT_FALSE(manager.CanExecute(Manager::kCreateCommand) && manager.GetTree()->GetRowCount() > 0);
    // A refresh while the server is lost must neither fail nor bring rows back.
    manager.RefreshSnapshots();
    EXPECT_EQ(Rows(manager), std::vector<std::string>{});
  });
  EXPECT_NE(GetConnectionsStorage().FindConnection(host_)->GetState(), Connection::kConnected);
}

TEST_F(SnapshotManagerPeer, TheClonePathOfASnapshotFile) {
  struct Case {
    const char* file;
    const char* devicePath;
    const char* path;
  };
  // A full file path gives the clone's path by itself, without its colon, and the device's path is
  // ignored. A bare file name takes the folder of the device's file, without the leading computer
  // name. With neither, the root folder alone is left.
  const Case cases[] = {
      {"C:\\Snap\\s1.rez", "", "Snapshots\\C\\Snap\\s1.rez"},
      {"C:\\Images\\snap.img", "My Computer\\E\\x.img", "Snapshots\\C\\Images\\snap.img"},
      {"snap.img", "My Computer\\D\\Images\\vol.img", "Snapshots\\D\\Images\\snap.img"},
      {"snap.img", "", "Snapshots\\"},
      {"", "", "Snapshots\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(Manager::ClonePath(c.file, c.devicePath), c.path) << c.file;
}

TEST_F(SnapshotManagerPeer, ADeviceTheServerDoesNotHoldEndsTheDialogAtOnce) {
  // Set by hand, because AddDevice, which normally stores the kind, is left out on purpose.
  kind_ = Manager::kMirroredKind;
  bool answered = false;
  // Registered as an answer that may stay unused; the flag then shows whether the dialog appeared
  // after all.
  script_.AnswerDialog([&](ui::Dialog&) { answered = true; }, ui::testing::kMayNotCome);
  EXPECT_EQ(Manager(host_, kDeviceId, kDeviceName, kind_, false).DoModal(), ui::id::kCancel);
  EXPECT_FALSE(answered) << "the dialog showed for a device its server does not hold";
  // The dialog ends before it asks the server for any list.
  EXPECT_EQ(peer().CountLines(ListLine()), 0u);
}

}  // namespace
