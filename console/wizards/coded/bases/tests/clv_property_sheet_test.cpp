#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/pages/controls/console_context_help_btn.h"
#include "console/wizards/coded/bases/clv_property_page.h"
#include "console/wizards/coded/bases/clv_property_sheet.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"

namespace {

constexpr int kPageTemplate = 9811;

class CLVPropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    std::string error;
    ASSERT_TRUE(ui::DialogTemplateRegistry::Instance().LoadXml(
        R"(<dialogs><dialog id="9811" width="317" height="143"><control type="static" )"
        R"(id="1230" text="Welcome" x="10" y="10" width="200" height="20"/></dialog></dialogs>)",
        &error))
        << error;
  }
};

struct StyleCase {
  const char* name;
  uint32_t flags;
  bool consolePage;  // the page derives from the console's page base
  bool captionButton;
};

// Only a console page hands itself to its sheet, and only an Aero sheet then takes the caption
// help button in place of its Help button.
TEST_F(CLVPropertySheetTest, AnAeroSheetTakesItsCaptionHelpButtonWhenAConsolePageIsMade) {
  const StyleCase cases[] = {
      {"aero, console page", ui::psh::kAeroWizard | ui::psh::kWizard | ui::psh::kHasHelp, true,
       true},
      {"aero, plain page", ui::psh::kAeroWizard | ui::psh::kWizard | ui::psh::kHasHelp, false,
       false},
      {"wizard97, console page", ui::psh::kWizard97 | ui::psh::kWizard | ui::psh::kHasHelp, true,
       false},
  };
  for (const StyleCase& c : cases) {
    CLVPropertySheet sheet("Add Device", nullptr, 0);
    sheet.SetHeaderFlags(c.flags);
    std::unique_ptr<ui::PropertyPage> page =
        c.consolePage ? std::make_unique<CLVPropertyPage>(kPageTemplate)
                      : std::make_unique<ui::PropertyPage>(kPageTemplate);
    sheet.AddPage(page.get());
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog&) {
      EXPECT_EQ(sheet.HasCaptionHelpButton(), c.captionButton) << c.name;
      EXPECT_EQ(sheet.GetHelpButton().IsInstalled(), c.captionButton) << c.name;
      ui::Window* help = sheet.GetDlgItem(ui::sheet_id::kHelp);
      ASSERT_NE(help, nullptr) << c.name;
      EXPECT_EQ(help->IsVisible(), !c.captionButton) << c.name;
      sheet.PressButton(ui::psbtn::kCancel);
    });
    EXPECT_EQ(sheet.DoModal(), ui::id::kCancel) << c.name;
  }
}

TEST_F(CLVPropertySheetTest, APageKeepsItsTemplateAndCaptionAndSettingsStartWithTheSmallPage) {
  CLVPropertyPage page(kPageTemplate);
  EXPECT_EQ(page.template_id(), kPageTemplate);
  EXPECT_EQ(page.GetCaptionId(), 0);
  EXPECT_EQ(WizardAddDeviceSettings().dialogTemplateId, 229);
}

}  // namespace
