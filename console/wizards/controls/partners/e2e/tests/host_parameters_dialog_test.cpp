// The partner host dialog in a real window, opened from the hosts list of a wizard working with
// node 1 of StorageNodes, with the message boxes answered by script: what a new host proposes,
// a partner taken after a real login to node 2, and the refusals that keep the dialog open
// (entries missing, a wrong password, a host nobody serves on 127.B.0.3, the wizard's own server
// and a loopback one, a host already listed).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/model/configuration_manager.h"
#include "console/model/network_interface_address.h"
#include "console/services/options/options_history.h"
#include "console/wizards/controls/partners/control_hosts_list_record.h"
#include "console/wizards/controls/partners/e2e/tests/partner_hosts_support.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using namespace partner_hosts_testing;
using Dialog = HostsParametersDialog;

// Adds a reader for the first row's title to the shared fixture. The tests keep one order:
// PreparePage, then parameters the page is to read, then the scripted answers, then sheet->Run,
// whose lambda holds the checks that need live controls.
class PartnerHostsDialog : public PartnerHostsFixture {
 protected:
  // Gives an empty string when the list has no first row, so a missing row shows up as a failed
  // comparison and not as a null dereference. The static_cast checks nothing: it relies on the
  // list's records being ControlHostsListRecord objects.
  std::string Row0Title() {
    const ui::ReportRow* row = List().GetRow(0);
    return row != nullptr ? static_cast<const ControlHostsListRecord*>(row->record)->GetTitle()
                          : std::string();
  }
};

TEST_F(PartnerHostsDialog, ANewHostProposesTheDefaultLoginAndAPartnerIsTakenAfterARealLogin) {
  PreparePage(HostsPage(true));
  ui::testing::ModalScript script;
  sheet->Run([&] {
    // The inner lambda drives the open dialog. Its OK closes the dialog only because the login to
    // node 2 succeeds, so what the list made of the entries is checked after RunHostDialog
    // returns.
    RunHostDialog(script, WizardControlHostsList::kAdd, [&](Dialog& dialog) {
      auto* choices = dialog.GetControl<ui::ComboBox>(Dialog::kAuthenticationCombo);
      EXPECT_EQ(choices->GetCurSel(), Dialog::kDefaultCredentials);
      EXPECT_EQ(choices->GetCount(), 4);
      EXPECT_EQ(dialog.GetDlgItemText(Dialog::kPortEdit), "3261");
      EXPECT_EQ(dialog.GetDlgItemText(Dialog::kNameEdit), "root") << "the connection options' login";
      EXPECT_EQ(dialog.GetDlgItemText(Dialog::kSecretEdit), kPassword);
      // With the default credentials the login is shown but locked: the fields are filled from the
      // connection options and the user cannot type over them.
      for (int id : {Dialog::kNameEdit, Dialog::kSecretEdit, Dialog::kNameLabel}) {
        EXPECT_FALSE(dialog.GetDlgItem(id)->IsEnabled()) << id;
      }
      EXPECT_FALSE(dialog.GetDlgItem(Dialog::kMutualChapBox)->IsVisible());
      // Only the host is entered. Port, name and password stay as proposed, so the parameters
      // compared below show what the proposal itself turns into.
      dialog.SetDlgItemText(Dialog::kHostCombo, StorageNodes::AddressOf(2));
      EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "host_parameters_dialog")));
      dialog.PressButton(ui::id::kOk);
    });
    // The script was given no answers in this test, so the login has to pass without a single
    // message box.
    EXPECT_EQ(script.task_dialogs_shown().size(), 0u);
    ASSERT_EQ(List().GetRowCount(), 2);
    // Row 0 is the local host, so the new partner is row 1. The null check must stay an ASSERT
    // because the set is dereferenced further down.
    const SharedHostParameters set = Hosts().GetHostParameters(List().GetRow(1)->record);
    ASSERT_NE(set.Get(), nullptr);
    // The whole set is compared, so a missing or an additional key fails as well. The CHAP and
    // peer keys are present even though unused, empty or "false". The default choice is stored as
    // authentication type 1 with the login filled in, and defaultCredentials tells it from a typed
    // one.
    const HostParameters expected = {
        {"hostName", StorageNodes::AddressOf(2)}, {"port", "3261"}, {"authenticationType", "1"},
        {"chapName", ""}, {"chapSecret", ""}, {"mutualCHAP", "false"}, {"peerName", ""},
        {"peerSecret", ""}, {"secureChannel", "false"}, {"userName", "root"},
        {"password", kPassword}, {"hostIP", StorageNodes::AddressOf(2)},
        {"defaultCredentials", "true"}};
    EXPECT_EQ(*set, expected);
    // The port and the password probed next are values of the very same set, so these checks show
    // that HasHost compares hosts and does not match just any stored value.
    EXPECT_TRUE(Hosts().HasHost(StorageNodes::AddressOf(2)));
    EXPECT_FALSE(Hosts().HasHost("3261")) << "a port is no host";
    EXPECT_FALSE(Hosts().HasHost(kPassword)) << "a secret is never compared";
    EXPECT_FALSE(Hosts().HasHost(""));
    // What the list asked node 2 for: the one address it serves, with its interface's mask.
    NetworkInterfaceAddresses interfaces;
    // The login is rebuilt from the stored parameters alone, which shows that they are enough to
    // reach the partner again once the dialog is gone.
    const HostLoginData login = host_parameters::LoginOf(*set);
    ASSERT_TRUE(controller_.GetHostNetworkInterfaces(NodeHost(2), &login, interfaces));
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces.begin()->first, StorageNodes::AddressOf(2));
    EXPECT_EQ(interfaces.begin()->second.mask, "255.0.0.0");
  }, script);
  // Read after the sheet has finished: the accepted host must stand first in the history, and the
  // null check comes before front() is used.
  const auto history = GetConfigurationManager().GetHistoryOptions().GetHistory(Dialog::kHistoryKey);
  ASSERT_NE(history.Get(), nullptr);
  EXPECT_EQ(history->front(), StorageNodes::AddressOf(2));
}

TEST_F(PartnerHostsDialog, EachRefusalKeepsTheDialogOpenWithItsMessage) {
  // A server that takes the login on a loopback address of the form the console calls its own.
  os::testing::TempFolder loopbackData;
  // Declared after its data folder, so it is destroyed before the folder is.
  storage_service::StorageNode loopback(storage_service::testing::LoopbackNodeSettings(loopbackData.path()));
  std::string error;
  ASSERT_TRUE(loopback.Start(&error)) << error;

  // One press of OK: what is typed and the exact message expected. The name and secret are used
  // only when the choice is not kDefaultCredentials; the other entries leave them empty.
  struct Attempt {
    std::string host;
    std::string port;
    int choice;
    std::string name, secret;
    const char* message;
  };
  // Each entry is wrong in one respect only, so its message tells which check stopped it. For
  // example, an empty name comes with the secret "x" to reach the user name check, and "root" with
  // an empty secret reaches the password or the CHAP secret check.
  const std::vector<Attempt> attempts = {
      {"", "3261", Dialog::kDefaultCredentials, "", "", "The partner host is not specified."},
      {"  ", "3261", Dialog::kDefaultCredentials, "", "", "The partner host is not specified."},
      {StorageNodes::AddressOf(2), "", Dialog::kDefaultCredentials, "", "", "The partner's port is not specified."},
      {StorageNodes::AddressOf(2), "3261", Dialog::kBasic, "", "x", "The user name is not specified."},
      {StorageNodes::AddressOf(2), "3261", Dialog::kBasic, "root", "", "The password is not specified."},
      {StorageNodes::AddressOf(2), "3261", Dialog::kChap, "root", "", "The CHAP secret is not specified."},
      {StorageNodes::AddressOf(2), "3261", Dialog::kBasic, "root", "wrong",
       "The partner host refused the login: the user name or the password is incorrect."},
      {StorageNodes::AddressOf(3), "3261", Dialog::kDefaultCredentials, "", "",
       "The partner host cannot be reached."},
      {StorageNodes::AddressOf(1), "3261", Dialog::kDefaultCredentials, "", "",
       "This host is the server the wizard works on: it cannot be its own partner."},
      {StorageNodes::AddressOf(1) + " ", "3261", Dialog::kDefaultCredentials, "", "",
       "This host is the server the wizard works on: it cannot be its own partner."},
      // The login reads an address up to the first blank and goes to the wizard's server.
      {StorageNodes::AddressOf(1) + " x", "3261", Dialog::kDefaultCredentials, "", "",
       "This host is the server the wizard works on: it cannot be its own partner."},
      {StorageNodes::AddressOf(1) + "\t<b>", "3261", Dialog::kDefaultCredentials, "", "",
       "This host is the server the wizard works on: it cannot be its own partner."},
      {"127.0.0.1", std::to_string(loopback.control_port()), Dialog::kDefaultCredentials, "", "",
       "This host is the server the wizard works on: it cannot be its own partner."},
  };
  PreparePage(HostsPage(true));
  ui::testing::ModalScript script;
  // One answer for each refusal: the 13 attempts plus the 3 spellings of a listed host further
  // down make 16. A case added to either loop needs its answer counted here; AddPartner in between
  // uses none.
  for (size_t i = 0; i < attempts.size() + 3; ++i) script.AnswerTaskDialog(PressOk());
  sheet->Run([&] {
    RunHostDialog(script, WizardControlHostsList::kAdd, [&](Dialog& dialog) {
      for (const Attempt& attempt : attempts) {
        // The choice comes before the name and secret because it changes those fields: switching
        // from the default credentials to CHAP, for one, empties the proposed name.
        ChooseAuthentication(dialog, attempt.choice);
        dialog.SetDlgItemText(Dialog::kHostCombo, attempt.host);
        dialog.SetDlgItemText(Dialog::kPortEdit, attempt.port);
        // Under the default credentials these fields are disabled, so the attempt leaves the
        // proposed login in place.
        if (attempt.choice != Dialog::kDefaultCredentials) {
          dialog.SetDlgItemText(Dialog::kNameEdit, attempt.name);
          dialog.SetDlgItemText(Dialog::kSecretEdit, attempt.secret);
        }
        // The count taken before OK proves that this press brought exactly one new box. Without
        // it, back() could return the message of the previous attempt and hide a missing refusal.
        const size_t shown = script.task_dialogs_shown().size();
        dialog.PressButton(ui::id::kOk);
        ASSERT_EQ(script.task_dialogs_shown().size(), shown + 1) << attempt.host;
        EXPECT_EQ(script.task_dialogs_shown().back().content, attempt.message) << attempt.host;
        EXPECT_TRUE(dialog.IsCreated()) << "the dialog stays open";
      }
      // One dialog served all attempts; only Cancel ends it, so the row count below covers the
      // whole series.
      dialog.PressButton(ui::id::kCancel);
    });
    EXPECT_EQ(List().GetRowCount(), 1) << "nothing refused was added";
    AddPartner(script, StorageNodes::AddressOf(2));
    ASSERT_EQ(List().GetRowCount(), 2);
    RunHostDialog(script, WizardControlHostsList::kAdd, [&](Dialog& dialog) {
      // A blank or further text after the address must not make a listed host look new, so all
      // three spellings have to meet the same refusal.
      for (const std::string& host : {StorageNodes::AddressOf(2), StorageNodes::AddressOf(2) + " ",
                                      StorageNodes::AddressOf(2) + " y"}) {
        dialog.SetDlgItemText(Dialog::kHostCombo, host);
        dialog.PressButton(ui::id::kOk);
        ASSERT_TRUE(dialog.IsCreated()) << "[" << host << "] was taken twice";
        EXPECT_EQ(script.task_dialogs_shown().back().content, "This host is already in the list.");
      }
      dialog.PressButton(ui::id::kCancel);
    });
    EXPECT_EQ(List().GetRowCount(), 2);
  }, script);
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(PartnerHostsDialog, ChapShowsItsOptionsAndMutualChapEnablesThePeerFields) {
  PreparePage(HostsPage(true));
  ui::testing::ModalScript script;
  sheet->Run([&] {
    RunHostDialog(script, WizardControlHostsList::kAdd, [&](Dialog& dialog) {
      // The dialog stays open while the choice moves from the default credentials to CHAP and then
      // to anonymous, so the fields have to follow each change and not just the state at opening.
      ChooseAuthentication(dialog, Dialog::kChap);
      EXPECT_TRUE(dialog.GetDlgItem(Dialog::kMutualChapBox)->IsVisible());
      EXPECT_TRUE(dialog.GetDlgItem(Dialog::kNameEdit)->IsEnabled());
      EXPECT_EQ(dialog.GetDlgItemText(Dialog::kNameEdit), "");
      EXPECT_EQ(dialog.GetDlgItemText(Dialog::kNameLabel), "CHAP name:");
      EXPECT_FALSE(dialog.GetDlgItem(Dialog::kPeerNameEdit)->IsEnabled());
      // The peer name was locked a line earlier; this click is the only change in between, so it
      // alone must unlock the field.
      dialog.GetControl<ui::CheckBox>(Dialog::kMutualChapBox)->Click();
      EXPECT_TRUE(dialog.GetDlgItem(Dialog::kPeerNameEdit)->IsEnabled());
      EXPECT_TRUE(dialog.GetDlgItem(Dialog::kSecureChannelBox)->IsEnabled());
      ChooseAuthentication(dialog, Dialog::kAnonymous);
      EXPECT_FALSE(dialog.GetDlgItem(Dialog::kNameEdit)->IsVisible());
      EXPECT_FALSE(dialog.GetDlgItem(Dialog::kMutualChapBox)->IsVisible());
      dialog.PressButton(ui::id::kCancel);
    });
    EXPECT_EQ(List().GetRowCount(), 1) << "Cancel adds nothing";
  }, script);
}

TEST_F(PartnerHostsDialog, TheWizardsOwnServerIsRefusedAlsoWhenItCannotListItsInterfaces) {
  // The wizard works with a server that takes the login but answers no interface list.
  test_support::ControlPeerOptions options = test_support::ControlPeerOptions::OnNode(3);
  // The same password as the default login, so that the dialog's login succeeds and the refusal
  // can only come from the check for the wizard's own server.
  options.password = kPassword;
  test_support::ScriptedControlPeer peer(options);
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::Login(NodeHost(3), &reply, "root", kPassword), 0);
  ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  PreparePage(HostsPage(true));
  // Moves the wizard from node 1 to node 3. This has to happen before Run, since the list's first
  // row is made from this parameter.
  Context().SetParameterValue("hostName", StorageNodes::AddressOf(3));
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(PressOk());
  sheet->Run([&] {
    ASSERT_EQ(List().GetRowCount(), 1);
    // Confirms that the list took node 3 as the local host; otherwise the refusal below would not
    // be about the wizard's own server.
    EXPECT_EQ(Row0Title(), NodeHost(3).GetValueText());
    RunHostDialog(script, WizardControlHostsList::kAdd, [&](Dialog& dialog) {
      dialog.SetDlgItemText(Dialog::kHostCombo, StorageNodes::AddressOf(3));
      dialog.PressButton(ui::id::kOk);
      ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << "the login itself was taken";
      EXPECT_EQ(script.task_dialogs_shown()[0].content,
                "This host is the server the wizard works on: it cannot be its own partner.");
      dialog.PressButton(ui::id::kCancel);
    });
    EXPECT_EQ(List().GetRowCount(), 1);
  }, script);
  EXPECT_EQ(script.unanswered(), 0);
}

}  // namespace
