// The wizard controls that take typed or chosen values, on real sheets under the offscreen
// platform: labels with images and formats, sizes with units and ports, target names, IP
// addresses, radio boxes in their layouts, the track bar and the space selector.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_application.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_check_box.h"
#include "console/wizards/controls/wizard_control_icons.h"
#include "console/wizards/controls/wizard_control_input_ip_address.h"
#include "console/wizards/controls/wizard_control_input_numeric.h"
#include "console/wizards/controls/wizard_control_input_target_name.h"
#include "console/wizards/controls/wizard_control_label.h"
#include "console/wizards/controls/wizard_control_radios.h"
#include "console/wizards/controls/wizard_control_slider_bar.h"
#include "console/wizards/controls/wizard_control_space_selector.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/operations/wizard_page_operation.h"
#include "foundation/security/installation_settings.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/os/windows_path.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/controls/radio_button.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/controls/spin.h"
#include "console/pages/controls/markup_static.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/geometry.h"

namespace {

// Counts the runs of the event handler it is put into.
class CountingOperation : public WizardPageOperation {
 public:
  // The counter belongs to the test; the operation keeps just the pointer and writes each run
  // straight into the test's variable.
  explicit CountingOperation(int* runs) : runs_(runs) {}
  // The context, result and flag are ignored: that the operation was executed is the whole signal.
  void Execute(IWizardExecutionContext&, IConsoleOperationResult*, bool) override { ++*runs_; }

 private:
  int* runs_;
};

// The operation is put into a handler for one event and the handler is added to the control, so
// the count goes through the same dispatch as the events of a description. Tests call this after
// the page has opened, which keeps events raised while opening out of the count.
void CountEvents(WizardPageControl& control, int event, int* runs) {
  SharedPtr<WizardEventHandler> handler(new WizardEventHandler(event));
  handler->AddOperation(SharedPtr<WizardPageOperation>(new CountingOperation(runs)));
  control.AddEventHandler(handler);
}

void CountValueChanges(WizardPageControl& control, int* runs) { CountEvents(control, kWizardEventValueChanged, runs); }

class InputControlsTest : public DescribedPageTest {
 protected:
  // The lookup covers the first page alone, and the name must exist there, since the result of
  // FindControl is used without a check.
  ui::Window* WindowOf(const std::string& name) {
    return sheet->Page(0).FindControl(name)->GetControlWindow();
  }
};

// The window is disabled directly, through the control and through its parent, to show that the
// event follows the box window's own state and not the route by which it was changed.
TEST_F(InputControlsTest, ACheckBoxRaisesOnStateChangedWheneverItsWindowIsEnabledOrDisabled) {
  sheet->AddPage(R"(<page name="boxes"><controls>
      <checkBox id="box" paramName="Box"><caption localizable="false">Use CHAP</caption></checkBox>
    </controls></page>)");
  sheet->Run([&] {
    auto& box = sheet->ControlOf<WizardControlCheckBox>(0, "box");
    int changes = 0;
    CountEvents(box, kWizardEventStateChanged, &changes);
    ui::Window* window = box.GetControlWindow();
    window->Enable(false);  // straight on the window, past the control
    EXPECT_EQ(changes, 1);
    window->Enable(false);
    EXPECT_EQ(changes, 1) << "no change, no notice";
    // The box was disabled above, so this is a real change. A control that raised the event
    // itself, besides the notice from its window, would bring the count to 3.
    box.SetEnabled(true);
    EXPECT_EQ(changes, 2) << "once for the control's own enabling";
    // Disabling the parent makes the box unusable too, but leaves the box's own enabled flag as it
    // was, so the count stays at 2.
    window->parent()->Enable(false);
    window->parent()->Enable(true);
    EXPECT_EQ(changes, 2) << "the page's state is not the box's";
  });
}

// The first label names a picture that exists and takes its size from it; the second names an
// unknown one and must still keep a place for an image, so that its text does not move.
TEST_F(InputControlsTest, ALabelShowsAPictureNamedByItsResourceNameAtThePicturesSize) {
  sheet->AddPage(R"(<page name="labels"><controls>
      <label id="badge"><caption localizable="false">Mirrored</caption>
        <position width="300"/><image type="custom">WIZARD_BADGE</image></label>
      <label id="missing"><caption localizable="false">Unknown</caption>
        <position width="300"/><image type="custom">NO_SUCH_PICTURE</image></label>
    </controls></page>)");
  sheet->Run([&] {
    auto& badge = sheet->ControlOf<WizardControlLabel>(0, "badge");
    const ui::Rect image = badge.GetImageWindow()->GetRect();
    EXPECT_EQ(image.Width(), 32) << "the picture's own size";
    EXPECT_EQ(image.Height(), 32);
    // The text starts 37 pixels right of the image's left edge: the 32 pixels of the picture and a
    // gap of 5.
    EXPECT_EQ(badge.GetControlWindow()->GetRect().left - image.left, 32 + 5);
    // The picture is red with a blue top-left quarter.
    EXPECT_EQ(ui::testing::PixelAt(*badge.GetImageWindow(), {4, 4}), (ui::Color{0, 0, 255})) << "the picture drawn";
    // The picture is 32 pixels wide, so its blue quarter ends at 16. The point 24, 24 lies well
    // outside it and 4, 4 well inside, which keeps both samples away from the colour border.
    EXPECT_EQ(ui::testing::PixelAt(*badge.GetImageWindow(), {24, 24}), (ui::Color{255, 0, 0}));
    const ui::Rect missing = sheet->ControlOf<WizardControlLabel>(0, "missing").GetImageWindow()->GetRect();
    EXPECT_EQ(missing.Width(), 16) << "a missing picture keeps the 16 by 16 place";
    EXPECT_EQ(missing.Height(), 16);
  });
}

TEST_F(InputControlsTest, ALabelPlacesItsImageBeforeItsTextAndFormatsItsParameters) {
  sheet->AddPage(R"(<page name="labels"><controls>
      <label id="warned"><caption localizable="false">Careful</caption>
        <position width="300"/><image type="warning"/></label>
      <label id="centred"><caption localizable="false">Centred</caption>
        <position height="40" verticalAlignment="center"/></label>
      <label id="placed"><caption localizable="false">Placed</caption><position x="50"/></label>
      <label id="formatted"><caption localizable="false">%1 of %2 done</caption>
        <format><params><param>[$Done$]</param><param>[$Total$]</param></params></format></label>
    </controls></page>)");
  // The parameters are set before the sheet runs, so the first text of the label already holds the
  // numbers: %1 takes Done and %2 takes Total.
  Context().SetParameterValue("Done", "3");
  Context().SetParameterValue("Total", "7");
  sheet->Run([&] {
    auto& warned = sheet->ControlOf<WizardControlLabel>(0, "warned");
    const ui::Rect image = warned.GetImageWindow()->GetRect();
    const ui::Rect text = warned.GetControlWindow()->GetRect();
    EXPECT_EQ(image.Width(), 16);
    EXPECT_EQ(image.Height(), 16);
    // The image takes its room from the label's own width: 16 + 5 = 21 pixels go to image and gap,
    // and 300 - 21 = 279 are left for the text.
    EXPECT_EQ(text.left - image.left, 21) << "the image and 5 pixels";
    EXPECT_EQ(text.Width(), 279);
    EXPECT_NE(warned.GetImageWindow()->GetMarkupText().find("res://#398"), std::string::npos);

    // The height of the text is measured rather than written down, because it depends on the font.
    // With a height of 16, for example, the centred text would start (40 - 16) / 2 = 12 pixels
    // into its row, which is 21 + 7 + 12 = 40 below the label above.
    const int textHeight = ui::markup::MeasureText("Centred", ui::markup::FontSpec()).height;
    const ui::Rect centred = WindowOf("centred")->GetRect();
    const ui::Rect above = WindowOf("warned")->GetRect();
    // The warned label's line ends at its height (the label height) and the line spacing.
    EXPECT_EQ(centred.top - above.top, 21 + 7 + (40 - textHeight) / 2);
    EXPECT_EQ(WindowOf("placed")->GetRect().left, 50) << "a label's x is a page position";
    EXPECT_EQ(WindowOf("formatted")->GetText(), "3 of 7 done");

    Context().SetParameterValue("Done", "7");
    // The refresh event makes the label expand [$Done$] from the context again, so the first
    // number changes from 3 to 7 while Total stays.
    sheet->Page(0).FindControl("formatted")->HandleEvent(WizardPageControl::kRefreshEvent);
    EXPECT_EQ(WindowOf("formatted")->GetText(), "7 of 7 done") << "formatted at every write";
    auto& placed = sheet->ControlOf<WizardControlLabel>(0, "placed");
    // The leading % asks for a lookup, so the label shows the text of the key. The same key
    // without it is shown literally.
    placed.SetValue("%IDS_BOOL_YES");
    EXPECT_EQ(WindowOf("placed")->GetText(), "Yes") << "a key after %";
    placed.SetValue("IDS_BOOL_YES");
    EXPECT_EQ(WindowOf("placed")->GetText(), "IDS_BOOL_YES") << "a text as it stands";
  });
}

// The stored number counts megabytes, following outputFormat, whatever unit the window shows. The
// control picks a unit in which the amount is a whole number, since rounding in the window would
// change the value when it is read back.
TEST_F(InputControlsTest, ASizeIsShownInTheUnitThatKeepsItExactWhenReadBack) {
  sheet->AddPage(R"(<page name="sizes"><controls>
      <inputNumeric id="size" paramName="Size">
        <sizeMode inputFormat="gb" outputFormat="mb" keepSizeInParam="SizeBytes"
                  keepInputFormatTypeInParam="SizeUnit"/><value>5</value></inputNumeric>
    </controls></page>)");
  sheet->Run([&] {
    auto& size = sheet->ControlOf<WizardControlInputNumeric>(0, "size");
    ui::Window* edit = WindowOf("size");
    ui::ComboBox* units = size.GetUnitComboBox();
    ASSERT_NE(units, nullptr);
    const struct {
      int64_t stored;     // MB
      const char* shown;  // in the window
      int row;            // 0 MB, 1 GB, 2 TB
    } shows[] = {{3072, "3", 1}, {1536, "1536", 0}, {1, "1", 0}, {2048, "2", 1}};
    // 3072 MB is exactly 3 GB and is shown so. 1536 MB would be 1.5 GB, so it falls back to MB, as
    // 1 MB does.
    for (const auto& c : shows) {
      // The unit is put back to GB for each case. Without this the MB left over from 1536 could
      // decide how 2048 is shown.
      size.Notify("sizeType", "gb");
      size.SetNumber(c.stored);
      EXPECT_EQ(edit->GetText(), c.shown) << c.stored;
      EXPECT_EQ(units->GetCurSel(), c.row) << c.stored;
      // Reading the window straight after showing it closes the round trip: text and unit together
      // must give back the stored number.
      size.StoreWindowValue();
      EXPECT_EQ(size.GetNumber(), c.stored) << "read back as shown";
    }
    // The unit is chosen before the text is stored, as the number is worked out from both: 2 in
    // the GB row is 2 * 1024 = 2048 MB, and 2048 * 1048576 = 2147483648 bytes.
    units->SetCurSel(1);
    edit->SetText("2");
    size.StoreWindowValue();
    EXPECT_EQ(size.GetNumber(), 2048) << "2 GB typed";
    EXPECT_EQ(Context().GetParameterValue("SizeBytes"), "2147483648");
    EXPECT_EQ(Context().GetParameterValue("SizeUnit"), "gb");
    // A value set from code is in megabytes as well, and the byte parameter follows it without a
    // store from the window: 1024 * 1048576 = 1073741824.
    size.SetValue("1024");
    EXPECT_EQ(Context().GetParameterValue("SizeBytes"), "1073741824");
    units->SetCurSel(2);
    // 5000000 TB are 5242880000000 MB, far above what 32 bits hold, so a narrower step in the
    // conversion would show here.
    edit->SetText("5000000");
    size.StoreWindowValue();
    EXPECT_EQ(size.GetNumber(), 5000000LL * 1024 * 1024) << "TB to MB in 64 bits";

    // The description's value of 5 is taken in the output unit: the result is 5 MB, not 5 GB,
    // which would be 5120. As 5 MB is no whole number of larger units, the window shows a plain 5.
    Context().SetParameterValue("Size", "-9999999");
    size.LoadFromContext();
    EXPECT_EQ(size.GetNumber(), 5) << "the unset mark gives the value expression";
    EXPECT_EQ(edit->GetText(), "5");
    // The notification sets the unit to prefer. 3 * 1024 * 1024 MB is a whole 3 TB, so that unit
    // can be used as it is.
    size.Notify("sizeType", "tb");
    size.SetNumber(3 * 1024 * 1024);
    EXPECT_EQ(edit->GetText(), "3") << "another control chose TB";
    EXPECT_EQ(units->GetCurSel(), 2);
  });
}

// Two limits apply here: the number in MB is held at the largest signed 64-bit value, and the byte
// count at the largest unsigned one. A held value stays recognisably too large, where a wrapped
// one would look like a small, valid size.
TEST_F(InputControlsTest, ASizeTooLargeForItsUnitsIsHeldNotWrapped) {
  sheet->AddPage(R"(<page name="sizes"><controls>
      <inputNumeric id="size" paramName="Size">
        <sizeMode inputFormat="gb" outputFormat="mb" keepSizeInParam="SizeBytes"/></inputNumeric>
    </controls></page>)");
  sheet->Run([&] {
    auto& size = sheet->ControlOf<WizardControlInputNumeric>(0, "size");
    ui::ComboBox* units = size.GetUnitComboBox();
    ASSERT_NE(units, nullptr);
    // 2^44 TB and 2^54 GB are 2^64 MB: counted on in 64 bits they were 1 TB and 1 GB.
    const struct {
      int row;  // 0 MB, 1 GB, 2 TB
      const char* typed;
      int64_t stored;
      const char* bytes;
    } cases[] = {{2, "17592186044417", INT64_MAX, "18446744073709551615"},
                 {1, "18014398509481985", INT64_MAX, "18446744073709551615"},
                 {0, "17592186044417", 17592186044417, "18446744073709551615"},
                 {2, "8796093022207", 8796093022207LL << 20, "18446744073709551615"},
                 {0, "17592186044415", 17592186044415, "18446744073708503040"}};
    // In the MB row 2^44 + 1 still fits as a number, but its bytes pass 2^64, so the byte text
    // alone is held. 2^43 - 1 TB is the largest whole TB count whose MB fit, at 2^63 - 2^20. 2^44
    // - 1 MB is the largest whose bytes fit: 2^64 - 2^20 = 18446744073708503040, given exactly.
    for (const auto& c : cases) {
      units->SetCurSel(c.row);
      WindowOf("size")->SetText(c.typed);
      size.StoreWindowValue();
      EXPECT_EQ(size.GetNumber(), c.stored) << c.typed << " in row " << c.row;
      EXPECT_EQ(Context().GetParameterValue("SizeBytes"), c.bytes) << c.typed << " in row " << c.row;
    }
  });
}

// A wizard page opens with the focus on its first field (past its texts), never on the sheet's
// Next button, also the page Next leads to.
TEST_F(InputControlsTest, APageOpensWithTheFocusOnItsFirstField) {
  // The label comes first so that the test can tell the first control from the first field: the
  // focus has to pass over the label and land on the input box.
  sheet->AddPage(R"(<page name="first"><controls>
      <label id="note"><caption localizable="false">The device's name</caption></label>
      <inputBox id="name" paramName="Name"><value>disk</value></inputBox>
      <checkBox id="box" paramName="Box"><caption localizable="false">Thin</caption></checkBox>
    </controls></page>)");
  sheet->AddPage(R"(<page name="second"><controls>
      <inputBox id="size" paramName="Size"><value>1</value></inputBox>
    </controls></page>)");
  sheet->Run([&] {
    ui::Window* name = sheet->Page(0).FindControl("name")->GetControlWindow();
    ASSERT_NE(name, nullptr);
    // The focus may arrive after the callback has started, so messages are pumped until it does
    // instead of checking it once.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return name->HasFocus(); })) << "the first field has the focus";
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("wizards", "first_field_focus")));
    sheet->wizard.PressButton(ui::psbtn::kNext);
    // The second page must be laid out before its control is asked for a window; the assert below
    // guards the use of that window.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet->Page(1).IsLaidOut(); }));
    ui::Window* size = sheet->Page(1).FindControl("size")->GetControlWindow();
    ASSERT_NE(size, nullptr);
    // Next was pressed to get here, so without a focus move of its own the page could leave the
    // focus on the button.
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return size->HasFocus(); })) << "and so on the next page";
  });
}

// The description gives no rule for the port: the range 1 to 65535 comes with the portNumber
// element itself.
TEST_F(InputControlsTest, APortNumberMustBeATcpPort) {
  sheet->AddPage(R"(<page name="ports"><controls><portNumber id="port" paramName="Port"/>
    </controls></page>)");
  sheet->Run([&] {
    WizardPageControl& port = *sheet->Page(0).FindControl("port");
    const struct {
      const char* text;
      bool valid;
    } cases[] = {{"0", false}, {"1", true}, {"65535", true}, {"65536", false}, {"", false}};
    // The table takes both sides of each bound, and the empty text, which is refused rather than
    // read as 0 or as a default. The text is put into the window because Validate judges what
    // stands there.
    for (const auto& c : cases) {
      port.GetControlWindow()->SetText(c.text);
      // The message starts empty in each case, so a valid port must leave it untouched and cannot
      // inherit the error of the case before.
      std::string message;
      EXPECT_EQ(port.Validate(message), c.valid) << c.text;
      EXPECT_EQ(message, c.valid ? "" : "Incorrect Port Number") << c.text;
      // The free function must agree with the control for the same text, so both can be relied on
      // to apply one rule.
      EXPECT_EQ(IsValidPortNumberText(c.text), c.valid) << c.text;
    }
  });
  // The rule belongs to the element, so copying the control for a page could add it a second time;
  // a count of 1 shows that the copy carries the rule over once.
  EXPECT_EQ(sheet->Page(0).FindControl("port")->GetDescriptor().validators->size(), 1u)
      << "the page's copy adds no second port rule";
}

// The name is built from a template with two places, first the host and then the alias. The test
// walks through the states in order: generated, empty alias, no host, typed by hand, and generated
// again. Each step starts from what the one before it left.
TEST_F(InputControlsTest, ATargetNameFollowsTheAliasUntilTheUserTypesOne) {
  const std::string prefix = "iqn.2026-12.local.lumivane";
  sheet->AddPage(R"(<page name="target"><controls>
      <targetInputBox id="name" paramName="TargetName">
        <caption localizable="false">Type the name</caption>
        <value hostNameField="HostName">)" + prefix + R"(:%s-%s</value>
        <alias paramName="TargetAlias" caption="Alias"/></targetInputBox>
      <targetInputBox id="bare" paramName="BareName">
        <alias paramName="BareAlias"/></targetInputBox>
    </controls></page>)");
  // The template's hostNameField names this parameter, so it is set before the page opens. Its
  // capitals are there to be lowered in the name.
  Context().SetParameterValue("HostName", "SAN01");
  sheet->Run([&] {
    auto& name = sheet->ControlOf<WizardControlInputTargetName>(0, "name");
    ui::Window* alias = name.GetAliasBox()->GetControlWindow();
    ui::Window* edit = name.GetControlWindow();
    EXPECT_FALSE(edit->IsEnabled()) << "a generated name is not typed";
    // Setting the alias is enough to rebuild the name, without a store. Letters are lowered, and
    // the spaces and # are dropped: My Disk #1 becomes mydisk1 and SAN01 becomes san01.
    alias->SetText("My Disk #1");
    EXPECT_EQ(edit->GetText(), prefix + ":san01-mydisk1");
    std::string message;
    EXPECT_TRUE(name.Validate(message)) << message;

    // The alias is checked on its own and has its own message, so the user is told what is missing
    // rather than that the generated name is wrong.
    alias->SetText("");
    EXPECT_FALSE(name.Validate(message)) << "an empty alias";
    EXPECT_EQ(message, "Target Alias is not specified");

    // A server without a host name: no host part and no "-" after the colon.
    Context().SetParameterValue("HostName", "");
    alias->SetText("disk1");
    EXPECT_EQ(edit->GetText(), prefix + ":disk1");
    EXPECT_TRUE(name.Validate(message)) << message;
    // The host is restored before the alias is emptied, so the names generated from here on carry
    // the host part again.
    Context().SetParameterValue("HostName", "SAN01");
    alias->SetText("");

    name.GetCheckBox()->Click();
    EXPECT_TRUE(edit->IsEnabled()) << "ticked: the name is typed";
    // The alias changes while the name is typed by hand. That leaves the typed name alone, but the
    // new alias is what the name is rebuilt from once the box is cleared.
    alias->SetText("disk");
    edit->SetText(prefix + ":Upper");
    // The typed text is stored before it is checked. Its capital makes it invalid, and it must
    // stay so: an automatic lowering would give the target another name than the one the user
    // sees.
    name.StoreWindowValue();
    EXPECT_FALSE(name.Validate(message)) << "a typed name is not corrected";
    edit->SetText(prefix + ":typed");
    EXPECT_TRUE(name.Validate(message));
    // Clearing the box throws the typed name away, and the result takes the alias disk entered in
    // between.
    name.GetCheckBox()->Click();
    EXPECT_EQ(edit->GetText(), prefix + ":san01-disk") << "cleared: generated again";

    // This box has no value element and so no template: the cleaned alias is the whole name. It is
    // shown but fails the check, since the iqn prefix is missing.
    auto& bare = sheet->ControlOf<WizardControlInputTargetName>(0, "bare");
    bare.GetAliasBox()->GetControlWindow()->SetText("Plain Alias");
    EXPECT_EQ(bare.GetControlWindow()->GetText(), "plainalias") << "no template: the alias alone";
    EXPECT_FALSE(bare.Validate(message)) << "which is no IQN";
  });
}

// The prefix is a setting of the whole process, so the fixture keeps a copy and puts it back after
// each test. A changed setting reaches the wizards in two steps: the installation settings are
// replaced, then the application options are set to their defaults, which reads the settings
// again.
class WizardLeftPartsTargetNamePrefix : public InputControlsTest {
 protected:
  // The settings are restored first and the defaults taken from them second. In the other order
  // the options would keep the prefix of the last case.
  void TearDown() override {
    ReplaceInstallationSettings(saved_);
    GetConfigurationManager().GetApplicationOptions().SetDefaults();
    InputControlsTest::TearDown();
  }
  // The console's settings with TargetNamePrefix=`prefix`, read as at start-up.
  void UsePrefix(const std::string& prefix) {
    ReplaceInstallationSettings(InstallationSettings::Parse("TargetNamePrefix=" + prefix + "\n"));
    // Replacing the settings alone would not be enough, as the options hold what they took over at
    // their last SetDefaults.
    GetConfigurationManager().GetApplicationOptions().SetDefaults();
  }
  // The copy is made when the fixture is constructed, before a test body can call UsePrefix, so it
  // holds the settings as they were found.
  const InstallationSettings saved_ = GetInstallationSettings();
};

// A description's template names the setting, as the shipped add-target wizard does; a
// setting that is no IQN prefix (a format's "%", capitals, a trailing ":", other characters)
// leaves the naming authority in force.
TEST_F(WizardLeftPartsTargetNamePrefix, AChangedPrefixSettingReachesTheGeneratedName) {
  const std::string authority = "iqn.2026-12.local.lumivane";
  // The accepted settings come through unchanged, with or without a part after the colon. A
  // refused one is replaced as a whole and not repaired: capitals are not lowered and a trailing
  // colon is not cut off. A %s in the setting would matter most, as it would land in the template
  // and take the place meant for the host.
  const struct {
    const char* setting;
    std::string expected;
  } cases[] = {
      {"iqn.2030-01.com.example", "iqn.2030-01.com.example"},
      {"iqn.2030-01.com.example:storage", "iqn.2030-01.com.example:storage"},
      {"iqn.2030-01.com.example:%s%n", authority},
      {"IQN.2030-01.COM.EXAMPLE", authority},
      {"iqn.2030-01.com.example:", authority},
      {"eui.02004567a425678d", authority},
      {"iqn.a b", authority},
      {"", authority},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("setting '") + c.setting + "'");
    UsePrefix(c.setting);
    // A new sheet is made for each case, after the setting is in place, so no page or parameter of
    // the case before can supply the name.
    sheet = std::make_unique<ControlsSheet>();
    sheet->AddPage(R"(<page name="target"><controls>
        <targetInputBox id="name" paramName="TargetName">
          <caption localizable="false">Type the name</caption>
          <value hostNameField="HostName">[$TargetNamePrefix$]:%s-%s</value>
          <alias paramName="TargetAlias" caption="Alias"/></targetInputBox>
      </controls></page>)");
    Context().SetParameterValue("HostName", "SAN01");
    sheet->Run([&] {
      auto& name = sheet->ControlOf<WizardControlInputTargetName>(0, "name");
      name.GetAliasBox()->GetControlWindow()->SetText("Disk 1");
      // The rest of the name is the same in each case, so a difference can come from the prefix
      // alone. The following Validate shows that the result is a usable name with each setting,
      // refused ones included.
      EXPECT_EQ(name.GetControlWindow()->GetText(), c.expected + ":san01-disk1");
      std::string message;
      EXPECT_TRUE(name.Validate(message)) << message;
    });
  }
}

// The template is text from a description, so it is filled by this function and not by printf,
// where a third %s or a %n would reach for arguments that are not there. Here the third %s, %d and
// %n stay as text, %% becomes one %, and a lone % at the end is kept.
TEST(TargetNameTemplateTest, OnlyTwoTextPlaceholdersAreFilled) {
  EXPECT_EQ(FillTwoTexts("iqn.x:%s-%s", "h", "a"), "iqn.x:h-a");
  EXPECT_EQ(FillTwoTexts("%s%s%s %d %n %%", "1", "2"), "12%s %d %n %");
  EXPECT_EQ(FillTwoTexts("%", "1", "2"), "%");
}

TEST_F(InputControlsTest, AnAddressParameterThatIsNoAddressGivesTheValueExpressionsOne) {
  sheet->AddPage(R"(<page name="address"><controls>
      <ipAddress id="address" paramName="Address"><value>192.168.7.1</value></ipAddress>
      <ipAddress id="locked" paramName="Locked" readonly="true"><value>10.1.1.1</value></ipAddress>
    </controls></page>)");
  sheet->Run([&] {
    auto& address = sheet->ControlOf<WizardControlInputIPAddress>(0, "address");
    const struct {
      const char* parameter;
      const char* shown;
    } cases[] = {{"10.0.0.5", "10.0.0.5"}, {"", "192.168.7.1"},
                 {"no address", "192.168.7.1"}, {"0.0.0.0", "192.168.7.1"}};
    for (const auto& c : cases) {
      Context().SetParameterValue("Address", c.parameter);
      address.LoadFromContext();
      EXPECT_EQ(WindowOf("address")->GetText(), c.shown) << c.parameter;
      // Loading sets the window and the stored value together, so even a replaced address does not
      // count as an edit by the user.
      EXPECT_FALSE(address.IsValueChanged()) << c.parameter;
    }
    // Writing to the window alone makes it differ from the stored address, and this difference is
    // what IsValueChanged reports. The store below then takes the new address over.
    static_cast<ui::IpAddress*>(WindowOf("address"))->SetText("172.16.0.9");
    EXPECT_TRUE(address.IsValueChanged());
    address.StoreWindowValue();
    EXPECT_EQ(address.GetAddress().GetText(), "172.16.0.9");
    EXPECT_FALSE(WindowOf("locked")->IsEnabled());
    EXPECT_EQ(WindowOf("locked")->GetText(), "10.1.1.1") << "read-only still shows the address";
  });
}

// An address input consists of four fields that take the focus one after another. Storing at each
// move between them would raise changes for half-typed addresses, so leaving the input as a whole
// is what counts.
TEST_F(InputControlsTest, AnAddressIsTakenWhenTheFocusLeavesItsInputNotWhenItMovesBetweenFields) {
  sheet->AddPage(R"(<page name="address"><controls>
      <ipAddress id="address" paramName="Address"><value>192.168.7.1</value></ipAddress>
      <ipAddress id="other" paramName="Other"><value>10.1.1.1</value></ipAddress>
    </controls></page>)");
  sheet->Run([&] {
    auto& address = sheet->ControlOf<WizardControlInputIPAddress>(0, "address");
    int changes = 0;
    CountValueChanges(address, &changes);
    auto* input = static_cast<ui::IpAddress*>(WindowOf("address"));
    // The window has to be active for the focus to count; the assert two lines below makes sure
    // that it does before the moves are tested.
    ui::testing::Activate(*input);
    input->SetFieldFocus(0);
    ASSERT_TRUE(input->HasFocus());
    input->SetText("172.16.0.9");
    // The focus goes from the first field to the last within the same input. The new text already
    // stands in the window, but the stored address is still the old one.
    input->SetFieldFocus(3);
    EXPECT_EQ(changes, 0) << "still inside the input";
    EXPECT_EQ(address.GetAddress().GetText(), "192.168.7.1");
    // A field of the second input takes the focus, which is the first real departure from the
    // address input: one store and one change.
    static_cast<ui::IpAddress*>(WindowOf("other"))->SetFieldFocus(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(address.GetAddress().GetText(), "172.16.0.9") << "stored on the loss of focus";
  });
}

TEST_F(InputControlsTest, RadioBoxesLayTheirItemsOutInTheirModes) {
  sheet->AddPage(R"(<page name="radios"><controls>
      <radiosBox id="single" paramName="Single" viewMode="SingleColumn">
        <caption localizable="false">One of three</caption><position width="400"/>
        <radioItems><item value="a">A</item><item value="b">B</item><item value="c">C</item>
          <item value="">no value</item></radioItems></radiosBox>
      <radiosBox id="two" paramName="Two" viewMode="TwoColumns" groupBorder="false">
        <radioItems><item value="1">One</item><item value="2">Two</item><item value="3">Three</item>
          <item value="4">Four</item><item value="5">Five</item></radioItems></radiosBox>
    </controls></page>)");
  sheet->Run([&] {
    auto& single = sheet->ControlOf<WizardControlRadios>(0, "single");
    // The fourth item has an empty value, which could not be told from no choice at all, so no
    // button is made for it.
    ASSERT_EQ(single.GetButtons().size(), 3u) << "an item without a value is dropped";
    EXPECT_EQ(single.GetGroupBox()->GetRect().Height(), 105);
    EXPECT_EQ(single.GetPlacedHeight(), 105);
    for (const auto& button : single.GetButtons()) {
      // The group box keeps 28 of its 400 pixels for itself, and each button gets the remaining
      // 372.
      EXPECT_EQ(button->button->GetRect().Width(), 400 - 28) << button->caption;
    }
    auto& two = sheet->ControlOf<WizardControlRadios>(0, "two");
    ASSERT_EQ(two.GetButtons().size(), 5u);
    int rows[5];
    // Items fill the two columns row by row, so the tops come in pairs: One and Two, then Three
    // and Four, with Five alone on the last row in the left column.
    for (int i = 0; i < 5; ++i) rows[i] = two.GetButtons()[i]->button->GetRect().top;
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(rows[2], rows[3]);
    EXPECT_LT(rows[1], rows[2]);
    EXPECT_LT(rows[3], rows[4]) << "the fifth opens a third row";
    EXPECT_EQ(two.GetButtons()[4]->button->GetRect().left, two.GetButtons()[0]->button->GetRect().left);
    // Five items in two columns need three rows: three times 21 pixels and two gaps of 7 make 77.
    // Without a group border nothing is added for a frame.
    EXPECT_EQ(two.GetPlacedHeight(), 2 * 21 + 7 + 7 + 21);
  });
}

// One item with a second line changes how the items after it are drawn, while those before it stay
// ordinary buttons. The order of the items in the description therefore matters.
TEST_F(InputControlsTest, ARadioItemWithASecondLineTurnsTheLaterOnesIntoMarkup) {
  const TestTexts texts{{"Plain", "Plain"}, {"Rich", "Rich"}, {"Second", "Second line"},
                        {"Locked", "Locked"}, {"Odd", "Odd"}};
  sheet->AddPage(ReadPageDescription(R"(<page name="radios"><controls>
      <radiosBox id="kind" paramName="Kind" viewMode="SingleColumn">
        <radioItems><item value="plain">Plain</item>
          <item value="rich" subString="Second">Rich</item>
          <item value="locked" disabledIcon="[$LockName$]">Locked</item>
          <item value="odd" disabledIcon="[$OddName$]">Odd</item></radioItems></radiosBox>
    </controls></page>)"), &texts);
  // The icon names are given through parameters, set before the page opens, since the markup is
  // built from their values.
  Context().SetParameterValue("LockName", "Lock");
  Context().SetParameterValue("OddName", "nothing known");
  sheet->Run([&] {
    auto& kind = sheet->ControlOf<WizardControlRadios>(0, "kind");
    const auto& buttons = kind.GetButtons();
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_TRUE(buttons[0]->markup.empty()) << "an earlier item keeps its plain text";
    EXPECT_EQ(buttons[0]->button->GetText(), "Plain");
    // The caption is bold here because a second line follows it; the locked item below has none
    // and is written in normal weight.
    EXPECT_NE(buttons[1]->markup.find("FontWeight='Bold'>Rich<"), std::string::npos);
    EXPECT_NE(buttons[1]->markup.find("Name='descr'"), std::string::npos);
    EXPECT_NE(buttons[2]->markup.find("res://#283"), std::string::npos) << "the lock icon";
    EXPECT_NE(buttons[2]->markup.find("Margin='4, 0, 0, 3'"), std::string::npos);
    EXPECT_NE(buttons[2]->markup.find("FontWeight='Normal'"), std::string::npos);
    // An unknown name still produces markup with an image reference, numbered 0, so a wrong icon
    // name does not take the item out of the list.
    EXPECT_NE(buttons[3]->markup.find("res://#0"), std::string::npos) << "an unknown icon is 0";
    // The lookup ignores case: WARNING gives the same number as the lower-case type of the label
    // test.
    EXPECT_EQ(WizardIconResourceId("WARNING"), 398u);

    // The markup stands beside the round mark, over the button's own row, and chooses it.
    ASSERT_NE(buttons[1]->markupWindow, nullptr);
    // The plain item has no markup and so no window for it; code that walks the buttons must
    // expect null here.
    EXPECT_EQ(buttons[0]->markupWindow, nullptr);
    const ui::Rect mark = buttons[1]->button->GetRect();
    const ui::Rect text = buttons[1]->markupWindow->GetRect();
    // The text begins at least 16 pixels after the left edge of the button, which leaves the round
    // mark uncovered.
    EXPECT_GE(text.left, mark.left + 16) << "right of the mark";
    EXPECT_EQ(text.top, mark.top);
    EXPECT_GT(text.Height(), 2 * ui::markup::MeasureText("Rich", ui::markup::FontSpec()).height - 1)
        << "the second line in the same row";
    int changes = 0;
    CountValueChanges(kind, &changes);
    ui::Window* page = buttons[1]->button->parent();
    EXPECT_TRUE(ui::testing::SaveScreenshot(*page, ui::testing::ScreenshotPath("markup_radios")));
    // The point lies near the lower edge of the text, on its second line, to show that the whole
    // markup acts as the button and not just the caption.
    const ui::Point onSecondLine{text.left + 20, text.bottom - 12};
    ui::testing::MouseDown(*page, onSecondLine);
    // The mouse is released 50 pixels below the page. A press alone must not select, so that the
    // user can still change their mind by moving away.
    ui::testing::MouseUp(*page, {onSecondLine.x, page->GetClientSize().height + 50});
    EXPECT_FALSE(buttons[1]->button->GetCheck()) << "released off the text";
    ui::testing::Click(*page, onSecondLine);
    EXPECT_TRUE(buttons[1]->button->GetCheck());
    // One change after both gestures means that the abandoned press raised none.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(kind.GetValueObject()->GetText(), "rich");
  });
}

// A click both selects the button and is reported by it, so the handler could easily run twice;
// the count guards against that.
TEST_F(InputControlsTest, AClickOnARadioButtonRunsOnValueChangedOnce) {
  sheet->AddPage(R"(<page name="radios"><controls>
      <radiosBox id="kind" paramName="Kind" viewMode="OneLine">
        <radioItems><item value="a">A</item><item value="b">B</item></radioItems></radiosBox>
    </controls></page>)");
  sheet->Run([&] {
    auto& kind = sheet->ControlOf<WizardControlRadios>(0, "kind");
    int runs = 0;
    CountValueChanges(kind, &runs);
    kind.GetButtons()[1]->button->Click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(kind.GetValueObject()->GetText(), "b");
    kind.GetButtons()[1]->button->Click();
    EXPECT_EQ(runs, 2) << "also when it was selected already";
    // The second argument names one item, so just the first button is disabled. Without it, the
    // call below applies to the whole group.
    kind.SetEnabled(false, "A");
    EXPECT_FALSE(kind.GetButtons()[0]->button->IsEnabled());
    EXPECT_TRUE(kind.GetButtons()[1]->button->IsEnabled());
    kind.SetEnabled(false);
    EXPECT_FALSE(kind.GetButtons()[1]->button->IsEnabled());
  });
}

// The bar moves in steps and the value is the step times tickCoefficient: 1024 / 512 puts the bar
// at 2, step 10 stores 5120, and 2048 moves it to 4.
TEST_F(InputControlsTest, ASliderStoresTheStepTimesItsCoefficient) {
  sheet->AddPage(R"(<page name="slider"><controls>
      <sliderBar id="cache" paramName="Cache"><caption localizable="false">Cache: %s MB</caption>
        <range minValue="1" maxValue="64" tickCoefficient="512"/><value>1024</value></sliderBar>
      <sliderBar id="zero" paramName="Zero"><range minValue="0" maxValue="9"/></sliderBar>
    </controls></page>)");
  sheet->Run([&] {
    auto& cache = sheet->ControlOf<WizardControlSliderBar>(0, "cache");
    ui::Slider* bar = cache.GetTrackBar();
    // The range of the description counts steps, not stored values, so the bar goes from 1 to 64
    // and the stored value from 512 to 32768.
    EXPECT_EQ(bar->GetRangeMin(), 1);
    EXPECT_EQ(bar->GetRangeMax(), 64);
    EXPECT_EQ(bar->GetPos(), 2) << "the value expression's 1024";
    bar->SetPos(10);
    cache.StoreWindowValue();
    EXPECT_EQ(cache.GetValue(), 5120);
    // The caption is refilled with the stored value and not with the step, so the user reads 5120
    // and not 10.
    EXPECT_EQ(cache.GetCaptionWindow()->GetText(), "Cache: 5120 MB");
    cache.SetValue("2048");
    EXPECT_EQ(bar->GetPos(), 4);
    // A 0 in the parameter stands for nothing chosen yet and brings back the description's 1024,
    // although the window was just at 2048.
    Context().SetParameterValue("Cache", "0");
    cache.LoadFromContext();
    EXPECT_EQ(cache.GetValue(), 1024) << "0 counts as no value";

    // Without a coefficient the step is the value. Taking the missing number as 0 would store 0
    // for each position.
    auto& zero = sheet->ControlOf<WizardControlSliderBar>(0, "zero");
    zero.SetValue("7");
    EXPECT_EQ(zero.GetTrackBar()->GetPos(), 7) << "no coefficient counts as 1";
    zero.GetTrackBar()->SetPos(3);
    zero.StoreWindowValue();
    EXPECT_EQ(zero.GetValue(), 3);
  });
}

// The free space of the test's folder is measured by the control and by the test a moment
// apart on a disk that others write to: they agree within a small share.
bool NearlyEqual(int64_t shown, int64_t measured) {
  // The margin is one hundredth of the measured space but at least 16 MB: 1600 for 160000 MB, and
  // 16 for 500 MB. A shown value of 0 or less fails at once, so a measurement that went wrong
  // cannot pass as close enough on a nearly full disk.
  return shown > 0 && std::llabs(shown - measured) <= std::max<int64_t>(measured / 100, 16);
}

TEST_F(InputControlsTest, TheSpaceSelectorTakesOnlyAmountsWithinTheFreeSpace) {
  // The selector asks for a drive letter, which the test machine may not have, so a temporary
  // folder is mapped to Q for the time of the test.
  os::testing::TempFolder drive;
  ASSERT_EQ(os::VolumeTable::Map('Q', drive.path()), os::kErrorSuccess);
  // More than 1 MB must be free, or the valid cases 1 and the full amount would not be two
  // different numbers.
  ASSERT_GT(FreeMegabytesAt("Q:"), 1) << "the test's folder has room";
  sheet->AddPage(R"(<page name="space"><controls>
      <spaceSelector id="space" paramName="Space"><space type="logicalDrive" sourceField="Drive"/>
      </spaceSelector>
      <spaceSelector id="nowhere" paramName="Nowhere"><space type="logicalDrive" sourceField="None"/>
      </spaceSelector></controls></page>)");
  sheet->AddPage(R"(<page name="next"/>)");
  // The parameter holds the bare letter, while the test's own measurement takes it with a colon;
  // the control has to bring the two together.
  Context().SetParameterValue("Drive", "Q");
  sheet->Run([&] {
    auto& selector = sheet->ControlOf<WizardControlSpaceSelector>(0, "space");
    // The amount is read once and used for all the bounds below, as a new measurement could differ
    // from what the control has shown.
    const int64_t free = selector.GetNumber();
    EXPECT_TRUE(NearlyEqual(free, FreeMegabytesAt("Q:"))) << free << " preset to the free space";
    EXPECT_EQ(WindowOf("space")->GetText(), std::to_string(free));
    EXPECT_EQ(selector.GetSpinner()->GetLow(), 1);
    // The spinner's range is an int, so more than 2147483647 MB of free space is cut to that
    // number there, while the selector's own number stays in 64 bits.
    EXPECT_EQ(selector.GetSpinner()->GetHigh(), static_cast<int>(std::min<int64_t>(free, INT32_MAX)));
    const struct {
      std::string text;
      // Both ends of the range are tried: 0 is refused, 1 and the whole free space are taken, and
      // 1 MB more is refused.
      bool valid;
    } cases[] = {{"0", false}, {"1", true}, {std::to_string(free), true},
                 {std::to_string(free + 1), false}};
    for (const auto& c : cases) {
      WindowOf("space")->SetText(c.text);
      std::string message;
      EXPECT_EQ(selector.Validate(message), c.valid) << c.text;
      EXPECT_EQ(message, c.valid ? "" : "Incorrect Value for Space") << c.text;
    }
    // The window still holds the refused amount from the last case; the update replaces it with
    // the free space.
    selector.UpdateFreeSpace(&Context());
    EXPECT_TRUE(NearlyEqual(selector.GetNumber(), free)) << "a refresh presets it again";
    // The parameter None was not set, so there is no drive to measure, and the selector must
    // refuse instead of taking the unknown space as unlimited.
    WindowOf("nowhere")->SetText("0");
    std::string message;
    EXPECT_FALSE(sheet->Page(0).FindControl("nowhere")->Validate(message)) << "no location";
  });
  // The drive table is shared by the whole process, so the letter is given back before the folder
  // behind it goes away at the end of the test.
  os::VolumeTable::Unmap('Q');
}

}  // namespace
