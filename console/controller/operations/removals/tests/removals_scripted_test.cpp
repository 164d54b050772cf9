// Removals against the scripted control-protocol peer, whose record shows what was sent and in
// which order: storage chains, several targets at once, and the removal of target groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/scripted_server.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/messages.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

constexpr char kT1[] = "iqn.2026-12.local.lumivane:t1";
constexpr char kT2[] = "iqn.2026-12.local.lumivane:t2";

// The peer answers from canned replies matched by prefix, and its lists do not change when
// something is "removed". Tests therefore judge a removal by the lines the peer recorded and by
// the dialogs shown. A test lays its own replies over the ones SetUp registers.
class ScriptedRemovals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    AddImageFileDeviceType();
  }
  // The registry and the notification manager are global and shared by all the tests of the suite,
  // so they are released once here and not in TearDown.
  static void TearDownTestSuite() {
    FreeDeviceTypesRegistry();
    DestroyNotificationManager();
  }

  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    connection_ = GetConnectionsStorage().FindConnection(host_);
    // Every removal succeeds by default; a test that wants a refusal registers a longer prefix,
    // such as "remove d2", afterwards.
    peer_.Reply(Match::kPrefix, "remove ", ControlReply::Ok());
    peer_.Reply(Match::kPrefix, "list -what:\"targets\"",
                ControlReply::Ok()
                    .Field("TargetName", kT1).Field("TargetAlias", "t1").Field("TargetId", kT1)
                    .Field("TargetDevices", "d1")
                    .Field("TargetName", kT2).Field("TargetAlias", "t2").Field("TargetId", kT2)
                    .Field("TargetDevices", ""));
    // A chain: d1 keeps its data on d2, d2 on d3.
    peer_.Reply(Match::kPrefix, "list -what:\"devices\"",
                ControlReply::Ok()
                    .Field("DeviceName", "d1").Field("DeviceType", "Vorlanset").Field("DeviceId", "d1").Field("storage", "d2").Field("TargetName", kT1)
                    .Field("DeviceName", "d2").Field("DeviceType", "Vorlanset").Field("DeviceId", "d2").Field("storage", "d3")
                    .Field("DeviceName", "d3").Field("DeviceType", "Vorlanset").Field("DeviceId", "d3").Field("storage", ""));
    // Both lists must be registered before this refresh, which builds the targets and devices that
    // the tests look up through connection_.
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    // Attached after the refresh, so the recorder is not involved in the setup's own updates.
    controller_.SetMainFrame(&views_);
  }
  void TearDown() override {
    // Members are destroyed in reverse order, views_ before controller_, so the controller must
    // let go of the recorder while it still exists.
    controller_.SetMainFrame(nullptr);
    // The storage is global and outlives the fixture; a connection left in it would carry over
    // into the next test.
    GetConnectionsStorage().RemoveConnection(host_);
    // The client side is shut down while server_ is still alive, as the members are destroyed only
    // after TearDown.
    LumivaneFacade::Shutdown();
  }

  // Searching backwards from position 0 can match only at the start of the line, so this keeps the
  // lines that begin with "remove " in the order sent. The record grows for the whole test;
  // callers with several cases note its size first and compare the tail.
  std::vector<std::string> Removals() const {
    std::vector<std::string> lines;
    for (const std::string& line : peer_.Lines()) {
      if (line.rfind("remove ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  void LetTheWaitsRun(int count) {
    // The answers may go unused: a chain that stops at d2 sends two removals, although three
    // answers were queued for it.
    for (int i = 0; i < count; ++i) script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);
  }
  // A radio choice counts only together with the button that closes the dialog, so it is combined
  // with Yes.
  ui::testing::TaskDialogAnswer Choose(int radio) {
    ui::testing::TaskDialogAnswer answer = Press(ui::id::kYes);
    answer.radio = radio;
    return answer;
  }

  ScriptedServer server_;
  // peer_ and host_ refer into server_, which must stay declared before them so that it is
  // constructed first and destroyed last.
  test_support::ScriptedControlPeer& peer_ = server_.peer;
  const HostID& host_ = server_.host;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
  ui::testing::ModalScript script_;
};

TEST_F(ScriptedRemovals, AStorageChainGoesInOrderEachDeviceOnceAndStopsAtARefusal) {
  struct Case {
    const char* name;
    const char* loopsBackTo;  // d3's storage
    bool refuseD2;
    std::vector<std::string> removals;
  };
  // The chain is followed from d1 through each device's storage. When d3 points back to d1, d1 is
  // not sent a second time and the walk ends after three removals. When d2 is refused, d3 is never
  // sent.
  const Case cases[] = {
      {"three devices", "", false, {"remove d1 -force:yes", "remove d2 -force:yes", "remove d3 -force:yes"}},
      {"d3 names d1 again", "d1", false, {"remove d1 -force:yes", "remove d2 -force:yes", "remove d3 -force:yes"}},
      {"d2 refused", "", true, {"remove d1 -force:yes", "remove d2 -force:yes"}},
  };
  for (const Case& c : cases) {
    // Unlike the list in SetUp, d1 has no target here, so only devices are involved. The list is
    // registered again for each case because d3's storage differs.
    peer_.Reply(Match::kPrefix, "list -what:\"devices\"",
                ControlReply::Ok()
                    .Field("DeviceName", "d1").Field("DeviceType", "Vorlanset").Field("DeviceId", "d1").Field("storage", "d2")
                    .Field("DeviceName", "d2").Field("DeviceType", "Vorlanset").Field("DeviceId", "d2").Field("storage", "d3")
                    .Field("DeviceName", "d3").Field("DeviceType", "Vorlanset").Field("DeviceId", "d3").Field("storage", c.loopsBackTo));
    // Set in every case, not just the refusing one, so that no case inherits the answer of the one
    // before.
    peer_.Reply(Match::kPrefix, "remove d2", c.refuseD2 ? RefusedReply("d2 is in use") : ControlReply::Ok());
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    const size_t before = Removals().size();
    LetTheWaitsRun(3);
    // The result is true for the refused chain too, so a caller cannot learn of the refusal from
    // it; the dialog checked after the loop is what tells.
    EXPECT_TRUE(controller_.RemoveDevice(host_, connection_->FindDevice("d1"), true, false, true, nullptr)) << c.name;
    const std::vector<std::string> all = Removals();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.removals) << c.name;
  }
  // Counted over all three cases: the two complete chains show no task dialog, and no case asks
  // for confirmation.
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u) << "only the refusal";
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Device d2 Removal failed");
  EXPECT_EQ(script_.task_dialogs_shown()[0].expanded_information, "d2 is in use");
}

// The wait dialog takes the focus while it runs; the control that had it has it again after.
TEST_F(ScriptedRemovals, TheFocusComesBackAfterTheWaitDialog) {
  ui::Window holder;
  ASSERT_TRUE(holder.Create(nullptr, 0, "FocusHolder", "holder", ui::Rect::FromSize(0, 0, 300, 200), ui::style::kVisible));
  ui::Edit had, other;
  ASSERT_TRUE(had.Create(&holder, 1, "", ui::Rect::FromSize(0, 0, 120, 20)));
  ASSERT_TRUE(other.Create(&holder, 2, "", ui::Rect::FromSize(0, 30, 120, 20)));
  // Focus can be observed only in an active window, and the offscreen platform has to be told to
  // activate one.
  ui::testing::Activate(holder);
  had.SetFocus();
  ASSERT_TRUE(had.HasFocus());
  ASSERT_EQ(ui::Window::Focused(), had.handle());
  bool movedAway = false;
  // This runs while the wait dialog is up. Moving the focus to the other edit makes sure that its
  // later return to the first one comes from the removal, and not from nothing having moved it.
  script_.AnswerDialog([&](ui::Dialog&) {
    other.SetFocus();
    movedAway = other.HasFocus();
  });
  EXPECT_TRUE(controller_.RemoveDevice(host_, connection_->FindDevice("d3"), true, false, false, nullptr));
  // Proves both that the handler ran and that the focus really left, without which the last check
  // would pass for the wrong reason.
  EXPECT_TRUE(movedAway);
  // The window is active again (the offscreen platform does not reactivate it by itself): the
  // control it gives the focus to is the one the removal gave it back to, not the last one.
  ui::testing::Activate(holder);
  EXPECT_TRUE(had.HasFocus());
  holder.Destroy();
}

TEST_F(ScriptedRemovals, SeveralTargetsShowEachRefusalAndRefreshOnce) {
  // Only t2 is refused; t1 still falls under the general "remove " reply.
  peer_.Reply(Match::kPrefix, std::string("remove ") + kT2, RefusedReply("t2 is in use"));
  std::vector<SharedPtr<Target>> targets{connection_->FindTarget(kT1), connection_->FindTarget(kT2)};
  // Forced: no busy check; Yes to the removal, No to the child devices.
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  script_.AnswerTaskDialog(Press(ui::id::kNo));
  // SetUp has already listed the targets, so the refresh is counted from here.
  const size_t listsBefore = peer_.CountLines("list -what:\"targets\"");
  // True is returned although t2 was refused; the refusal shows only in the third dialog.
  EXPECT_TRUE(controller_.RemoveTargets(host_, &targets, true));
  EXPECT_EQ(Removals(), (std::vector<std::string>{std::string("remove ") + kT1 + " -force:yes",
                                                  std::string("remove ") + kT2 + " -force:yes"}));
  // Two questions come first, asked once for both targets, then one dialog for the refusal of t2
  // at index 2.
  ASSERT_EQ(script_.task_dialogs_shown().size(), 3u);
  EXPECT_EQ(script_.task_dialogs_shown()[2].content, std::string("Target ") + kT2 + " Removal failed");
  // One refresh serves the whole batch, not one for each target.
  EXPECT_EQ(peer_.CountLines("list -what:\"targets\"") - listsBefore, 1u);
  // Force skips the session query altogether. The count needs no baseline, as nothing in SetUp
  // asks for statistics.
  EXPECT_EQ(peer_.CountLines("list -what:\"targetstatistic\""), 0u);
}

TEST_F(ScriptedRemovals, UnforcedTargetsAreEachCheckedForSessions) {
  std::vector<SharedPtr<Target>> targets{connection_->FindTarget(kT2)};
  // One initiator in the statistics is enough for the target to count as busy.
  peer_.Reply(Match::kPrefix, "list -what:\"targetstatistic\"", ControlReply::Ok().Field("InitiatorName", "iqn.i"));
  // Yes to the removal, No to forcing the busy target: it is left alone.
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  script_.AnswerTaskDialog(Press(ui::id::kNo));
  // Declining to force still gives true here, while RemoveTarget gives false for the same answer
  // in the node test. The empty record of removals is what shows that the target stayed.
  EXPECT_TRUE(controller_.RemoveTargets(host_, &targets, false));
  EXPECT_EQ(peer_.CountLines(std::string("list -what:\"targetstatistic\" -target:\"") + kT2 + "\""), 1u);
  EXPECT_TRUE(Removals().empty());
}

// A target group of the server holding t1 (with device d1) and t2.
TEST_F(ScriptedRemovals, TheTargetGroupQuestionDecidesWhatIsRemoved) {
  struct Case {
    const char* name;
    bool empty;
    // Given in the order the questions come: the group first, then, if the members are to be
    // removed, their devices.
    std::vector<ui::testing::TaskDialogAnswer> answers;
    bool radios;
    std::vector<std::string> removals;
    bool groupRemoved;
  };
  // These are the lines expected when the targets go and their devices stay, so no device removal
  // is among them.
  const std::string keepT1 = std::string("remove ") + kT1 + " -force:yes";
  const std::string keepT2 = std::string("remove ") + kT2 + " -force:yes";
  // In the group question 30 and 31 are radios: 30 keeps the members, 31 removes them. In the
  // devices question 31 and 32 are buttons: 31 keeps the devices, 32 cancels. So Choose(31)
  // followed by Press(31) removes both targets and no device, while Choose(31) followed by
  // Press(32) removes nothing and leaves the group in place.
  const Case cases[] = {
      {"empty group", true, {Press(ui::id::kYes)}, false, {}, true},
      {"members moved", false, {Choose(30)}, true, {}, true},
      {"members removed, devices kept", false, {Choose(31), Press(31)}, true, {keepT1, keepT2}, true},
      {"devices question cancelled", false, {Choose(31), Press(32)}, true, {}, false},
      {"No", false, {Press(ui::id::kNo)}, true, {}, false},
  };
  const std::string key = host_.GetValueText();
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  for (const Case& c : cases) {
    ASSERT_TRUE(groups.AddTargetGroup(key, c.name, ""));
    const SharedPtr<Group> group = groups.GetTargetGroup(key, c.name);
    // An empty group has no members to decide about, so its question must come without radios.
    if (!c.empty) {
      groups.MoveTargetToGroup(key, group, kT1);
      groups.MoveTargetToGroup(key, group, kT2);
    }
    // The questions are modal and run inside RemoveGroup, so the answers have to be waiting before
    // the call.
    for (const auto& answer : c.answers) script_.AnswerTaskDialog(answer);
    const size_t before = Removals().size();
    const size_t shown = script_.task_dialogs_shown().size();
    controller_.RemoveGroup(group, host_);
    const std::vector<std::string> all = Removals();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.removals) << c.name;
    EXPECT_EQ(groups.HasTargetGroup(key, c.name), !c.groupRemoved) << c.name;
    // Guards the index below: the dialog at position shown is the first one this case opened.
    ASSERT_GT(script_.task_dialogs_shown().size(), shown) << c.name;
    const auto& question = script_.task_dialogs_shown()[shown];
    EXPECT_EQ(question.content, std::string("Do you want to remove Group ") + c.name + "?") << c.name;
    EXPECT_EQ(question.radio_buttons.size(), c.radios ? 2u : 0u) << c.name;
    if (c.radios) {
      EXPECT_EQ(question.selected_radio, 30) << c.name << ": the members are kept unless chosen";
    }
    // Cases that leave the group in place clean it up here, since the manager is global and the
    // next case moves the same two targets into its own group.
    if (groups.HasTargetGroup(key, c.name)) groups.RemoveTargetGroup(key, group);
  }
  // No answer is left over, so no case asked fewer questions than its row lists.
  EXPECT_EQ(script_.unanswered(), 0);
}

}  // namespace
