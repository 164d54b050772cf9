/*
 * Runs described pages inside real modal wizards and checks the exported parameter XML, the
 * routing of window notifications to controls, and handlers that trigger themselves. A test with a
 * dialog builds the wizard and its pages first, then queues a ModalScript, then calls DoModal,
 * which runs the queued steps while the dialog is open. Those steps hold most of the checks and
 * must end by pressing Cancel, or DoModal would not return. The test of hostile names works on the
 * execution context alone and opens no dialog.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "foundation/xml/document.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {


// Each input covers one export case: a caption key with an event, a literal caption with a value
// that needs escaping, a local parameter and one that is not actual. The last two must be missing
// from the XML.
const char* kDevicePage = R"(<controls>
  <input paramName="DeviceName"><caption>IDS_COL_DEVICE_NAME</caption><value>disk1</value>
    <events><event eventType="OnValueChanging">
      <do operation="DoSetContextParamValue" targetName="Mirror" value="copy of [$DeviceName$]"/>
    </event></events>
  </input>
  <input paramName="password"><caption localizable="false">Password:</caption>
    <value>s3cr&lt;et</value></input>
  <input paramName="Scratch" isLocal="yes"><caption localizable="no">Scratch:</caption>
    <value>local</value></input>
  <input paramName="Size" actual="false"><value>10</value></input>
</controls>)";

// DeviceName repeats a name of the first page, so the two pages share one parameter; Extra exists
// only here and must go when the page is removed.
const char* kOtherPage = R"(<controls>
  <input paramName="DeviceName"><value>other</value></input>
  <input paramName="Extra"><value>a&amp;b</value></input>
</controls>)";

// Records what the page offers the controls that own no window.
class RecordingControl : public TextTestControl {
 public:
  // The log is borrowed and must outlive every notification the page can still send.
  explicit RecordingControl(std::vector<std::pair<int, int>>& log) : log_(log) {}
  // Owns no window, so every notification is offered to it.
  bool PlaceOnPage(ControlRenderContext*) override { return true; }
  // Entries hold the window id first, the reverse of the parameter order. Returning false declines
  // the event, so the page raises nothing and asks its next control.
  bool HandleCommand(int code, int windowId) override {
    log_.emplace_back(windowId, code);
    return false;
  }

 private:
  std::vector<std::pair<int, int>>& log_;
};

class DescribedPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in the helper would otherwise end only the helper; this also stops SetUp,
    // and the test body is then skipped.
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    InstallWizardExpressionItems();
  }
};

TEST_F(DescribedPageTest, GenericParametersXmlHoldsActualExportedValuesInOrderAfterARemoval) {
  WizardFormTemplate wizard(281, false);
  auto device = std::make_unique<TestDescribedPage>(kTestPageTemplate, "device", "Device");
  device->SetHeaderTitle("New image file device");
  device->SetHeaderSubtitle("Name the device and give its password.");
  device->AddControls(kDevicePage);
  auto other = std::make_unique<TestDescribedPage>(kTestPageTemplate, "other", "Other");
  other->AddControls(kOtherPage);
  // The wizard gets plain pointers; the test keeps ownership, and the pages are destroyed before
  // the wizard because they are declared after it.
  wizard.AddPage(device.get());
  wizard.AddPage(other.get());
  WizardExecutionContext& context = *wizard.GetExecutionContext();
  // Order of first appearance: four names from the first page and two from the second, less the
  // shared DeviceName, make five.
  const std::vector<std::string> order = {"DeviceName", "password", "Scratch", "Size", "Extra"};
  ASSERT_EQ(context.GetGenericParametersCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(context.GetGenericParameterName(i), order[i]);

  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    // The refresh comes with a message after the activation, so the loop must run before windows
    // and values can be checked.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !device->refreshes.empty(); }));
    // This page is never activated, so its values are loaded by hand. Its DeviceName must not
    // replace the one from the first page.
    other->RefreshControls();
    const SharedPtr<WizardPageControl> name = device->FindControl("devicename");
    ASSERT_NE(name->GetControlWindow(), nullptr) << "laid out on its first activation";
    // The first id of the edit range in the page's routing table, which the edit command sent
    // below relies on.
    EXPECT_EQ(name->GetControlId(), 3031);
    EXPECT_EQ(name->GetCaptionId(), TestDescribedPage::kCaptionBaseId);
    EXPECT_EQ(name->GetCaption(), "Device Name") << "a caption key, translated";
    EXPECT_EQ(device->FindControl("password")->GetCaption(), "Password:");
    EXPECT_TRUE(name->GetControlWindow()->IsVisible());
    EXPECT_EQ(context.GetParameterValue("DeviceName"), "disk1") << "the first page's control";
    // Three of the five parameters are exported: Scratch is local and Size is not actual.
    EXPECT_EQ(wizard.GetGenericParametersXml(),
              "<parameters><DeviceName>disk1</DeviceName>"
              "<password>s3cr&lt;et</password><Extra>a&amp;b</Extra></parameters>");
    EXPECT_TRUE(ui::testing::SaveScreenshot(
        wizard, ui::testing::ScreenshotPath("wizards", "described_page")));

    // Typing into the name raises its "OnValueChanging": the operation copies it.
    static_cast<TextTestControl*>(name.Get())->Type("disk7");
    // Id 3031 with the edit-change code is routed as event 2, kValueChanging, which the page
    // passes to the control's RaiseIfChanged.
    device->Send(ui::msg::kCommand, ui::MakeParam(name->GetControlId(), ui::cmd::kEditChange));
    EXPECT_EQ(context.GetParameterValue("Mirror"), "copy of disk7");

    wizard.RemovePage(other.get());
    // Only Extra goes, since DeviceName is still used by the remaining page.
    EXPECT_EQ(context.GetGenericParametersCount(), 4);
    EXPECT_EQ(context.GetParameterValue("DeviceName"), "disk7") << "the shared name stays";
    const std::string xml = wizard.GetGenericParametersXml();
    EXPECT_EQ(xml, "<parameters><DeviceName>disk7</DeviceName>"
                   "<password>s3cr&lt;et</password></parameters>");
    // Stores the XML as a parameter itself, so the dump has to mask a password nested inside
    // another value.
    context.SetParameterValue(WizardExecutionContext::kGenParamsXml, xml);
    std::string dump;
    context.Dump(dump);
    EXPECT_NE(dump.find("<password>***</password>"), std::string::npos) << dump;
    // Searches for the part before the escaped character, so it would find the value in raw and in
    // escaped form.
    EXPECT_EQ(dump.find("s3cr"), std::string::npos) << dump;
    wizard.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
}

TEST_F(DescribedPageTest, HostileNamesAndValuesStayInsideTheirElements) {
  WizardFormTemplate wizard(281, false);
  WizardExecutionContext& context = *wizard.GetExecutionContext();
  // The three names in the middle cannot be element names and are dropped with their values; Plain
  // and Last around them show that the rest keeps its order. The value tries to close the parent
  // element and add one of its own.
  for (const char* name : {"Plain", "bad name", "<x>", "Quote\"d", "Last"}) {
    AddTestControlParameter(context, name)->SetValue("]]></parameters><injected/>&");
  }
  // Characters no XML text can carry would leave the whole document unreadable.
  AddTestControlParameter(context, "Control")->SetValue("a\x01z");
  // The byte 0xFF never occurs in UTF-8, so this value cannot be written as text.
  AddTestControlParameter(context, "Bytes")->SetValue("\xff\xfe");
  AddTestControlParameter(context, "Lines")->SetValue("one\r\ntwo\tthree");
  const std::string xml = wizard.GetGenericParametersXml();
  EXPECT_EQ(xml,
            "<parameters><Plain>]]&gt;&lt;/parameters&gt;&lt;injected/&gt;&amp;</Plain>"
            "<Last>]]&gt;&lt;/parameters&gt;&lt;injected/&gt;&amp;</Last>"
            "<Lines>one&#13;\ntwo\tthree</Lines></parameters>")
      << "names no element can carry and values no text can carry are left out, values are "
         "escaped";
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(xml)) << xml;
  // A parser turns a literal CR LF into a single LF, so the carriage return survives the round
  // trip only because it was written as a character reference.
  EXPECT_EQ(document.GetRoot().GetChild("Lines").GetText(), "one\r\ntwo\tthree");
}

TEST_F(DescribedPageTest, WindowNotificationsReachTheControlsByIdRangeAndGreyedRowsRefuseSelection) {
  WizardFormTemplate wizard(281, false);
  TestDescribedPage page(kTestPageTemplate, "routes", "Routes");
  std::vector<std::pair<int, int>> offered;
  page.AddControl(SharedPtr<WizardPageControl>(new RecordingControl(offered)));
  wizard.AddPage(&page);
  // Ids sit mostly at the ends of ranges and just beyond them: 4079 is routed and 4080 is not,
  // 3290 is and 3291 is not. 3232 lies inside its range for other codes but not for code 7.
  const struct {
    int id;
    int code;
    int event;  // 0: not routed
  } cases[] = {
      {3011, 0, 1},    {3030, 10, 3},  {3031, 0x200, 1}, {3060, 0x300, 2}, {3101, 0x200, 1},
      {3061, 1, 1},    {3080, 4, 1},   {3162, 8, 1},     {3222, 7, 10},    {3232, 7, 0},
      {3282, 7, 10},   {3081, 0, 4},   {3262, 0x114, 1}, {4060, 1, 1},     {4079, 1, 1},
      {4080, 1, 0},    {2999, 0, 0},   {3290, 4, 1},     {3291, 4, 0},     {3031, 5, 0},
  };
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    for (const auto& c : cases) {
      // Emptied for each case, so an entry left by an earlier one cannot satisfy the check.
      offered.clear();
      page.Send(ui::msg::kCommand, ui::MakeParam(c.id, c.code));
      if (c.event == 0) {
        EXPECT_TRUE(offered.empty()) << c.id << " code " << c.code;
      } else {
        ASSERT_EQ(offered.size(), 1u) << c.id << " code " << c.code;
        EXPECT_EQ(offered[0], std::make_pair(c.id, c.event)) << c.id << " code " << c.code;
      }
    }

    ui::ListView list;
    // The page must be the parent to receive the list's notifications, and 3000 is the first id it
    // accepts as a control's list.
    ASSERT_TRUE(list.Create(&page, 3000, "", ui::Rect::FromSize(10, 10, 200, 80),
                            ui::cs::kCheckBoxes));
    list.InsertColumn(0, "Device", 150);
    list.InsertItem(0, "free");
    list.InsertItem(1, "in use");
    // Colours of its own are what make the page treat row 1 as greyed.
    list.SetRowColors(1, ui::Color{128, 128, 128}, ui::Color{255, 255, 255});
    offered.clear();
    // The page answers the changing notice with 1, so the list drops the change before any changed
    // notice could raise an event.
    EXPECT_FALSE(list.SetItemState(1, ui::lvis::kSelected, ui::lvis::kSelected));
    EXPECT_FALSE(list.SetCheck(1, true));
    EXPECT_FALSE(list.GetCheck(1));
    EXPECT_TRUE(offered.empty()) << "a greyed row changes nothing";
    EXPECT_TRUE(list.SetItemState(0, ui::lvis::kSelected, ui::lvis::kSelected));
    EXPECT_EQ(list.GetSelectionMark(), 0);
    EXPECT_TRUE(list.SetCheck(0, true));
    // The mask names the selected bit and the new state leaves it clear, so this deselects the row
    // and keeps its check.
    EXPECT_TRUE(list.SetItemState(0, 0, ui::lvis::kSelected));
    EXPECT_EQ(list.GetSelectionMark(), -1);
    const std::vector<std::pair<int, int>> threeEvents = {{3000, 1}, {3000, 1}, {3000, 1}};
    EXPECT_EQ(offered, threeEvents) << "select, check and deselect: one event each";
    wizard.PressButton(ui::psbtn::kCancel);
  });
  wizard.DoModal();
}

// Handlers that raise their own event again: a control setting its own value, and two controls
// setting each other's.
const char* kEchoingPage = R"(<controls>
  <input paramName="Self"><value>a</value>
    <events><event eventType="OnValueChanged">
      <do operation="DoSetControlValue" targetName="Self" value="x[$Self$]"/>
    </event></events>
  </input>
  <input paramName="Ping"><value>p</value>
    <events><event eventType="OnValueChanged">
      <do operation="DoSetControlValue" targetName="Pong" value="[$Ping$]-pong"/>
    </event></events>
  </input>
  <input paramName="Pong"><value>q</value>
    <events><event eventType="OnValueChanged">
      <do operation="DoSetControlValue" targetName="Ping" value="[$Pong$]-ping"/>
    </event></events>
  </input>
</controls>)";

// Typing b into Self makes its handler set xb; that raises the event again, and a second run would
// give xxb and so on. Typing 1 into Ping sets Pong to 1-pong, whose handler sets Ping to
// 1-pong-ping; the chain ends there because Ping's handler is still running.
TEST_F(DescribedPageTest, AHandlerRaisingItsOwnEventAgainRunsOnce) {
  WizardFormTemplate wizard(281, false);
  TestDescribedPage page(kTestPageTemplate, "echo", "Echo");
  page.AddControls(kEchoingPage);
  wizard.AddPage(&page);
  WizardExecutionContext& context = *wizard.GetExecutionContext();
  // Both cases run in the same wizard, so the second one still expects the xb that the first left
  // in Self.
  const struct {
    const char* control;
    const char* typed;
    const char* self;
    const char* ping;
    const char* pong;
  } cases[] = {
      {"Self", "b", "xb", "p", "q"},
      {"Ping", "1", "xb", "1-pong-ping", "1-pong"},
  };
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !page.refreshes.empty(); }));
    for (const auto& c : cases) {
      // Sets the value directly, with no window notification; the change alone has to raise the
      // event.
      page.FindControl(c.control)->SetValue(c.typed);
      EXPECT_EQ(context.GetParameterValue("Self"), c.self) << c.control;
      EXPECT_EQ(context.GetParameterValue("Ping"), c.ping) << c.control;
      EXPECT_EQ(context.GetParameterValue("Pong"), c.pong) << c.control;
    }
    wizard.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
}

}  // namespace
