// Removing a mirrored device from the main window's tree over a live two-node mirror: Delete on
// node 1's device asks for the device, its target, and then whether the whole mirror goes or
// this server's node alone. Either way no node is left holding a half that serves nobody: the
// whole mirror leaves no device on either node; this server alone leaves node 2 serving the
// device by itself, its blocks read and written through it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/pages/storage/tests/e2e/mirror_cluster_window.h"
#include "control_client/facade/facade_commands.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/ui/testing/keyboard.h"

namespace {

constexpr int kYes = 6;
constexpr int kWholeMirror = 30;
constexpr int kThisServer = 31;

class MirrorRemovalOnMirror : public MirrorClusterWindow {
 protected:
  // Delete on node 1's mirrored device, the device and its target confirmed and `choice` the
  // answer to the mirror's question (`boxFollows`: a box that says why follows, and is closed);
  // the question's text.
  std::string RemoveWithDelete(int choice, bool boxFollows = false) {
    Select(MirrorNodes::kDeviceName, SnapinItem::kDevice);
    EXPECT_EQ(Selected()->GetKind(), SnapinItem::kDevice);
    for (int answer : {kYes, kYes, choice}) script_.AnswerTaskDialog(ui::testing::PressButton(answer));
    if (boxFollows) script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    const size_t before = script_.task_dialogs_shown().size();
    ui::testing::PressKey(Tree().tree_control(), ui::testing::Key::kDelete);
    const auto& shown = script_.task_dialogs_shown();
    std::string all;
    for (const auto& box : shown) all += "[" + box.main_instruction + " | " + box.content + " | " + box.expanded_information + "]";
    EXPECT_GE(shown.size(), before + 3) << "the device, its target and the mirror: " << all;
    return shown.size() >= before + 3 ? shown[before + 2].content : std::string();
  }
  static bool HoldsMirror(size_t n) {
    CLVResponse reply;
    if (LumivaneFacade::GetListDevice(MirrorHost(n), &reply, 0) != 0) return true;  // a lost node says nothing
    return (reply.GetRawBody() + reply.GetXmlText()).find("Du Plane") != std::string::npos;
  }
};

TEST_F(MirrorRemovalOnMirror, ThisServerAloneLeavesNode2ServingTheDeviceByItself) {
  const std::string question = RemoveWithDelete(kThisServer);
  EXPECT_NE(question.find("is a mirrored device"), std::string::npos) << question;
  EXPECT_FALSE(HoldsMirror(1)) << "this server's node went";
  EXPECT_TRUE(HoldsMirror(2)) << "the partner keeps its node";
  EXPECT_TRUE(controller_.GetTargets(MirrorHost(1), 0, MirrorNodes::TargetOf(1)).empty()) << "with its target";
  std::string error;
  ASSERT_TRUE(mirror_->WaitServing({2}, std::chrono::seconds(60), &error)) << error << Logs();
  const std::vector<uint8_t> block(512, 0x3C);
  storage_service::e2e::IscsiSession client;
  ASSERT_TRUE(client.Connect(mirror_->nodes().node(2).iscsi_port, MirrorNodes::TargetOf(2),
                             "iqn.2026-12.local.lumivane:removal-client", &error, nullptr, StorageNodes::AddressOf(2)))
      << error;
  ASSERT_TRUE(client.Write(5, block)) << "node 2 takes writes alone" << Logs();
  std::vector<uint8_t> read;
  ASSERT_TRUE(client.Read(5, 512, &read));
  EXPECT_EQ(read, block);
}

TEST_F(MirrorRemovalOnMirror, TheWholeMirrorLeavesNoNodeOfIt) {
  RemoveWithDelete(kWholeMirror);
  EXPECT_FALSE(HoldsMirror(1));
  EXPECT_FALSE(HoldsMirror(2)) << "the partner's node went too" << Logs();
  EXPECT_TRUE(controller_.GetTargets(MirrorHost(2), 0, MirrorNodes::TargetOf(2)).empty()) << "with its target";
}

// A partner that cannot be reached stops the removal before anything goes, whichever was
// chosen, with a box that says so: node 1 keeps its device.
TEST_F(MirrorRemovalOnMirror, APartnerKilledStopsTheRemovalBeforeAnythingGoes) {
  mirror_->nodes().Kill(2);
  for (int choice : {kThisServer, kWholeMirror}) {
    RemoveWithDelete(choice, true);
    const std::string said = script_.task_dialogs_shown().back().content;
    EXPECT_NE(said.find("cannot be reached: nothing was removed"), std::string::npos) << choice << ": " << said;
    EXPECT_TRUE(HoldsMirror(1)) << choice;
  }
}

}  // namespace
