// The replication interfaces dialog and its add-interface dialog under the offscreen platform,
// against a mirrored device on the scripted control-protocol peer: the partners' channels it
// shows, the changes its links send (the peer's record holds each control line) and the page
// rebuilt from the peer's new reply, a refusal shown, and the add dialog's checks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "console/dialogs/replication/modify_network_interface_dialog.h"
#include "console/dialogs/replication/replication_interfaces_dialog.h"
#include "console/dialogs/replication/tests/markup_links.h"
#include "console/dialogs/replication/tests/scripted_partner_channels.h"
#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/console_images.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/messages.h"
#include "tests/support/temporary_folder.h"

namespace {

using namespace partner_channels_testing;

// Each test gets its own peer, facade login and device record, while the language, the icons and
// the transform table are loaded once for the suite. A test queues its answers in script_ and then
// opens the dialog through RunDialog. What went over the wire is read back from the peer's record
// with Changes and LastLine.
class InterfacesListsReplicationDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder object outlives this function and XDG_CONFIG_HOME keeps naming it in
    // every later test. The variable is set before the application and the localization manager
    // are first used here.
    static test_support::TemporaryFolder home("lumivane-replication-interfaces");
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    UseConsoleThemeIcons();
    CLVConnectTransformTo::LoadTable();
  }
  // The order matters: the peer must be started before its address and port can go into server_,
  // and the login must succeed before a dialog sends anything. A failed ASSERT_ here skips the
  // test body, but TearDown still runs.
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    server_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    CLVResponse reply;
    // Two separate checks: the return value 0 says the exchange itself worked, and IsOK says the
    // peer accepted the login.
    ASSERT_EQ(LumivaneFacade::Login(server_, &reply, "root", peer_.password()), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    device_.SetParameter("DeviceId", kDevice);
  }
  void TearDown() override {
    // The client side closes first, while the peer is still there to talk to.
    LumivaneFacade::Shutdown();
    peer_.Stop();
  }
  // Runs the dialog; `act` works on it while it shows, then it is closed.
  void RunDialog(const std::function<void(ReplicationInterfacesDialog&)>& act) {
    // Queued before DoModal, which blocks until the dialog ends; the answer runs inside that call,
    // so the captured references are still valid. The cast to a reference throws if some other
    // dialog comes up.
    script_.AnswerDialog([&](ui::Dialog& shown) {
      auto& dialog = dynamic_cast<ReplicationInterfacesDialog&>(shown);
      act(dialog);
      // `act` may have ended the dialog itself; otherwise Cancel is what lets DoModal return.
      if (dialog.IsCreated()) dialog.PressButton(ui::id::kCancel);
    });
    ReplicationInterfacesDialog(server_, device_).DoModal();
  }
  // The add dialog's answer: the fields as given, then OK (or Cancel when `address` is null).
  void AnswerAdd(const char* address, const char* port, bool heartbeat) {
    // Captured by value because the answer runs after this function has returned. That copies the
    // pointers and not the texts, so callers must pass strings that live on, such as literals.
    script_.AnswerDialog([=](ui::Dialog& dialog) {
      if (address == nullptr) {
        dialog.PressButton(ui::id::kCancel);
        return;
      }
      dialog.SetDlgItemText(ModifyNetworkInterfaceDialog::kAddress, address);
      if (port != nullptr) dialog.SetDlgItemText(ModifyNetworkInterfaceDialog::kPort, port);
      dialog.CheckDlgButton(ModifyNetworkInterfaceDialog::kHeartbeat, heartbeat ? 1 : 0);
      dialog.PressButton(ui::id::kOk);
    });
  }
  // Adds and removals count alike, and so does a change the peer refuses, since the line was
  // received all the same.
  size_t Changes() const { return peer_.CountLines(std::string("control ") + kDevice + " -AddRemovePartnerInterface"); }
  // The last change the peer received.
  std::string LastLine() const {
    const std::vector<std::string> lines = peer_.Lines();
    // Searched from the end, because the dialog asks the peer for a new reply after a change and
    // the change is then not the last line. Without any change the result is an empty string.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->find(" -AddRemovePartnerInterface") != std::string::npos) return *line;
    }
    return {};
  }

  test_support::ScriptedControlPeer peer_;
  HostID server_;
  Device device_;
  ui::testing::ModalScript script_;
};

// One dialog session is followed from start to end, so each step builds on the state the former
// left. The count of changes goes 1, 2 for the adds, 3, 4 for the removals, stays 4 on Cancel and
// reaches 5 with the refused removal.
TEST_F(InterfacesListsReplicationDialog, ChannelsAreAddedAndRemovedWithTheControlLineAndThePageShowsTheNewReply) {
  ScriptedPartnerChannels channels(
      peer_, {{"iqn.tgtA", {"127.1.0.2$3260$1", "127.1.0.4$3270$0"}, {}}, {"iqn.<tgtB>", {}, {"127.1.0.3$3260$1"}}});
  const std::string control = std::string("control ") + kDevice + " -AddRemovePartnerInterface:\"\"";
  RunDialog([&](ReplicationInterfacesDialog& dialog) {
    EXPECT_EQ(dialog.GetText(), "Replication Node Interfaces");
    EXPECT_EQ(ui::GetWindowIcon(dialog, ui::WindowIconSize::kSmall).size(), (ui::Size{16, 16})) << "icon 303";
    MarkupStatic& page = *dialog.GetPage();
    // The at() calls below need both partners. A failed ASSERT_ leaves this lambda alone, so
    // RunDialog still closes the dialog.
    ASSERT_EQ(dialog.GetChannels().size(), 2u);
    EXPECT_EQ(dialog.GetChannels().at("iqn.tgtA"),
              (std::vector<PartnerChannel>{{"127.1.0.2", "3260", PartnerChannel::kSync, "1"},
                                           {"127.1.0.4", "3270", PartnerChannel::kSync, "0"}}));
    const std::string& markup = page.GetMarkupText();
    // The channel with priority 1 carries image 303, the one with priority 0 image 302.
    EXPECT_NE(markup.find("Source='303'></Image>127.1.0.2"), std::string::npos);
    EXPECT_NE(markup.find("Source='302'></Image>127.1.0.4"), std::string::npos);
    // The angle brackets are in the target name for this check: unescaped they would be read as
    // markup. The links and control lines below carry the same name unescaped.
    EXPECT_NE(markup.find("iqn.&lt;tgtB&gt;"), std::string::npos) << "a server text is shown as text";
    EXPECT_EQ(markup.find("Name='127"), std::string::npos) << "element names are generated";
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "replication_interfaces")));

    // A heartbeat channel for the second partner, then a synchronisation channel for the first.
    AnswerAdd("10.20.0.7", "3261", true);
    // Answers are used in the order the dialogs appear, the add dialog first and then this one.
    // The empty answer presses nothing and leaves the wait dialog to end by itself.
    script_.AnswerDialog([](ui::Dialog&) {});  // the wait dialog
    // A link is a command and a target name joined by $: 1001 opens the add dialog, while an
    // address in its place removes that channel.
    ClickLink(page, "1001$iqn.<tgtB>");
    ASSERT_EQ(Changes(), 1u);
    EXPECT_EQ(LastLine(), control +
                              " -Action:\"add\" -PartnerTargetName:\"iqn.<tgtB>\" -ChannelType:\"heartbeat\" "
                              "-IP:\"10.20.0.7\" -Port:\"3261\" -Priority:\"1\"");
    EXPECT_NE(page.GetMarkupText().find("10.20.0.7"), std::string::npos) << "rebuilt from the peer's new reply";
    AnswerAdd("10.20.0.8", nullptr, false);
    script_.AnswerDialog([](ui::Dialog&) {});
    ClickLink(page, "1001$iqn.tgtA");
    ASSERT_EQ(Changes(), 2u);
    EXPECT_EQ(LastLine(), control +
                              " -Action:\"add\" -PartnerTargetName:\"iqn.tgtA\" -ChannelType:\"sync\" "
                              "-IP:\"10.20.0.8\" -Port:\"3260\" -Priority:\"1\"");
    // Two channels from the first reply and the one just added make three.
    ASSERT_EQ(dialog.GetChannels().at("iqn.tgtA").size(), 3u) << page.GetMarkupText();

    // Remove finds its channel in any case, with the channel's own port, type and priority.
    script_.AnswerDialog([](ui::Dialog&) {});
    ClickLink(page, "127.1.0.4$iqn.tgtA");
    ASSERT_EQ(Changes(), 3u);
    // The link named just the address and the target, so port 3270 and priority 0 come from the
    // channel the dialog holds.
    EXPECT_EQ(LastLine(), control +
                              " -Action:\"remove\" -PartnerTargetName:\"iqn.tgtA\" -ChannelType:\"sync\" "
                              "-IP:\"127.1.0.4\" -Port:\"3270\" -Priority:\"0\"");
    EXPECT_EQ(page.GetMarkupText().find("127.1.0.4"), std::string::npos);
    script_.AnswerDialog([](ui::Dialog&) {});
    ClickLink(page, "127.1.0.3$iqn.<tgtB>");
    EXPECT_EQ(LastLine(), control +
                              " -Action:\"remove\" -PartnerTargetName:\"iqn.<tgtB>\" -ChannelType:\"heartbeat\" "
                              "-IP:\"127.1.0.3\" -Port:\"3260\" -Priority:\"1\"");

    // Cancel sends nothing; a refusal shows the server's description.
    AnswerAdd(nullptr, nullptr, false);
    // No wait dialog is queued here: Cancel ends the step before anything is sent.
    ClickLink(page, "1001$iqn.tgtA");
    EXPECT_EQ(Changes(), 4u);
    channels.RefuseChanges();
    script_.AnswerDialog([](ui::Dialog&) {});
    // The refusal arrives after the wait dialog, so its message is queued second.
    script_.AnswerTaskDialog(ui::testing::PressButton(1));
    ClickLink(page, "127.1.0.2$iqn.tgtA");
    EXPECT_EQ(Changes(), 5u);
    ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script_.task_dialogs_shown()[0].content, kRefusal);
    EXPECT_NE(page.GetMarkupText().find("127.1.0.2"), std::string::npos) << "the channel stays";
  });
  // Zero proves that every queued dialog did come up, the wait dialogs included.
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(InterfacesListsReplicationDialog, TheAddDialogRefusesWhatIsNoInterface) {
  const struct {
    const char* address;
    const char* port;
    const char* message;  // null: accepted
  } cases[] = {
      {"127.0.0.5", "3260", "IP Address is not set"},
      {"", "3260", "IP Address is not set"},
      {"0.0.0.0", "3260", "Incorrect IP Address Value"},
      {"10.0.0.1", "", "Port Number is not set"},
      {"10.0.0.1", "0", "Incorrect Port Number Value"},
      {"10.0.0.1", "65536", "Incorrect Port Number Value"},
      {"127.0.0.0", "65535", nullptr},
  };
  for (const auto& c : cases) {
    // A script of its own for each case, so task_dialogs_shown starts empty and its entry 0
    // belongs to this case.
    ui::testing::ModalScript script;
    std::string defaultPort, caption, shownMessage;
    script.AnswerDialog([&](ui::Dialog& dialog) {
      defaultPort = dialog.GetDlgItemText(ModifyNetworkInterfaceDialog::kPort);
      caption = dialog.GetText();
      dialog.SetDlgItemText(ModifyNetworkInterfaceDialog::kAddress, c.address);
      dialog.SetDlgItemText(ModifyNetworkInterfaceDialog::kPort, c.port);
      if (c.message == nullptr) {
        EXPECT_TRUE(
            ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "add_interface_dialog")));
      }
      dialog.PressButton(ui::id::kOk);
      // After a refusal the dialog stays open with result 0, and Cancel is needed to end DoModal;
      // hence the kCancel expected below. An accepted entry has already set a result, so this is
      // skipped.
      if (dialog.IsCreated() && dialog.result() == 0) dialog.PressButton(ui::id::kCancel);
    });
    // The accepted case shows no message, so this answer may stay unused.
    script.AnswerTaskDialog(ui::testing::PressButton(1), ui::testing::kMayNotCome);
    ModifyNetworkInterfaceDialog dialog;
    const int result = dialog.DoModal();
    EXPECT_EQ(defaultPort, "3260");
    EXPECT_EQ(caption, "Add Interface");
    if (c.message == nullptr) {
      EXPECT_EQ(result, ui::id::kOk) << c.address;
      EXPECT_EQ(dialog.GetAddress().GetValueText(), c.address);
      EXPECT_EQ(dialog.GetPort().GetValueText(), c.port);
      EXPECT_TRUE(script.task_dialogs_shown().empty());
      continue;
    }
    EXPECT_EQ(result, ui::id::kCancel) << c.address << ":" << c.port;
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << c.address << ":" << c.port;
    EXPECT_EQ(script.task_dialogs_shown()[0].content, c.message) << c.address << ":" << c.port;
    EXPECT_EQ(script.task_dialogs_shown()[0].title, "Network Interface Error");
  }
}

}  // namespace
