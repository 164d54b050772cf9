// An appliance's Reboot chosen from its server row: the row offers it only for an appliance,
// and the command reaches the appliance only after the question was answered Yes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/scripted_appliance_test.h"
#include "console/tree/snapin_host.h"
#include "platform/ui/menu/menu.h"

namespace {

class ServerItemCommandsOnAnAppliance : public ScriptedApplianceTest {
 protected:
  void SetUp() override {
    ScriptedApplianceTest::SetUp();
    SetFrontController(&controller_);
  }
  void TearDown() override {
    SetFrontController(nullptr);
    ScriptedApplianceTest::TearDown();
  }
};

TEST_F(ServerItemCommandsOnAnAppliance, RebootSendsItsCommandOnlyAfterYes) {
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateHostItem(connection_, SnapinItem::kServersRoot);
  ui::Menu menu;
  ASSERT_TRUE(item->FillContextMenu(menu, 0));
  EXPECT_TRUE(menu.GetSubMenu(0)->IsEnabledById(static_cast<int>(SnapinHost::kRebootCommand)));

  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  EXPECT_FALSE(item->OnCommand(SnapinHost::kRebootCommand));
  EXPECT_EQ(peer_->CountLines("vsa -cmd:reboot"), 0u) << "No sends nothing";
  EXPECT_EQ(connection_->GetState(), Connection::kConnected);

  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  EXPECT_FALSE(item->OnCommand(SnapinHost::kRebootCommand));
  EXPECT_EQ(peer_->CountLines("vsa -cmd:reboot"), 1u);
  EXPECT_NE(connection_->GetState(), Connection::kConnected) << "the rebooting appliance is logged off";
  // Disconnected now: the row no longer offers it, and a command that still arrives asks nothing.
  ui::Menu after;
  ASSERT_TRUE(item->FillContextMenu(after, 0));
  const std::vector<int> ids = after.GetSubMenu(0)->CommandIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<int>(SnapinHost::kRebootCommand)), 0);
  const size_t asked = script_.task_dialogs_shown().size();
  item->OnCommand(SnapinHost::kRebootCommand);
  EXPECT_EQ(script_.task_dialogs_shown().size(), asked);
  EXPECT_EQ(peer_->CountLines("vsa -cmd:reboot"), 1u);
}

}  // namespace
