// The main window's image-file command over a real node: the add-device wizard the application
// installs opens on the page the shipped image-file description declares, creates the image
// and the device there and ends on its finish page; a refused image path ends on the error page
// with the server's description.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/model/device.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_item.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// The image-file kind's command of the menus, its plug-in's number.
constexpr int kImageFileCommand = 11115;

class AddDeviceFromTheMainWindow : public MainWindowOverNode {
 protected:
  void SetUp() override {
    MainWindowOverNode::SetUp();
    SetFrontController(&controller_);
    controller_.SetDeviceWizards(&wizards_);
  }
  void TearDown() override {
    controller_.SetDeviceWizards(nullptr);
    SetFrontController(nullptr);
    MainWindowOverNode::TearDown();
  }
  static void Type(WizardPageGeneric& page, const char* control, const std::string& text) {
    const SharedPtr<WizardPageControl> found = page.FindControl(control);
    ASSERT_NE(found.Get(), nullptr) << control;
    found->GetControlWindow()->SetText(text);
  }
  // Fills the described page as a user would (name, size in MB, image file) and presses Next.
  static void FillAndGoOn(WizardAddLSFSDevice& sheet, const std::string& name, const std::string& size,
                          const std::string& image) {
    auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(0));
    ASSERT_NE(page, nullptr) << "one kind asked for: the wizard opens on the described page";
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return page->IsLaidOut(); }));
    Type(*page, "deviceName", name);
    Type(*page, "size", size);
    Type(*page, "imageFile", image);
    sheet.PressButton(ui::psbtn::kNext);
  }

  ConsoleAddDeviceWizards wizards_;
};

TEST_F(AddDeviceFromTheMainWindow, TheDescribedPageCreatesAnImageFileDevice) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  ui::testing::ModalScript script;
  int pages = 0;
  std::string shownName;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
    pages = sheet.GetPageCount();
    FillAndGoOn(sheet, "wizardimage", "8", "C:\\images\\wizardimage.img");
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 1; }));
    EXPECT_TRUE(sheet.IsFinalPage(1));
    shownName = sheet.GetCreatedDeviceName();
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "add_device_finish")));
    sheet.PressButton(ui::psbtn::kFinish);
  });
  frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(kImageFileCommand), 0);
  EXPECT_EQ(pages, 3) << "the described page, the finish and the error page";
  EXPECT_EQ(shownName, "wizardimage");
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Device> device = connection_->FindDeviceByName("wizardimage");
  ASSERT_NE(device.Get(), nullptr) << "the node lists the new device";
  EXPECT_TRUE(std::filesystem::exists(data_.path() + "/volumes/C/images/wizardimage.img"));
}

TEST_F(AddDeviceFromTheMainWindow, TheControllerHandsBackTheCreatedDevicesName) {
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
    FillAndGoOn(sheet, "handedback", "4", "C:\\images\\handedback.img");
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 1; }));
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    sheet.PressButton(ui::psbtn::kFinish);
  });
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
  settings->SetWizardName("WzCreateNewVirtualImage");
  std::string name;
  EXPECT_EQ(controller_.AddDevice(host_, name, settings), 1) << "a device without a target hands back its name";
  EXPECT_EQ(name, "handedback");
}

TEST_F(AddDeviceFromTheMainWindow, AnImagePathOutsideTheVolumeIsRefusedWithTheServersDescription) {
  ui::testing::ModalScript script;
  int stayedOn = -1;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
    FillAndGoOn(sheet, "outside", "4", "C:\\..\\..\\outside.img");
    stayedOn = sheet.GetActiveIndex();
    sheet.PressButton(ui::psbtn::kCancel);
  });
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
  settings->SetWizardName("WzCreateNewVirtualImage");
  std::string name;
  EXPECT_EQ(controller_.AddDevice(host_, name, settings), -1);
  EXPECT_EQ(stayedOn, 0) << "a refused Next stays on the page";
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << "one error box";
  const auto& box = script.task_dialogs_shown()[0];
  EXPECT_NE((box.main_instruction + box.content + box.expanded_information).find("invalid path"), std::string::npos) << box.content;
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(connection_->FindDeviceByName("outside").Get(), nullptr);
}

TEST_F(AddDeviceFromTheMainWindow, AWizardNoPlugInKnowsEndsOnTheErrorPage) {
  ui::testing::ModalScript script;
  std::string error;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
    EXPECT_EQ(sheet.GetPageCount(), 1) << "only the error page";
    error = sheet.GetExecutionContext()->GetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "add_device_error")));
    sheet.PressButton(ui::psbtn::kCancel);
  });
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
  settings->SetWizardName("WzNobodyKnows");
  std::string name;
  EXPECT_EQ(controller_.AddDevice(host_, name, settings), -1);
  EXPECT_NE(error.find("WzNobodyKnows"), std::string::npos) << "the error names the wizard: " << error;
}

}  // namespace
