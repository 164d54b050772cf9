// What the target page's keys and links send, against the scripted control peer: a permission
// removed by Delete goes with force "yes", by its link with force "no"; Delete on a mirrored
// device that stands on a storage device asks three questions and removes what the answers
// choose; Delete with two devices selected asks the controller's one question for both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/scripted_peer_connection.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/target/target_view_page_ex.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

constexpr char kCommandsTarget[] = "iqn.2026-12.local.lumivane:commands";

// Drives the page's key, link and menu handlers and then reads what the scripted peer received.
// Dialogs are answered by a ModalScript whose answers are queued before the action, because the
// action returns only after its questions are answered.
class TargetPageCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    ConnectToScriptedPeer(peer_, host_);
    // The helper's fatal failure does not end SetUp, so it is tested here before the connection is
    // used.
    if (HasFatalFailure()) return;
    controller_.SetMainFrame(&views_);
    SetFrontController(&controller_);
    // The registry is shared by the whole process. Emptying it before and after each test keeps
    // the types of one test out of the next.
    FreeDeviceTypesRegistry();
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image", false)), 11111);
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("Duplane", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11111);
    connection_ = GetConnectionsStorage().FindConnection(host_);
    connection_->SetTargets("<response><Target><TargetName>" + std::string(kCommandsTarget) +
                            "</TargetName><TargetId>" + kCommandsTarget + "</TargetId></Target></response>");
    target_ = connection_->FindTarget(kCommandsTarget);
    ASSERT_NE(target_.Get(), nullptr);
    // Each kind of command the tests provoke is answered with success, so that a removal runs
    // through to its last step.
    for (const char* reply : {"permission", "remove", "targetdevices", "target"}) {
      peer_.Reply(Match::kPrefix, reply, ControlReply::Ok());
    }
    item_ = GetSnapinsStorage().CreateTargetItem(connection_, target_);
    ASSERT_TRUE(page_.Create(&host_window_));
    page_.Move(ui::Rect::FromSize(0, 0, 900, 600));
    page_.Show(true);
  }
  void TearDown() override {
    SetFrontController(nullptr);
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    FreeDeviceTypesRegistry();
  }
  // Name and id are equal, so a "remove" line reads the same whichever of them is sent. The type
  // has to be one registered in SetUp. The device is returned so that a test can set further
  // parameters on it.
  SharedPtr<Device> AddDevice(const std::string& name, const std::string& type, const std::string& storage = "") {
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceName", name);
    device->SetParameter("DeviceId", name);
    device->SetParameter("TargetName", kCommandsTarget);
    // Left unset when empty, so the device has no storage parameter at all.
    if (!storage.empty()) device->SetParameter("storage", storage);
    device->SetDeviceType(GetDeviceTypesRegistry().FindDeviceType(type));
    target_->AddDevice(device);
    return device;
  }
  std::vector<std::string> LinesStarting(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : peer_.Lines()) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // The questions shown, by their text.
  static std::vector<std::string> Questions(const ui::testing::ModalScript& script) {
    std::vector<std::string> shown;
    for (const auto& dialog : script.task_dialogs_shown()) shown.push_back(dialog.content);
    return shown;
  }

  ScriptedControlPeer peer_;
  HostID host_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
  SharedPtr<Connection> connection_;
  SharedPtr<Target> target_;
  SharedPtr<SnapinItem> item_;
  controls_testing::HostWindow host_window_{900, 600};
  TargetViewPageEx page_;
};

TEST_F(TargetPageCommands, APermissionGoesWithForceYesByDeleteAndForceNoByItsLink) {
  // The identifier "7" is what the link's tag ends with below, and "chap-one" is what the question
  // must name.
  target_->AddPermission(SharedPtr<Permission>(
      new Permission("7", kCommandsTarget, CHAPAuthenticationDescriptor("chap-one", "secretsecret12", "", ""))));
  page_.SetItem(item_, {}, false);
  ASSERT_EQ(page_.permissions_list().GetRowCount(), 1);
  struct Case {
    // Both cases work on the same row. The second one reads row 0 again, so it relies on the
    // permission still being listed after the first.
    const char* how;
    bool key;
    const char* force;
  } cases[] = {{"the Delete key", true, "yes"}, {"the row's link", false, "no"}};
  for (const Case& c : cases) {
    // The peer keeps its lines over both cases, so each case counts from what was there before: 0
    // to 1 for the key, 1 to 2 for the link.
    const size_t before = LinesStarting("permission -cmd:remove").size();
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    // A second dialog is allowed but not required, so the test holds with or without a closing
    // message.
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk), ui::testing::kMayNotCome);
    if (c.key) {
      page_.permissions_list().SelectRow(0);
      EXPECT_TRUE(page_.OnDeleteKey(page_.permissions_list()));
    } else {
      // The row's markup holds the links only while they are shown, so they are switched on before
      // the markup is read.
      page_.permissions_list().ShowLinksOf(0);
      ui::markup::MarkupContext context;
      // The row's markup is parsed into a document of its own, and the link found there is passed
      // to the handler directly, without a mouse click.
      ui::markup::MarkupDocument row(context);
      ASSERT_TRUE(row.SetMarkup(page_.permissions_list().GetRow(0)->record->GetItem(0)->markup));
      const ui::markup::Element* link = nullptr;
      // A std::function, because the lambda has to call itself. Once a link is found the remaining
      // calls return at once, so the first match stays.
      std::function<void(const ui::markup::Element*)> walk = [&](const ui::markup::Element* e) {
        if (e == nullptr || link != nullptr) return;
        if (e->type_name() == "Hyperlink" && e->tag() == "6000:7") link = e;
        for (size_t i = 0; i < e->child_count(); ++i) walk(e->child(i));
      };
      walk(row.root());
      ASSERT_NE(link, nullptr);
      page_.OnHyperlinkClick(*link);
    }
    // Fatal, because front() on an empty list of questions is undefined.
    ASSERT_FALSE(Questions(script).empty()) << c.how;
    EXPECT_NE(Questions(script).front().find("chap-one"), std::string::npos) << c.how;
    const std::vector<std::string> sent = LinesStarting("permission -cmd:remove");
    // Collected only for the failure message, to show what was sent instead.
    std::string all;
    for (const std::string& line : peer_.Lines()) all += line + "\n";
    ASSERT_EQ(sent.size(), before + 1) << c.how << "\n" << all;
    // The count has just grown by one, so the last line is the one this case sent.
    EXPECT_NE(sent.back().find(std::string("-force:\"") + c.force + "\""), std::string::npos) << c.how << ": " << sent.back();
  }
}

TEST_F(TargetPageCommands, DeleteOnAMirroredDeviceWithStorageAsksThreeQuestions) {
  // The mirrored device names image1 as its storage but image1 is not added as a device of the
  // target, so the list has one row.
  AddDevice("mirror1", "Duplane", "image1");
  page_.SetItem(item_, {}, false);
  ASSERT_EQ(page_.devices_list().GetRowCount(), 1);
  page_.devices_list().SelectRow(0);
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));  // remove the device
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));   // keep its storage
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));  // remove its target
  EXPECT_TRUE(page_.OnDeleteKey(page_.devices_list()));
  const std::vector<std::string> asked = Questions(script);
  // At least three, not exactly three, so a later message does not fail the test; the indexes
  // below need the first three.
  ASSERT_GE(asked.size(), 3u);
  EXPECT_NE(asked[0].find("mirror1"), std::string::npos) << asked[0];
  EXPECT_NE(asked[1].find("image1"), std::string::npos) << asked[1];
  EXPECT_NE(asked[2].find(kCommandsTarget), std::string::npos) << asked[2];
  std::string lines;
  for (const std::string& line : peer_.Lines()) lines += line + "\n";
  EXPECT_NE(lines.find("remove mirror1 -force:yes"), std::string::npos) << lines;
  // The second answer was No, so no removal of the storage device may be sent, even though the
  // removals before and after it are.
  EXPECT_EQ(lines.find("remove image1"), std::string::npos) << "the storage device stays: " << lines;
  EXPECT_NE(lines.find(std::string("remove ") + kCommandsTarget + " -force:yes"), std::string::npos) << "and its target: " << lines;
}

TEST_F(TargetPageCommands, DeleteWithTwoDevicesAsksTheControllersQuestionForBoth) {
  AddDevice("image1", "imagefile");
  AddDevice("image2", "imagefile");
  page_.SetItem(item_, {}, false);
  ASSERT_EQ(page_.devices_list().GetRowCount(), 2);
  page_.devices_list().SelectRow(0);
  // The second argument adds the row to the selection instead of replacing it.
  page_.devices_list().SelectRow(1, true);
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  EXPECT_TRUE(page_.OnDeleteKey(page_.devices_list()));
  // One question for two devices: a page that asked per device would show a second one.
  ASSERT_EQ(Questions(script).size(), 1u);
  EXPECT_NE(Questions(script).front().find("2"), std::string::npos) << Questions(script).front();
  EXPECT_TRUE(LinesStarting("remove ").empty() && LinesStarting("targetdevices").empty()) << "No removes nothing";
  // The initiators list takes no Delete.
  EXPECT_FALSE(page_.OnDeleteKey(page_.initiators_list()));
}

TEST_F(TargetPageCommands, RemoveFromTheMenuOfTwoRowsAsksOnceAndSkipsTheChildDevice) {
  AddDevice("image1", "imagefile");
  // The parent is set after the device has joined the target, but before SetItem builds the rows.
  AddDevice("snap1", "imagefile")->SetParameter("parent", "image1");
  page_.SetItem(item_, {}, false);
  ASSERT_EQ(page_.devices_list().GetRowCount(), 2);
  page_.devices_list().SelectRow(0);
  page_.devices_list().SelectRow(1, true);
  ui::testing::ModalScript script;
  script.AnswerMenu(32838);
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  // The click lands on a row that is already selected and must leave both selected; the "2
  // Devices" in the question shows that it did.
  const ui::Rect row = page_.devices_list().GetRowRect(1);
  ui::testing::Click(page_.devices_list(), {row.left + 5, (row.top + row.bottom) / 2}, ui::testing::MouseButton::kRight);
  ASSERT_EQ(script.menus_shown().size(), 1u);
  ASSERT_GE(Questions(script).size(), 1u);
  EXPECT_NE(Questions(script).front().find("2 Devices"), std::string::npos) << Questions(script).front();
  // Exactly one line for the parent, so the command is neither left out nor repeated for its
  // child.
  EXPECT_EQ(LinesStarting("remove image1").size(), 1u);
  EXPECT_TRUE(LinesStarting("remove snap1").empty()) << "a child device is left to its parent";
}

}  // namespace
