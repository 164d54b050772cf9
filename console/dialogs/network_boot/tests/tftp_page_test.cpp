// The node dialog's "gPXE" page in a real property sheet under the offscreen platform: what it
// shows of a node, and the server name and boot file typed into it reaching the service with the
// node's Edit command.
#include <gtest/gtest.h>

#include <string>

#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/tftp_page.h"
#include "console/dialogs/network_boot/tests/network_boot_node.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/wizard/property_sheet.h"

namespace {

using namespace boot_addresses;

// Sets up one reservation with a TFTP server and no boot file, and runs the page in a plain
// property sheet. That sheet does not run the command, so a test can look at the command's element
// and at the service separately and send the command itself.
class NetworkBootConfigTftpPage : public NetworkBootNodeTest {
 protected:
  void SetUp() override {
    NetworkBootNodeTest::SetUp();
    ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "lab"}, {"gateway", std::to_string(kLabGateway)},
                                          {"netmask", "4294967040"}}));
    // Comes after the subnet, because the reservation names that subnet by its gateway.
    ASSERT_TRUE(Send("CreateStaticHost", {{"gateway", std::to_string(kLabGateway)}, {"name", "diskless"},
                                          {"ipaddr", std::to_string(kLabHost)}, {"hwaddr", "00:0A:0B:0C:0D:0E"},
                                          {"tftp", "old.server"}}));
    ASSERT_EQ(config_.Load(server_), 0u) << config_.GetLastErrorText();
  }
  // Runs the page in a sheet; `use` acts on the shown page. The sheet's result.
  int RunSheet(CTFTPPage<NodeKind::kStaticHost>& page, const std::function<void(ui::PropertySheet&)>& use) {
    // The sheet is given only a pointer to the page, which the test owns and must keep alive until
    // DoModal returns.
    ui::PropertySheet sheet("Edit IP Reservation");
    sheet.AddPage(&page);
    // Queued before DoModal blocks. The cast holds because the dialog shown here is the sheet
    // itself.
    script_.AnswerDialog([&](ui::Dialog& shown) { use(static_cast<ui::PropertySheet&>(shown)); });
    return sheet.DoModal();
  }
  // Reads the service's copy, not the command's, so it shows whether anything has been sent. An
  // absent attribute gives "(none)", an empty one "".
  std::string HostAttribute(const char* name) {
    CLVResponse reply;
    LumivaneFacade::GetDHCPConfig(node_.host(), &reply, 0);
    return reply.GetElement("configuration").GetChild("//host").GetAttribute(name, "(none)");
  }

  DhcpConfiguration config_;
};

// Follows typed text in two stages: OK puts it into the command's element, and only running the
// command takes it to the service.
TEST_F(NetworkBootConfigTftpPage, TypedServerAndBootFileTravelWithTheEditCommand) {
  SharedPtr<CDhcpCommand> edit = config_.EditStaticHost(0, kLabHost);
  ASSERT_NE(edit.Get(), nullptr);
  CTFTPPage<NodeKind::kStaticHost> page(edit);
  std::string shownServer;
  std::string serverLabel;
  const int result = RunSheet(page, [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.GetActivePage(), &page);
    EXPECT_EQ(page.title(), "gPXE") << "the template's caption on the tab";
    shownServer = page.GetDlgItemText(CTFTPPage<NodeKind::kStaticHost>::kServerEdit);
    serverLabel = page.GetDlgItemText(node_control::kTftpServerLabel);
    EXPECT_EQ(page.GetDlgItemText(node_control::kBootFileLabel), "Boot File Name");
    EXPECT_EQ(page.GetDlgItemText(CTFTPPage<NodeKind::kStaticHost>::kBootFileEdit), "") << "no boot file yet";
    ui::Window* server = page.GetDlgItem(CTFTPPage<NodeKind::kStaticHost>::kServerEdit);
    // Emptied first so that the typed text replaces "old.server" and is not mixed with it.
    server->SetText("");
    // The space is deliberate: the text must arrive as typed, neither trimmed nor cut at the
    // blank.
    ui::testing::TypeText(*server, "boot server.lab");
    ui::testing::TypeText(*page.GetDlgItem(CTFTPPage<NodeKind::kStaticHost>::kBootFileEdit), "pxe\\undionly.kpxe");
    ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("dialogs", "tftp_page"));
    EXPECT_TRUE(sheet.PressButton(ui::psbtn::kOk));
  });
  EXPECT_EQ(result, ui::id::kOk);
  EXPECT_EQ(shownServer, "old.server");
  EXPECT_EQ(serverLabel, "TFTP Server");
  EXPECT_EQ(edit->GetElement().GetAttribute("tftp", ""), "boot server.lab") << "OK on the page saves it";
  EXPECT_EQ(edit->GetElement().GetAttribute("bootfile", ""), "pxe\\undionly.kpxe");
  EXPECT_EQ(HostAttribute("tftp"), "old.server") << "nothing is sent before the command runs";

  // The steps run in this order and each must return 0. After ProcessResult the console's copy has
  // to match the service's document, as the last check shows.
  ASSERT_EQ(edit->Prepare(), 0u);
  ASSERT_EQ(edit->Execute(), 0u);
  ASSERT_EQ(edit->ProcessResult(), 0u);
  EXPECT_EQ(HostAttribute("tftp"), "boot server.lab");
  EXPECT_EQ(HostAttribute("bootfile"), "pxe\\undionly.kpxe");
  EXPECT_EQ(HostAttribute("hwaddr"), "00:0A:0B:0C:0D:0E") << "the other attributes travel along";
  EXPECT_EQ(Canonical(config_.GetRoot()), ServiceDocument());
}

// The first sheet closes with OK on an emptied edit, the second with Cancel after typing.
TEST_F(NetworkBootConfigTftpPage, AnEmptiedServerStaysAsAnEmptyAttributeAndCancelKeepsTheNode) {
  SharedPtr<CDhcpCommand> edit = config_.EditStaticHost(0, kLabHost);
  CTFTPPage<NodeKind::kStaticHost> page(edit);
  EXPECT_EQ(RunSheet(page, [&](ui::PropertySheet& sheet) {
              page.SetDlgItemText(CTFTPPage<NodeKind::kStaticHost>::kServerEdit, "");
              EXPECT_TRUE(sheet.PressButton(ui::psbtn::kOk));
            }),
            ui::id::kOk);
  EXPECT_TRUE(edit->GetElement().HasAttribute("tftp"));
  // The default "(none)" would show up if the attribute were missing, so "" proves that it is
  // there and empty.
  EXPECT_EQ(edit->GetElement().GetAttribute("tftp", "(none)"), "");
  // The reservation had no boot file. Saving writes both edits, so the blank one creates an empty
  // attribute.
  EXPECT_EQ(edit->GetElement().GetAttribute("bootfile", "(none)"), "") << "both are written";

  // The first command was never executed, so a new edit starts from "old.server" again: each
  // command works on its own copy.
  SharedPtr<CDhcpCommand> other = config_.EditStaticHost(0, kLabHost);
  CTFTPPage<NodeKind::kStaticHost> cancelled(other);
  EXPECT_EQ(RunSheet(cancelled, [&](ui::PropertySheet& sheet) {
              cancelled.SetDlgItemText(CTFTPPage<NodeKind::kStaticHost>::kServerEdit, "typed");
              EXPECT_TRUE(sheet.PressButton(ui::psbtn::kCancel));
            }),
            ui::id::kCancel);
  EXPECT_EQ(other->GetElement().GetAttribute("tftp", ""), "old.server") << "Cancel saves nothing";
  // After OK this attribute exists even when blank. Its absence here shows that Cancel skipped the
  // save altogether.
  EXPECT_FALSE(other->GetElement().HasAttribute("bootfile"));
}

}  // namespace
