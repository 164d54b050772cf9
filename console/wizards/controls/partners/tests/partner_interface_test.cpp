// The partner interface control on a described wizard page in a real sheet under the offscreen
// platform, against a mirrored device on the scripted control-protocol peer: the markup of its
// partners' channels, the row selection, and the channels added and removed through its links
// (the peer's record holds each control line) with the markup rebuilt from the peer's reply.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "console/dialogs/replication/modify_network_interface_dialog.h"
#include "console/dialogs/replication/tests/markup_links.h"
#include "console/dialogs/replication/tests/scripted_partner_channels.h"
#include "console/model/device.h"
#include "console/shell/console_images.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/partners/partner_controls.h"
#include "console/wizards/controls/partners/wizard_control_partner_interface.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/temporary_folder.h"

namespace {

using namespace partner_channels_testing;

// Each test talks to a scripted peer over a real login. The sheet's first page holds the control,
// and the execution context tells it the server and the device; the tests then click links and
// compare the lines the peer recorded.
class InterfacesListsPartnerControl : public ::testing::Test {
 protected:
  void SetUp() override {
    static test_support::TemporaryFolder home("lumivane-partner-interface");
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    // A fatal assertion inside a helper leaves only that helper, so the wrapper is needed to end
    // SetUp as well.
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    UseConsoleThemeIcons();
    InstallWizardExpressionItems();
    // Has to come before the page below, whose description declares a partnerInterface element
    // that the factory could not build otherwise.
    InstallPartnerControls();
    CLVConnectTransformTo::LoadTable();
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    CLVResponse reply;
    // The call's own result and the server's reply are checked apart: a call can return 0 and
    // still bring back a refusal.
    ASSERT_EQ(LumivaneFacade::Login(HostID(peer_.address(), std::to_string(peer_.control_port())), &reply, "root",
                                    peer_.password()),
              0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    sheet_ = std::make_unique<ControlsSheet>();
    sheet_->AddPage(R"(<page name="channels"><controls><partnerInterface id="partners">
        <position x="10" y="0" width="560" height="230"/></partnerInterface></controls></page>)");
    sheet_->AddPage(R"(<page name="next"/>)");
    WizardExecutionContext& context = *sheet_->wizard.GetExecutionContext();
    context.SetParameterValue("hostName", peer_.address());
    context.SetParameterValue("port", std::to_string(peer_.control_port()));
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceId", kDevice);
    context.SetDevice(device, false);
  }
  void TearDown() override {
    // The order matters: the control goes first because it works through the facade, then the
    // facade, and last the peer that the facade is connected to.
    sheet_.reset();
    LumivaneFacade::Shutdown();
    peer_.Stop();
  }
  WizardControlPartnerInterface& Partners() { return sheet_->ControlOf<WizardControlPartnerInterface>(0, "partners"); }
  MarkupStatic& Markup() { return *Partners().GetMarkup(); }
  // Searches from the newest line back, because reads of the device are recorded after a change.
  // Gives an empty text when no change was sent.
  std::string LastChange() const {
    const std::vector<std::string> lines = peer_.Lines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->find(" -AddRemovePartnerInterface") != std::string::npos) return *line;
    }
    return {};
  }
  size_t Changes() const { return peer_.CountLines(std::string("control ") + kDevice + " -AddRemovePartnerInterface"); }
  // The channel row of `address`, found by its tag.
  ui::markup::Element* Row(const std::string& address) {
    return FindTagged(Markup().GetMarkupElement(), "Grid", address);
  }
  // A click on the row's address text, as the user selects it.
  void ClickRow(const std::string& address) {
    // Each rebuild replaces the elements, and a new row has empty bounds until it is laid out.
    // Clicking before that would miss it, so the wait covers both the row and its box.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return Row(address) != nullptr && !Row(address)->bounds().IsEmpty(); }))
        << address;
    const ui::Rect box = Row(address)->bounds();
    ui::testing::Click(Markup(), {box.left + 30, (box.top + box.bottom) / 2});
  }
  // The Remove link is the fourth child of the row's grid. A row that does not exist counts as not
  // showing it.
  bool RemoveShown(const std::string& address) {
    return Row(address) != nullptr && Row(address)->child(3)->visibility() == ui::markup::Visibility::kVisible;
  }
  // Queues the answers and returns at once; it must be called before the link is clicked, since
  // the click runs the dialogs. A null `address` presses Cancel. The lambda copies the pointer,
  // not the text, so the text has to live until the dialog opens; the tests pass literals.
  void AnswerAdd(const char* address, bool heartbeat) {
    script_.AnswerDialog([=](ui::Dialog& dialog) {
      if (address == nullptr) {
        dialog.PressButton(ui::id::kCancel);
        return;
      }
      dialog.SetDlgItemText(ModifyNetworkInterfaceDialog::kAddress, address);
      dialog.CheckDlgButton(ModifyNetworkInterfaceDialog::kHeartbeat, heartbeat ? 1 : 0);
      dialog.PressButton(ui::id::kOk);
    });
    // Queued after the first answer because the dialogs come in that order, and on Cancel too, as
    // the return above leaves only the lambda.
    script_.AnswerDialog([](ui::Dialog&) {});  // the wait dialog
  }

  test_support::ScriptedControlPeer peer_;
  // Held by pointer so that it is built after the login and can be ended in TearDown ahead of the
  // other members.
  std::unique_ptr<ControlsSheet> sheet_;
  ui::testing::ModalScript script_;
};

TEST_F(InterfacesListsPartnerControl, TwoPartnersChannelsAreShownSelectedAddedAndRemoved) {
  // A channel is written as address, port and flag, parted by '$'. The first list of a partner
  // holds its sync channels and the second its heartbeat ones, so tgtA starts with two rows and
  // tgtB with one.
  ScriptedPartnerChannels channels(
      peer_, {{"tgtA", {"10.0.0.2$3260$1", "10.0.1.2$3260$0"}, {}}, {"tgtB", {}, {"10.0.2.2$3260$1"}}});
  // The common start of each change line. The expectations add the rest and compare whole lines,
  // so the order of the parameters is tested too.
  const std::string control = std::string("control ") + kDevice + " -AddRemovePartnerInterface:\"\"";
  sheet_->Run(
      [&] {
        EXPECT_EQ(Partners().GetMarkupWidth(), 520) << "the width less 40";
        const std::string markup = Markup().GetMarkupText();
        // A reverse search from position 0 can match only at the very start, so this checks how
        // the markup begins.
        EXPECT_EQ(markup.rfind("<Page Width='520' MinHeight='284'>", 0), 0u);
        EXPECT_NE(markup.find("Source='res://#303'></Image>10.0.0.2"), std::string::npos);
        EXPECT_NE(markup.find("Source='res://#302'></Image>10.0.1.2"), std::string::npos);
        EXPECT_NE(markup.find("<Hyperlink Tag='1001$tgtA'>Add Interface</Hyperlink>"), std::string::npos);
        EXPECT_NE(markup.find(">Hearbeat</TextBlock>"), std::string::npos);
        EXPECT_EQ(Partners().GetChannels().at("tgtA").size(), 2u);
        EXPECT_FALSE(RemoveShown("10.0.0.2")) << "Remove shows on the selected row only";

        ClickRow("10.0.1.2");
        EXPECT_EQ(Partners().GetSelectedRow(), "10.0.1.2");
        EXPECT_TRUE(RemoveShown("10.0.1.2"));
        ClickRow("10.0.0.2");
        EXPECT_EQ(Partners().GetSelectedRow(), "10.0.0.2");
        EXPECT_TRUE(RemoveShown("10.0.0.2"));
        EXPECT_FALSE(RemoveShown("10.0.1.2")) << "the highlight and the link moved";
        EXPECT_TRUE(
            ui::testing::SaveScreenshot(sheet_->wizard, ui::testing::ScreenshotPath("dialogs", "partner_interface")));

        AnswerAdd("10.0.3.2", false);
        // An add link is tagged with 1001 and the target name, a remove link with the channel's
        // address and the target name.
        ClickLink(Markup(), "1001$tgtA");
        EXPECT_EQ(LastChange(), control +
                                    " -Action:\"add\" -PartnerTargetName:\"tgtA\" -ChannelType:\"sync\" "
                                    "-IP:\"10.0.3.2\" -Port:\"3260\" -Priority:\"1\"");
        EXPECT_EQ(Partners().GetChannels().at("tgtA").size(), 3u) << "rebuilt from the peer's reply";
        EXPECT_TRUE(RemoveShown("10.0.0.2")) << "the selection survives the rebuild";
        AnswerAdd("10.0.4.2", true);
        ClickLink(Markup(), "1001$tgtB");
        EXPECT_EQ(LastChange(), control +
                                    " -Action:\"add\" -PartnerTargetName:\"tgtB\" -ChannelType:\"heartbeat\" "
                                    "-IP:\"10.0.4.2\" -Port:\"3260\" -Priority:\"1\"");

        // The row of 10.0.2.2 selected shows its Remove link; the removal sends the heartbeat type.
        ClickRow("10.0.2.2");
        // A removal asks for no address, so the wait dialog is the only one to answer.
        script_.AnswerDialog([](ui::Dialog&) {});
        ClickLink(Markup(), "10.0.2.2$tgtB");
        EXPECT_EQ(LastChange(), control +
                                    " -Action:\"remove\" -PartnerTargetName:\"tgtB\" -ChannelType:\"heartbeat\" "
                                    "-IP:\"10.0.2.2\" -Port:\"3260\" -Priority:\"1\"");
        EXPECT_EQ(Markup().GetMarkupText().find("10.0.2.2"), std::string::npos);
        EXPECT_EQ(Partners().GetSelectedRow(), "10.0.2.2") << "kept as a text, matching no row now";

        // Cancel sends nothing and still rebuilds; a refusal shows the server's description.
        const size_t sent = Changes();
        const std::string readDevice = std::string("control ") + kDevice + " -GetDeviceInfo";
        // Both counts are taken before the click, because the peer's record keeps growing through
        // the whole test and only the difference tells what this step sent.
        const size_t reads = peer_.CountLines(readDevice);
        AnswerAdd(nullptr, false);
        ClickLink(Markup(), "1001$tgtA");
        EXPECT_EQ(Changes(), sent);
        EXPECT_EQ(peer_.CountLines(readDevice), reads + 1) << "the markup is rebuilt from the server";
        channels.RefuseChanges();
        ClickRow("10.0.3.2");
        // With a refusal the wait dialog may or may not appear, so its absence must not fail the
        // script.
        script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);
        script_.AnswerTaskDialog(ui::testing::PressButton(1));
        ClickLink(Markup(), "10.0.3.2$tgtA");
        // The refused change was still sent, so the count grows by one although the channel stays.
        EXPECT_EQ(Changes(), sent + 1);
        ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
        EXPECT_EQ(script_.task_dialogs_shown()[0].content, kRefusal);
        EXPECT_TRUE(Partners().GetValueObject()->GetValueText().empty()) << "the control has no value";
      },
      script_);
}

TEST_F(InterfacesListsPartnerControl, TheRemoveLinkFindsItsChannelInAnyCaseAndServerTextsStayText) {
  // The address has colons of its own, which is harmless as '$' parts the fields. The first target
  // is empty, so its tags end right after the '$'; the second is a piece of markup and has no
  // channels.
  ScriptedPartnerChannels channels(peer_, {{"", {"fe80::A$3260$yes"}, {}}, {"x'><Page>", {}, {}}});
  sheet_->Run(
      [&] {
        const std::string markup = Markup().GetMarkupText();
        EXPECT_NE(markup.find("<Hyperlink Tag='1001$'>"), std::string::npos)
            << "an empty target has no title, the link stays";
        EXPECT_NE(markup.find("x&apos;&gt;&lt;Page&gt;"), std::string::npos);
        EXPECT_EQ(markup.find("Name='fe80"), std::string::npos) << "element names are generated";
        EXPECT_NE(markup.find("Source='res://#303'></Image>fe80::A"), std::string::npos) << "\"yes\" reads as true";
        // The link as a user would have written it in another case still finds the channel.
        ui::markup::Element* link = FindTagged(Markup().GetMarkupElement(), "Hyperlink", "fe80::A$");
        ASSERT_NE(link, nullptr);
        // Changes the tag on the live element, so the click below hands the control an address in
        // a case that no channel has.
        link->SetAttribute("Tag", "FE80::a$");
        // The Remove link shows only on the selected row, so the row has to be selected before the
        // link can be clicked.
        ClickRow("fe80::A");
        script_.AnswerDialog([](ui::Dialog&) {});
        ClickLink(Markup(), "FE80::a$");
        // The address sent is the channel's own "fe80::A", not the link's "FE80::a": the link only
        // finds the channel, and the server gets its own spelling back.
        EXPECT_NE(LastChange().find("-Action:\"remove\" -PartnerTargetName:\"\" -ChannelType:\"sync\" -IP:\"fe80::A\""),
                  std::string::npos)
            << LastChange();
      },
      script_);
}

}  // namespace
