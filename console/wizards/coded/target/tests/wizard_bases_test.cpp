// The sheet and page bases under a coded wizard without a target plug-in: its only pages are
// the finish and the error page, in the classic and the Aero style.
#include <gtest/gtest.h>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/console_context_help_btn.h"
#include "console/pages/controls/no_flick_image.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_add_empty_target.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "platform/ui/app/new_window_skinning.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"

namespace {

// The option the tests change sits in the shared configuration manager and outlives a test. Both
// tests leave the Aero style refused, so TearDown allows it again for whatever runs next.
class WizardBasesTest : public ::testing::Test {
 protected:
  // The application and the language are set up before any wizard is built, because a wizard's
  // constructor already fetches localized text.
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void TearDown() override { GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(true); }
};

// The allowed pass turns skinning off, and its wizard is destroyed at the end of the loop body.
// The second pass expects skinning to be on, so it also checks that the destructor restored it.
TEST_F(WizardBasesTest, TheCaptionHelpButtonReplacesHelpOnlyInAnAllowedAeroSheet) {
  for (const bool aeroAllowed : {true, false}) {
    GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(aeroAllowed);
    WizardAddEmptyTarget wizard(HostID("127.0.0.1", "3261"), {});
    ASSERT_EQ(wizard.IsAeroWizard(), aeroAllowed);
    EXPECT_EQ(ui::IsNewWindowSkinning(), !aeroAllowed) << aeroAllowed;
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog&) {
      EXPECT_EQ(wizard.GetPageCount(), 2) << "no plug-in: the finish and the error page";
      EXPECT_EQ(wizard.HasCaptionHelpButton(), aeroAllowed) << aeroAllowed;
      EXPECT_EQ(wizard.GetHelpButton().IsInstalled(), aeroAllowed) << aeroAllowed;
      // The sheet's own Help button exists in both styles and is merely hidden in the Aero one, so
      // the pointer must be non-null in both passes.
      ui::Window* help = wizard.GetDlgItem(ui::sheet_id::kHelp);
      ASSERT_NE(help, nullptr);
      EXPECT_EQ(help->IsVisible(), !aeroAllowed) << aeroAllowed;
      wizard.PressButton(ui::psbtn::kFinish);
    });
    wizard.DoModal();
  }
  EXPECT_TRUE(ui::IsNewWindowSkinning());
}

// A finish page offers Finish alone, and its picture ends 8 pixels left of the details box and
// is as tall as the page.
TEST_F(WizardBasesTest, AFinishPageOffersFinishAloneAndFitsItsPicture) {
  GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(false);
  WizardAddEmptyTarget wizard(HostID("127.0.0.1", "3261"), {});
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    ui::PropertyPage* finish = wizard.GetActivePage();
    ASSERT_NE(finish, nullptr);
    ui::Window* picture = finish->GetDlgItem(CNoFlickImage::kWizardImageId);
    ui::Window* details = finish->GetDlgItem(target_wizard_id::kDetails);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(details, nullptr);
    // The page's refresh fits the picture, so the edges are compared only once its width has moved
    // away from 166; earlier the checks would read the unfitted rectangle.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return picture->GetRect().Width() != 166; }));
    // With a details box that starts at x = 200, the picture has to end at x = 192.
    EXPECT_EQ(picture->GetRect().right, details->GetRect().left - 8);
    EXPECT_EQ(picture->GetRect().Height(), finish->GetRect().Height());
    // The whole value is compared, so a Back or Next left on fails here just as a missing Finish
    // does.
    EXPECT_EQ(wizard.wizard_buttons(), ui::pswizb::kFinish);
    EXPECT_FALSE(wizard.GetDlgItem(ui::id::kCancel)->IsEnabled());
    wizard.PressButton(ui::psbtn::kFinish);
  });
  wizard.DoModal();
}

}  // namespace
