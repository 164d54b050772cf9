// The management device dialog against the scripted control peer (the storage service has no
// such devices): the names it proposes and makes, a target name the server already has, and
// the two commands in the order the peer received them, with each failure's message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/dialogs/devices/create_management_device.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/network/iqn_names.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/logged_in_peer_test.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::OptionOf;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using Dialog = CreateManagementDevice;

class ManagementDeviceDialog : public test_support::LoggedInPeerTest {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    LoggedInPeerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    controller_.SetMainFrame(&views_);
    SetFrontController(&controller_);
    device_.Reset(new Device());
    device_->SetParameter("DeviceName", "LSFS1");
    device_->SetParameter("DataPath", "D:\\lsfs\\data");
  }
  void TearDown() override {
    SetFrontController(nullptr);
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LoggedInPeerTest::TearDown();
  }
  std::string NameOf(const std::string& alias) const { return MakeIqn(alias, peer_.address()); }
  void AddTarget(const std::string& name) {
    SharedPtr<Target> target(new Target());
    target->SetFields(name, "alias", false, "", "", "", "");
    GetConnectionsStorage().FindConnection(host_)->AddTarget(target);
  }
  // The lines of the two commands the dialog sends, in order.
  std::vector<std::string> CommandLines() const {
    std::vector<std::string> sent;
    for (const std::string& line : peer_.Lines()) {
      if (line.rfind("add ", 0) == 0 || line.rfind("addtarget ", 0) == 0) sent.push_back(line);
    }
    return sent;
  }
  std::vector<std::string> Shown(const ui::testing::ModalScript& script) const {
    std::vector<std::string> shown;
    for (const auto& box : script.task_dialogs_shown()) shown.push_back(box.content);
    return shown;
  }
  // Runs the dialog: `answer` fills it; then "Create", each of `waits` wait dialogs running to
  // its end and `boxes` error boxes closed.
  int Create(ui::testing::ModalScript& script, std::function<void(ui::Dialog&)> answer, int waits, int boxes,
             Dialog& dialog) {
    script.AnswerDialog([answer](ui::Dialog& shown) {
      answer(shown);
      shown.PressButton(1);
    });
    for (int i = 0; i < waits; ++i) script.AnswerDialog([](ui::Dialog&) {});
    for (int i = 0; i < boxes; ++i) script.AnswerTaskDialog(Press(1));
    return dialog.DoModal();
  }

  ConsoleFrontController controller_;
  ViewRecorder views_;
  SharedPtr<Device> device_;
};

TEST_F(ManagementDeviceDialog, TheAliasIsTheFirstFreeOfItsNumberedForms) {
  struct Case {
    std::vector<std::string> existing;
    const char* alias;
  };
  const Case cases[] = {{{}, "LSFS1_MD"},
                        {{"LSFS1_MD"}, "LSFS1_MD_1"},
                        {{"LSFS1_MD", "LSFS1_MD_1"}, "LSFS1_MD_2"}};
  for (const Case& c : cases) {
    for (const std::string& alias : c.existing) AddTarget(NameOf(alias));
    Dialog dialog(*device_, host_);
    ui::testing::ModalScript script;
    std::string alias, name;
    bool nameEnabled = true;
    script.AnswerDialog([&](ui::Dialog& shown) {
      alias = shown.GetDlgItemText(Dialog::kAlias);
      name = shown.GetDlgItemText(Dialog::kTargetName);
      nameEnabled = shown.GetDlgItem(Dialog::kTargetName)->IsEnabled();
      if (c.existing.size() == 1) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(shown, ui::testing::ScreenshotPath("dialogs", "management_device_dialog")));
      }
      shown.PressButton(2);
    });
    EXPECT_EQ(dialog.DoModal(), ui::id::kCancel);
    EXPECT_EQ(alias, c.alias);
    EXPECT_EQ(name, NameOf(c.alias));
    EXPECT_FALSE(nameEnabled) << "the name is made, not typed, until its box is checked";
  }
  EXPECT_TRUE(CommandLines().empty()) << "a cancelled dialog sends nothing";
}

TEST_F(ManagementDeviceDialog, EveryAliasChangeMakesTheNameAgainAlsoOverAnEditedOne) {
  Dialog dialog(*device_, host_);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& shown) {
    shown.SetDlgItemText(Dialog::kAlias, "Mgmt 2");
    EXPECT_EQ(shown.GetDlgItemText(Dialog::kTargetName), NameOf("Mgmt 2"));
    ASSERT_TRUE(shown.PressButton(Dialog::kEditTargetName));
    EXPECT_TRUE(shown.GetDlgItem(Dialog::kTargetName)->IsEnabled());
    shown.SetDlgItemText(Dialog::kTargetName, "iqn.typed:by-hand");
    shown.SetDlgItemText(Dialog::kAlias, "Mgmt 3");
    EXPECT_EQ(shown.GetDlgItemText(Dialog::kTargetName), NameOf("Mgmt 3"));
    shown.PressButton(2);
  });
  dialog.DoModal();
}

TEST_F(ManagementDeviceDialog, ATargetNameTheServerHasIsRefusedAndTheDialogStaysOpen) {
  AddTarget("iqn.taken:one");
  Dialog dialog(*device_, host_);
  ui::testing::ModalScript script;
  // Answers go in the order the runs open: the dialog, then its error box.
  script.AnswerDialog([&](ui::Dialog& shown) {
    shown.CheckDlgButton(Dialog::kEditTargetName, 1);
    shown.SetDlgItemText(Dialog::kTargetName, "iqn.taken:one");
    shown.PressButton(1);
    EXPECT_TRUE(shown.IsVisible()) << "still open";
    shown.PressButton(2);
  });
  script.AnswerTaskDialog(Press(1));
  EXPECT_EQ(dialog.DoModal(), ui::id::kCancel);
  EXPECT_EQ(Shown(script), std::vector<std::string>{"Target iqn.taken:one already exists"});
  EXPECT_TRUE(CommandLines().empty());
}

TEST_F(ManagementDeviceDialog, AddDeviceThenAddTargetCreateTheDeviceAndItsTarget) {
  peer_.Reply(Match::kPrefix, "add -plugin", ControlReply::Ok().Field("DeviceName", "imagefile9"));
  peer_.Reply(Match::kPrefix, "addtarget ", ControlReply::Ok());
  Dialog dialog(*device_, host_);
  ui::testing::ModalScript script;
  EXPECT_EQ(Create(script, [](ui::Dialog&) {}, 2, 0, dialog), ui::id::kOk);
  EXPECT_TRUE(Shown(script).empty()) << ::testing::PrintToString(Shown(script));
  const std::vector<std::string> sent = CommandLines();
  ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(peer_.Lines());
  EXPECT_EQ(OptionOf(sent[0], "plugin"), "lsfs") << sent[0];
  EXPECT_EQ(OptionOf(sent[0], "DataPath"), "D:\\lsfs\\data") << sent[0];
  EXPECT_EQ(OptionOf(sent[0], "Mode"), "7") << sent[0];
  EXPECT_EQ(OptionOf(sent[1], "name"), NameOf("LSFS1_MD")) << sent[1];
  EXPECT_EQ(OptionOf(sent[1], "alias"), "LSFS1_MD") << sent[1];
  EXPECT_EQ(OptionOf(sent[1], "devices"), "imagefile9") << sent[1];
  EXPECT_EQ(dialog.GetDeviceName(), "imagefile9");
  EXPECT_EQ(dialog.GetTargetName(), NameOf("LSFS1_MD"));
}

TEST_F(ManagementDeviceDialog, AFailedAddDeviceSendsNothingAfterIt) {
  ControlReply refused = ControlReply::Failure(500, "Failed");
  refused.description = "No space left in D:\\lsfs";
  peer_.Reply(Match::kPrefix, "add -plugin", refused);
  Dialog dialog(*device_, host_);
  ui::testing::ModalScript script;
  EXPECT_EQ(Create(script, [](ui::Dialog&) {}, 1, 1, dialog), ui::id::kOk);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Device Creation failed");
  EXPECT_NE(script.task_dialogs_shown()[0].expanded_information.find("No space left"), std::string::npos)
      << script.task_dialogs_shown()[0].expanded_information;
  EXPECT_EQ(CommandLines().size(), 1u) << "no addTarget";
  EXPECT_EQ(dialog.GetDeviceName(), "");
}

TEST_F(ManagementDeviceDialog, AFailedAddTargetNamesTheDeviceItLeft) {
  peer_.Reply(Match::kPrefix, "add -plugin", ControlReply::Ok().Field("DeviceName", "imagefile12"));
  ControlReply refused = ControlReply::Failure(500, "Failed");
  refused.description = "Target limit reached";
  peer_.Reply(Match::kPrefix, "addtarget ", refused);
  Dialog dialog(*device_, host_);
  ui::testing::ModalScript script;
  EXPECT_EQ(Create(script, [](ui::Dialog&) {}, 2, 1, dialog), ui::id::kOk);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Target Creation failed");
  const std::string details = script.task_dialogs_shown()[0].expanded_information;
  EXPECT_NE(details.find("Target limit reached"), std::string::npos) << details;
  EXPECT_NE(details.find("imagefile12"), std::string::npos) << details;
  EXPECT_EQ(CommandLines().size(), 2u);
  EXPECT_EQ(dialog.GetDeviceName(), "");
}

TEST_F(ManagementDeviceDialog, AConnectionLostDuringAddDeviceEndsTheDialogWithNothingCreated) {
  peer_.CloseAt(Match::kPrefix, "add -plugin", 1);
  Dialog dialog(*device_, host_);
  ui::testing::ModalScript script;
  // The lost connection is reported once by the controller, in its own box.
  script.AnswerDialog([](ui::Dialog& shown) { shown.PressButton(1); });
  script.AnswerDialog([](ui::Dialog&) {});
  script.AnswerTaskDialog(Press(30));
  EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_EQ(dialog.GetDeviceName(), "");
  EXPECT_EQ(CommandLines().size(), 1u) << "no addTarget after a lost connection";
  EXPECT_EQ(views_.Count("UpdateHostItem"), 1u);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script.task_dialogs_shown()[0].content.find("has been lost"), std::string::npos)
      << script.task_dialogs_shown()[0].content;
}

}  // namespace
