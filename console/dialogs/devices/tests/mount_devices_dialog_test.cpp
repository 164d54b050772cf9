// The mounting dialog over the devices of a whole storage node in the test's process: which
// devices it offers, the LUN limit of the target, and the names it hands back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/dialogs/devices/mount_devices_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/connected_node.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

constexpr char kTarget[] = "iqn.2026-12.local.lumivane:held";

class MountDevicesDialogOnNode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override {
    // The device types of the shipped plug-in descriptions: the console lists no device of a
    // type it does not know.
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    FreeDeviceTypesRegistry();
    GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
    ASSERT_TRUE(node_.Start());
    for (const char* name : {"held1", "free1", "free2"}) {
      ASSERT_TRUE(console_testing::AddImageFileDevice(host(), name, std::string("C:\\") + name + ".img", 4));
    }
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::AddTarget(host(), &reply, kTarget, "held", false, "held1", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host()));
  }
  void TearDown() override {
    node_.Stop();
    DestroyPluginsManager();
  }
  SharedPtr<Connection> Server() const { return node_.Server(); }
  // The names in the dialog's list, in order.
  static std::string Listed(MountDevicesDialog& dialog) {
    std::string names;
    for (int row = 0; row < dialog.GetList()->GetItemCount(); ++row) {
      names.append(names.empty() ? "" : ",").append(dialog.GetList()->GetItemText(row, 0));
    }
    return names;
  }
  // A target of the console's model holding `luns` devices (the server's own never holds so
  // many in a test).
  SharedPtr<Target> TargetWithLuns(int luns) const {
    SharedPtr<Target> target(new Target());
    for (int i = 0; i < luns; ++i) target->GetDevices()->push_back(Server()->FindDevice("held1"));
    return target;
  }

  const HostID& host() const { return node_.host(); }

  console_testing::ConnectedNode node_;
  ConsoleFrontController controller_;
};

TEST_F(MountDevicesDialogOnNode, OffersTheFreeDevicesAndJoinsTheChosenNamesInListOrder) {
  MountDevicesDialog dialog(host(), Server()->FindTarget(kTarget), nullptr);
  ui::testing::ModalScript script;
  std::string listed;
  bool okBeforeChoice = true;
  script.AnswerDialog([&](ui::Dialog&) {
    listed = Listed(dialog);
    okBeforeChoice = dialog.GetDlgItem(ui::id::kOk)->IsEnabled();
    dialog.GetList()->ClickRow(1);
    dialog.GetList()->ClickRow(0, true);
    EXPECT_TRUE(dialog.GetDlgItem(ui::id::kOk)->IsEnabled());
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "mount_devices_dialog")));
    dialog.PressButton(ui::id::kOk);
  });
  ASSERT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_FALSE(okBeforeChoice) << "nothing chosen yet";
  EXPECT_EQ(listed.find("held1"), std::string::npos) << listed << ": a device on a target is not offered";
  EXPECT_NE(listed.find("free1"), std::string::npos) << listed;
  EXPECT_NE(listed.find("free2"), std::string::npos) << listed;
  const int first = static_cast<int>(listed.find("free1")) < static_cast<int>(listed.find("free2")) ? 1 : 2;
  EXPECT_EQ(dialog.GetSelectedDevices(), first == 1 ? "free1,free2" : "free2,free1") << "list order, no trailing comma";
}

TEST_F(MountDevicesDialogOnNode, ATargetTakesDevicesUpTo256Luns) {
  struct Case {
    int luns;
    int chosen;
    bool accepted;
  };
  const Case cases[] = {{255, 1, true}, {255, 2, false}, {256, 1, false}};
  for (const Case& c : cases) {
    MountDevicesDialog dialog(host(), TargetWithLuns(c.luns), nullptr);
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog&) {
      for (int row = 0; row < c.chosen; ++row) dialog.GetList()->ClickRow(row, row > 0);
      if (!c.accepted) script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
      dialog.PressButton(ui::id::kOk);
      if (!c.accepted) dialog.PressButton(ui::id::kCancel);
    });
    EXPECT_EQ(dialog.DoModal(), c.accepted ? ui::id::kOk : ui::id::kCancel) << c.luns << "+" << c.chosen;
    ASSERT_EQ(script.task_dialogs_shown().size(), c.accepted ? 0u : 1u) << c.luns << "+" << c.chosen;
    if (!c.accepted) {
      EXPECT_EQ(script.task_dialogs_shown()[0].main_instruction + script.task_dialogs_shown()[0].content,
                GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_CONTAINS_LIMIT_LUN"));
    }
  }
}

}  // namespace
