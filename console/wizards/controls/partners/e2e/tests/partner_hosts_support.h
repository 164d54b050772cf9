#pragma once

// What the partner controls' tests against storage nodes share: storage nodes on 127.B.0.N
// that take the console's default login (the password handed to both through the
// environment, as a local node hands it to the console), the console's controller and
// facade, and a wizard sheet whose page holds a hosts list working with node 1. Header only.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/shell/console_images.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/partners/hosts_parameters_dialog.h"
#include "console/wizards/controls/partners/partner_controls.h"
#include "console/wizards/controls/partners/wizard_control_hosts_list.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/storage_nodes.h"
#include "tests/support/temporary_folder.h"

namespace partner_hosts_testing {

using test_support::StorageNodes;

// The default login's password of the console and of every node the tests start.
inline constexpr char kPassword[] = "partner-hosts-secret";
inline constexpr int kControlPort = StorageNodes::kControlPort;

// Before the console's options or a node exist: the console's settings in a folder of their
// own, and the password both sides take.
inline void PrepareConsoleAndNodes() {
  static test_support::TemporaryFolder home("lumivane-partner-hosts");
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  setenv("LUMIVANE_REGISTRY_DIR", home.Path("registry").c_str(), 1);
  setenv("LUMIVANE_CONTROL_PASSWORD", kPassword, 1);
}

inline HostID NodeHost(size_t n) {
  return HostID(StorageNodes::AddressOf(n), std::to_string(kControlPort));
}

inline ui::testing::TaskDialogAnswer PressOk() {
  ui::testing::TaskDialogAnswer answer;
  answer.button = 1;
  return answer;
}

// A page with the hosts list: the local host first, two partners with their credentials and
// priorities, and the given further description (existing hosts).
inline std::string HostsPage(bool localHost, const std::string& more = "") {
  return std::string(R"(<page name="hosts"><controls><hostsList id="hosts" paramName="HostsCount" defaultLocalHost=")")
      .append(localHost ? "true" : "false")
      .append(R"(">
    <caption localizable="false">Partner hosts:</caption>
    <position height="190"/>
    <listColumnItems><itemColumn>Number</itemColumn><itemColumn>IDS_PARTNER_HOST_NAME</itemColumn></listColumnItems>
    <HostsItems>
      <HostItem hostName="Partner1Host" port="Partner1Port" authenticationType="Partner1Auth"
                userName="Partner1User" password="Partner1Key" chapName="Partner1ChapName"
                chapSecret="Partner1ChapSecret"/>
      <HostItem hostName="Partner2Host" port="Partner2Port" authenticationType="Partner2Auth"
                userName="Partner2User" password="Partner2Password"/>
    </HostsItems>
    <Priorities><Priority hostName="none" priority="LocalPriority"/>
      <Priority hostName="Partner1Host" priority="Partner1Priority"/>
      <Priority hostName="Partner2Host" priority="Partner2Priority"/></Priorities>)")
      .append(more)
      .append("</hostsList></controls></page>");
}

// Nodes 1 to `count` on their loopback addresses, node 1 logged in as the wizard's server, and
// a sheet of the hosts page working with it.
class PartnerHostsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareConsoleAndNodes();
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    UseConsoleThemeIcons();
    InstallWizardExpressionItems();
    InstallPartnerControls();
    CLVConnectTransformTo::LoadTable();
    LumivaneFacade::Initialise(Profile::kConsole);
    SetFrontController(&controller_);
    test_support::NodeOptions options;
    options.demo_image_mib.reset();
    nodes_ = std::make_unique<StorageNodes>(NodeCount(), options);
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::Login(NodeHost(1), &reply, "root", kPassword), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    sheet = std::make_unique<ControlsSheet>();
  }
  void TearDown() override {
    sheet.reset();
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    nodes_.reset();
  }
  virtual size_t NodeCount() const { return 2; }

  // The sheet with the page, working with node 1.
  void PreparePage(const std::string& page) {
    sheet->AddPage(page);
    sheet->AddPage(R"(<page name="next"/>)");
    Context().SetParameterValue("hostName", StorageNodes::AddressOf(1));
    Context().SetParameterValue("port", std::to_string(kControlPort));
  }
  WizardExecutionContext& Context() { return *sheet->wizard.GetExecutionContext(); }
  WizardControlHostsList& Hosts() { return sheet->ControlOf<WizardControlHostsList>(0, "hosts"); }
  ui::ReportControl& List() { return *Hosts().GetListWindow(); }

  // Presses the list's Add (or Edit) button; `fill` works on the host dialog once it shows,
  // which it ends (OK or Cancel) itself. A button that opens no dialog fails the test.
  void RunHostDialog(ui::testing::ModalScript& script, WizardControlHostsList::Button button,
                     const std::function<void(HostsParametersDialog&)>& fill) {
    bool shown = false;
    script.AnswerDialog([fill, &shown](ui::Dialog& dialog) {
      shown = true;
      auto* host = dynamic_cast<HostsParametersDialog*>(&dialog);
      ASSERT_NE(host, nullptr);
      fill(*host);
      if (host->IsCreated() && host->result() == 0) host->EndDialog(ui::id::kCancel);
    });
    Hosts().GetButton(button)->Click();
    EXPECT_TRUE(shown) << "the button opened no host dialog: the test's checks never ran";
  }
  // Adds a partner by its address with the default login, as a user accepts the dialog's
  // proposal.
  void AddPartner(ui::testing::ModalScript& script, const std::string& address) {
    RunHostDialog(script, WizardControlHostsList::kAdd, [&](HostsParametersDialog& dialog) {
      dialog.SetDlgItemText(HostsParametersDialog::kHostCombo, address);
      dialog.PressButton(ui::id::kOk);
    });
  }

  ConsoleFrontController controller_;
  std::unique_ptr<StorageNodes> nodes_;
  std::unique_ptr<ControlsSheet> sheet;
};

// Chooses the authentication item `index` with the keyboard, as the user does.
inline void ChooseAuthentication(HostsParametersDialog& dialog, int index) {
  auto* choices = dialog.GetControl<ui::ComboBox>(HostsParametersDialog::kAuthenticationCombo);
  ASSERT_NE(choices, nullptr);
  choices->SetFocus();
  for (int presses = 0; presses < choices->GetCount() && choices->GetCurSel() != index; ++presses) {
    ui::testing::PressKey(*choices, choices->GetCurSel() < index ? ui::testing::Key::kDown
                                                                : ui::testing::Key::kUp);
  }
  ASSERT_EQ(choices->GetCurSel(), index);
}

}  // namespace partner_hosts_testing
