// Removals against a whole storage node in the test's process: an image-file device on a target
// with a CHAP permission, and a target that a libiscsi session is logged in to.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/model/device.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "control_client/facade/facade_commands.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr char kTarget[] = "iqn.2026-12.local.lumivane:removal";

// Each test starts with disk1 exposed through kTarget on a node running in this process. The tests
// read results back from the node itself with Listed, so a removal that only changed the console's
// own model would not pass.
class RemovalsOnNode : public LoggedInNodeTest {
 protected:
  void SetUp() override {
    LoggedInNodeTest::SetUp();
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "disk1", "C:\\disk1.img", 4));
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &reply, kTarget, "removal", false, "", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &reply, kTarget, "disk1", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    // The disk and the target were added through the facade, past the controller, so the console's
    // model learns of them only from the refresh that follows. FindTarget and FindDevice in the
    // tests depend on it.
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  }
  // What the node lists now.
  std::string Listed(int (*list)(const HostID&, CLVResponse*, unsigned)) const {
    // A list call that fails is reported by the EXPECT here. Without it, an empty text would
    // satisfy the checks that look for a name being gone.
    CLVResponse reply;
    EXPECT_EQ(list(host_, &reply, 0), 0);
    return reply.GetXmlText();
  }
  // The empty handler leaves the wait dialog to finish by itself. It has to be queued before the
  // removal starts, because the dialog runs inside that call.
  void LetTheWaitRun() { script_.AnswerDialog([](ui::Dialog&) {}); }
};

TEST_F(RemovalsOnNode, ADeviceGoesWithItsTargetAndTheTargetsPermissions) {
  SharedPtr<Permission> chap(new Permission("", kTarget, CHAPAuthenticationDescriptor("removaluser", "removalsecret1", "", "")));
  ASSERT_TRUE(controller_.AddPermission(host_, connection_->FindTarget(kTarget), chap));
  ASSERT_TRUE(controller_.RefreshPermissions(host_));
  // The permission is seen on the node first, so that its absence after the removal proves
  // something.
  ASSERT_NE(Listed(&LumivaneFacade::GetListPermissions).find("removaluser"), std::string::npos);
  const SharedPtr<Device> device = connection_->FindDevice("disk1");
  ASSERT_NE(device.Get(), nullptr);
  EXPECT_EQ(device->GetTargetName(), kTarget);

  LetTheWaitRun();
  EXPECT_TRUE(controller_.RemoveDevice(host_, device, true, true, false, nullptr));
  EXPECT_EQ(script_.dialogs_shown().size(), 1u) << "the wait dialog";
  // The streamed text is evaluated only when the expectation fails, which is when the vector has
  // an element; on success the index into the empty vector is never reached.
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << script_.task_dialogs_shown()[0].content;
  EXPECT_EQ(Listed(&LumivaneFacade::GetListDevice).find("disk1"), std::string::npos);
  EXPECT_EQ(Listed(&LumivaneFacade::GetListTargets).find(kTarget), std::string::npos);
  EXPECT_EQ(Listed(&LumivaneFacade::GetListPermissions).find("removaluser"), std::string::npos);
  // The removal must give back its exclusive access when it ends, or the controller would stay
  // locked for later operations.
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

TEST_F(RemovalsOnNode, ATargetWithALoggedInSessionAsksWhetherToForceIt) {
  // The session stays in a local until the test ends, because the target is busy only while the
  // initiator is logged in.
  const auto session =
      storage_service::testing::LoggedIn(node_->iscsi_port(), kTarget, "iqn.2026-12.local.lumivane:initiator1");
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Target> target = connection_->FindTarget(kTarget);

  // Yes to the removal, No to forcing it: nothing is removed.
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  script_.AnswerTaskDialog(Press(ui::id::kNo));
  EXPECT_FALSE(controller_.RemoveTarget(host_, target, false));
  // The first question is the removal itself, the second the one about force, so the busy text is
  // at index 1.
  ASSERT_EQ(script_.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script_.task_dialogs_shown()[1].content,
            "Target was not removed because it is busy, do you want to Force remove it?");
  EXPECT_NE(Listed(&LumivaneFacade::GetListTargets).find(kTarget), std::string::npos);

  // Forced, its device detached and kept.
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  // Button 31 answers the third question, about the target's devices, by keeping them: disk1 is
  // still listed below while the target is not.
  script_.AnswerTaskDialog(Press(31));
  // The refused attempt above queued no wait, since it ended at the questions; only this one gets
  // as far as removing.
  LetTheWaitRun();
  EXPECT_TRUE(controller_.RemoveTarget(host_, target, false));
  EXPECT_EQ(Listed(&LumivaneFacade::GetListTargets).find(kTarget), std::string::npos);
  EXPECT_NE(Listed(&LumivaneFacade::GetListDevice).find("disk1"), std::string::npos);
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

}  // namespace
