// The main window's image-file command over a real node: the add-device wizard the application
// installs opens on the page the shipped image-file description declares, creates the image
// and the device there and ends on its finish page; a refused image path ends on the error page
// with the server's description. The generic Add Device brings the bars up to date before its
// wizard runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/controller/devices/tests/scripted_device_wizards.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapin_item.h"
#include "console/model/device.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/shell/command_bars.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/tests/e2e/main_window_with_wizards.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/coded/machine/wizard_fast_add_lsfs_device.h"
#include "console/wizards/coded/machine/wizard_page_select_lsfs_device_specific.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// The image-file kind's command of the menus, its plug-in's number.
constexpr int kImageFileCommand = 11115;
// The main window's Add Device, which offers every kind the server's plug-ins create.
constexpr int kAddDeviceCommand = 32800;
// The main window's quick Add Device form.
constexpr int kQuickAddDeviceCommand = 32869;

class AddDeviceFromTheMainWindow : public MainWindowWithWizards {
 protected:
  static void Type(WizardPageGeneric& page, const char* control, const std::string& text) {
    const SharedPtr<WizardPageControl> found = page.FindControl(control);
    ASSERT_NE(found.Get(), nullptr) << control;
    found->GetControlWindow()->SetText(text);
  }
  // Fills the active described page as a user would (name, size in MB, image file) and presses
  // Next.
  static void FillAndGoOn(WizardAddLSFSDevice& sheet, const std::string& name, const std::string& size,
                          const std::string& image) {
    auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(sheet.GetActiveIndex()));
    ASSERT_NE(page, nullptr) << "the image-file kind's described page";
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return page->IsLaidOut(); }));
    Type(*page, "deviceName", name);
    Type(*page, "size", size);
    Type(*page, "imageFile", image);
    sheet.PressButton(ui::psbtn::kNext);
  }
  // Settings that run the image-file kind's wizard by name, without the device-group page, as
  // the device-kind commands ask for it.
  static SharedPtr<WizardAddDeviceSettings> NamedWizard(const std::string& wizard) {
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName(wizard);
    settings->showDeviceGroupPage = false;
    return settings;
  }
  // The row of the current step's item that runs `wizard`.
  static int RowOf(const WizardAddLSFSDevice& sheet, const std::string& wizard) {
    const SharedPtr<WizardAddDeviceStep> step = sheet.GetCurrentStep();
    for (int i = 0; step.Get() != nullptr && i < step->GetItemCount(); ++i) {
      if (step->GetItem(i)->GetRunWizard() == wizard) return i;
    }
    return -1;
  }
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
  const SharedPtr<WizardAddDeviceSettings> settings = NamedWizard("WzCreateNewVirtualImage");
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
  const SharedPtr<WizardAddDeviceSettings> settings = NamedWizard("WzCreateNewVirtualImage");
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
  const SharedPtr<WizardAddDeviceSettings> settings = NamedWizard("WzNobodyKnows");
  std::string name;
  EXPECT_EQ(controller_.AddDevice(host_, name, settings), -1);
  EXPECT_NE(error.find("WzNobodyKnows"), std::string::npos) << "the error names the wizard: " << error;
}

// The generic Add Device lists the image-file and the mirrored-device kinds of the shipped
// descriptions; the mirrored kind leads to its partner page, Back from it forgets that choice,
// and the image-file kind then creates its device.
TEST_F(AddDeviceFromTheMainWindow, TheGenericAddDeviceWalksToTheChosenKind) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  ui::testing::ModalScript script;
  int kinds = 0;
  std::string mirroredPage;
  int pagesAfterBack = 0;
  IPlugin* pluginAfterBack = nullptr;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
    auto* types = dynamic_cast<WizardPageSelectLSFSDeviceSpecific*>(sheet.GetPage(0));
    ASSERT_NE(types, nullptr) << "two kinds: the wizard opens on the device-type page";
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && types->choices().IsCreated(); }));
    kinds = sheet.GetCurrentStep()->GetItemCount();
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "add_device_type")));

    types->choices().SetSelectedIndex(static_cast<size_t>(RowOf(sheet, "WzHA_CREATE")));
    sheet.PressButton(ui::psbtn::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 1; }));
    if (auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(1))) mirroredPage = page->GetPageName();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() & ui::pswizb::kBack; }));
    sheet.PressButton(ui::psbtn::kBack);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && sheet.GetPageCount() == 1; }));
    pagesAfterBack = sheet.GetPageCount();
    pluginAfterBack = sheet.GetExecutionContext()->GetPlugin();

    types->choices().SetSelectedIndex(static_cast<size_t>(RowOf(sheet, "WzCreateNewVirtualImage")));
    sheet.PressButton(ui::psbtn::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 1; }));
    FillAndGoOn(sheet, "choseimage", "4", "C:\\images\\choseimage.img");
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    sheet.PressButton(ui::psbtn::kFinish);
  });
  frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(kAddDeviceCommand), 0);
  EXPECT_EQ(kinds, 2) << "the image-file and the mirrored-device kinds";
  EXPECT_EQ(mirroredPage, "partnerServer") << "the mirrored kind's first page";
  EXPECT_EQ(pagesAfterBack, 1) << "Back removed every page after the device-type page";
  EXPECT_EQ(pluginAfterBack, nullptr) << "Back forgot the chosen kind's plug-in";
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_NE(connection_->FindDeviceByName("choseimage").Get(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(data_.path() + "/volumes/C/images/choseimage.img"));
}

// A module that carries two more image-file kinds: the tree offers both beside the shipped ones,
// each leads to its own page, and the one chosen creates its device; a kind whose wizard the
// module does not describe ends on the error page naming it.
TEST_F(AddDeviceFromTheMainWindow, AModulesTwoImageKindsLeadToTheirOwnPages) {
  // As the application does: the plug-ins run their console commands through the controller.
  GetPluginsManager().SetFrontController(&controller_);
  GetPluginsManager().LoadPluginsFromFolder(IMAGE_KINDS_PLUGINS_DIR);
  Select(host_.GetValueText(), SnapinItem::kServer);
  struct Run {
    const char* wizard;
    std::string proposedSize;
    std::string error;
  };
  Run runs[] = {{"WzLargeImage", "", ""}, {"WzSmallImage", "", ""}, {"WzNotDescribed", "", ""}};
  for (Run& run : runs) {
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog& dialog) {
      auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
      auto* types = dynamic_cast<WizardPageSelectLSFSDeviceSpecific*>(sheet.GetPage(0));
      ASSERT_NE(types, nullptr);
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && types->choices().IsCreated(); }));
      ASSERT_GE(RowOf(sheet, run.wizard), 0) << run.wizard;
      types->choices().SetSelectedIndex(static_cast<size_t>(RowOf(sheet, run.wizard)));
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() & ui::pswizb::kNext; }));
      sheet.PressButton(ui::psbtn::kNext);
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 1; }));
      if (auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(1))) {
        ui::Window* size = page->FindControl("size")->GetControlWindow();
        // The page shows its values once it is entered.
        EXPECT_TRUE(ui::testing::PumpUntil([&] { return page->IsLaidOut() && !size->GetText().empty(); }));
        run.proposedSize = size->GetText();
      }
      run.error = sheet.GetExecutionContext()->GetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter);
      if (std::string(run.wizard) != "WzSmallImage") {
        sheet.PressButton(ui::psbtn::kCancel);
        return;
      }
      // The progress of the plug-in's command before the addition, of the page's two server
      // checks (the image, the device) and of the command after Finish.
      for (int wait = 0; wait < 4; ++wait) script.AnswerDialog([](ui::Dialog&) {});
      FillAndGoOn(sheet, "smallkind", "8", "C:\\images\\smallkind.img");
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
      sheet.PressButton(ui::psbtn::kFinish);
    });
    frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(kAddDeviceCommand), 0);
    EXPECT_EQ(script.unanswered(), 0) << run.wizard;
  }
  EXPECT_EQ(runs[0].proposedSize, "64") << "the large kind's page";
  EXPECT_EQ(runs[1].proposedSize, "8") << "the small kind's page";
  EXPECT_NE(runs[2].error.find("WzNotDescribed"), std::string::npos) << runs[2].error;
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_NE(connection_->FindDeviceByName("smallkind").Get(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(data_.path() + "/volumes/C/images/smallkind.img"));
  // The plug-in's turns before the addition and after Finish ran their commands on the node.
  EXPECT_NE(connection_->FindTarget("iqn.2026-12.local.lumivane:before-smallkind").Get(), nullptr);
  EXPECT_NE(connection_->FindTarget("iqn.2026-12.local.lumivane:finished-smallkind").Get(), nullptr);
  GetPluginsManager().SetFrontController(nullptr);
}

// The main window's quick Add Device opens the target wizards' quick image-file form at once
// (no choice of kind) and creates the device there; the node lists it with its image file.
TEST_F(AddDeviceFromTheMainWindow, TheQuickFormCreatesAnImageFileDevice) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  ui::testing::ModalScript script;
  std::string firstPage;
  int pages = 0;
  bool quick = false;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
    quick = dynamic_cast<WizardFastAddLSFSDevice*>(&sheet) != nullptr;
    pages = sheet.GetPageCount();
    firstPage = sheet.GetPage(0)->GetPropertyPage()->GetPageName();
    auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(0));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return page->IsLaidOut(); }));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "add_device_quick")));
    FillAndGoOn(sheet, "quickimage", "8", "C:\\images\\quickimage.img");
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveTemplateId() == target_wizard_template::kAttachFinish; }));
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    sheet.PressButton(ui::psbtn::kFinish);
  });
  frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(kQuickAddDeviceCommand), 0);
  EXPECT_TRUE(quick) << "the quick form runs";
  EXPECT_EQ(firstPage, "quickImageFile") << "no choice of kind comes first";
  EXPECT_EQ(pages, 3) << "the described page, the finish and the error page";
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Device> device = connection_->FindDeviceByName("quickimage");
  ASSERT_NE(device.Get(), nullptr) << "the node lists the new device";
  EXPECT_TRUE(std::filesystem::exists(data_.path() + "/volumes/C/images/quickimage.img"));
  // On a target of its own, named after it on this server, which the window selects.
  constexpr char kTarget[] = "iqn.2026-12.local.lumivane:127.0.0.1-quickimage";
  EXPECT_EQ(device->GetTargetName(), kTarget);
  const SharedPtr<SnapinItem> selected = frame_->GetTreeView()->GetSelectedItem();
  ASSERT_NE(selected.Get(), nullptr);
  EXPECT_EQ(selected->GetKind(), SnapinItem::kTarget);
  // An initiator reads LUN 0 of it: the 8 MB the form asked for.
  storage_service::e2e::IscsiSession session;
  std::string error;
  ASSERT_TRUE(session.Connect(node_->iscsi_port(), kTarget, "iqn.2026-12.local.lumivane:quick-reader", &error)) << error;
  EXPECT_EQ(session.CapacityBytes(), 8u << 20);
  std::vector<uint8_t> block;
  EXPECT_TRUE(session.Read(0, 512, &block));
  EXPECT_EQ(block.size(), 512u);
}

// The quick form's refusals stay on its page behind one error box and create nothing: the
// server's refusal of an image path outside its volumes, a size that is no number, a device
// refused after its image was made (its name taken), whose image is removed again so that the
// next try may use the path, and names against the server's rule for them (a blank, a letter of
// another alphabet, a list separator, none at all), refused with the rule before anything is
// made.
TEST_F(AddDeviceFromTheMainWindow, TheQuickFormStaysOnItsPageWhenRefused) {
  struct Case {
    const char* what;
    const char* name;
    const char* size;
    const char* image;
    const char* inTheBox;
  };
  const Case cases[] = {
      {"an image outside the volumes", "quickoutside", "4", "C:\\..\\..\\quickoutside.img", "invalid path"},
      {"a size that is no number", "quicksize", "many", "C:\\images\\quicksize.img", "incomplete parameters"},
      {"the name of a device the node has", "demo", "4", "C:\\images\\demo.img", "exists already"},
      {"a name with a blank", "quick blank", "4", "C:\\images\\quickblank.img", "no blank"},
      {"a name in another alphabet", "диск", "4", "C:\\images\\quickcyrillic.img", "no letter of another alphabet"},
      {"a name with a list separator", "quick;two", "4", "C:\\images\\quicktwo.img", "none of \" , ; |"},
      {"no name", "", "4", "C:\\images\\quickunnamed.img", "1 to 223 characters"},
  };
  for (const Case& c : cases) {
    ui::testing::ModalScript script;
    int stayedOn = -1;
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    script.AnswerDialog([&](ui::Dialog& dialog) {
      auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
      FillAndGoOn(sheet, c.name, c.size, c.image);
      stayedOn = sheet.GetActiveIndex();
      sheet.PressButton(ui::psbtn::kCancel);
    });
    std::string target;
    EXPECT_EQ(controller_.FastAddDevice(host_, target, {}), -1) << c.what;
    EXPECT_EQ(stayedOn, 0) << c.what << ": a refused Next stays on the page";
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << c.what << ": one error box";
    const auto& box = script.task_dialogs_shown()[0];
    const std::string shown = box.main_instruction + box.content + box.expanded_information;
    EXPECT_NE(shown.find(c.inTheBox), std::string::npos) << c.what << ": " << shown;
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    if (std::string(c.name) != "demo") {
      EXPECT_EQ(connection_->FindDeviceByName(c.name).Get(), nullptr) << c.what;
    }
    const std::string image = std::string(c.image).substr(std::string("C:\\images\\").size());
    EXPECT_FALSE(std::filesystem::exists(data_.path() + "/volumes/C/images/" + image)) << c.what;
  }
}

// The generic Add Device, from either entry, brings the Standard toolbar up to date with the
// selection before its wizard's modal run begins, rather than after it ends.
class GenericAddDeviceFromTheMainWindow
    : public MainWindowWithDeviceWizards<device_wizards_testing::ScriptedDeviceWizards> {};

TEST_F(GenericAddDeviceFromTheMainWindow, TheStandardToolbarIsUpToDateWhenItsWizardOpens) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  ui::ToolBar& standard = *frame_->GetCommandBars()->standard();
  const int index = standard.FindControl(shell_command::kToolbarAddDevice);
  ASSERT_GE(index, 0);
  const std::string caption = standard.GetCaptionAt(index);
  ASSERT_EQ(caption, "Add Device");
  for (const int command : {shell_command::kGenericAddDevice, shell_command::kGenericAddDeviceEntry}) {
    standard.SetCaptionAt(index, "stale");
    std::string shown;
    device_wizards_testing::WizardRun run;
    run.button = ui::id::kCancel;
    run.onServer = [&] { shown = standard.GetCaptionAt(index); };
    wizards_.runs.push_back(run);
    wizards_.made.clear();
    frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(command), 0);
    EXPECT_EQ(wizards_.made, std::vector<std::string>{"AddDevice"}) << command;
    EXPECT_EQ(shown, caption) << command;
  }
}

}  // namespace

namespace {

// Both image-file pages propose an image file the server does not have (disk1.img while it is
// free, then the first free disk1_N.img), and their three boxes start at one x, behind the
// widest of their captions.
TEST_F(AddDeviceFromTheMainWindow, BothImagePagesProposeAFreeImageFileInBoxesStartingAtOneX) {
  const std::string images = data_.path() + "/volumes/C/images";
  struct Shown {
    std::string image;
    std::vector<int> lefts;
  };
  const auto show = [&](bool quick) {
    ui::testing::ModalScript script;
    Shown shown;
    script.AnswerDialog([&](ui::Dialog& dialog) {
      auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
      auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(sheet.GetActiveIndex()));
      ASSERT_NE(page, nullptr);
      ui::Window* image = page->FindControl("imageFile")->GetControlWindow();
      // The page shows its values once it is entered.
      EXPECT_TRUE(ui::testing::PumpUntil([&] { return page->IsLaidOut() && !image->GetText().empty(); }));
      shown.image = image->GetText();
      for (const char* box : {"deviceName", "size", "imageFile"}) {
        shown.lefts.push_back(page->FindControl(box)->GetControlWindow()->GetRect().left);
      }
      EXPECT_TRUE(ui::testing::SaveScreenshot(
          sheet, ui::testing::ScreenshotPath("wizards", quick ? "add_device_quick_page" : "add_device_image_page")));
      sheet.PressButton(ui::psbtn::kCancel);
    });
    std::string name;
    if (quick) {
      controller_.FastAddDevice(host_, name, {});
    } else {
      controller_.AddDevice(host_, name, NamedWizard("WzCreateNewVirtualImage"));
    }
    return shown;
  };
  for (const bool quick : {false, true}) {
    std::filesystem::remove_all(images);
    std::filesystem::create_directories(images);
    const Shown first = show(quick);
    EXPECT_EQ(first.image, "C:\\images\\disk1.img") << quick;
    ASSERT_EQ(first.lefts.size(), 3u);
    EXPECT_EQ(first.lefts[0], first.lefts[1]) << quick;
    EXPECT_EQ(first.lefts[1], first.lefts[2]) << quick;
    std::ofstream(images + "/disk1.img") << "taken";
    EXPECT_EQ(show(quick).image, "C:\\images\\disk1_1.img") << quick;
    std::ofstream(images + "/disk1_1.img") << "taken";
    EXPECT_EQ(show(quick).image, "C:\\images\\disk1_2.img") << quick;
  }
}

}  // namespace
