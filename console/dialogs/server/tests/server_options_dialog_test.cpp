// The server options dialog in a real window over the storage service's own command handlers
// (behind the scripted peer, which records every line): the options as the controller read
// them, shown per page, the range checks of OK, and what the controller then writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/dialogs/server/server_options_dialog.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "console/model/advanced_server_options.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

using Id = ServerOptionId;

constexpr int kFirstValue = ServerOptionsPage::kFirstValueId;
constexpr int kCommonPage = 0;
constexpr int kIscsiPage = 2;
constexpr int kLogRotationPage = 4;

constexpr char kApplianceGreeting[] = "200 Lumivane Storage Service v8.0.0.1 (Build 1, [LumivaneVSA], Linux)";

// Runs the dialog modally under `script` (which answers the message boxes), lets `act` work on
// it once it shows, and cancels it unless `act` ended it; the run's result.
int RunOptions(ServerOptionsDialog& dialog, const std::function<void(ServerOptionsDialog&)>& act,
               ui::testing::ModalScript& script) {
  constexpr uint32_t kAct = ui::msg::kUser + 91;
  script.AnswerDialog([&](ui::Dialog&) {
    dialog.OnMessage(kAct, [&](uintptr_t, intptr_t) {
      act(dialog);
      server_dialogs_testing::CancelUnlessEnded(dialog);
      return 0;
    });
    dialog.Post(kAct);
  });
  return dialog.DoModal();
}

int RunOptions(ServerOptionsDialog& dialog, const std::function<void(ServerOptionsDialog&)>& act) {
  ui::testing::ModalScript script;
  return RunOptions(dialog, act, script);
}

// The page made active, as a click on its tab would, and its value control `row` (from 0).
std::string ShownValue(ServerOptionsDialog& dialog, int page, int row) {
  dialog.SetActivePage(&dialog.page(page));
  return dialog.page(page).GetDlgItemText(kFirstValue + row);
}

class ServerOptionsDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override { ASSERT_TRUE(service_.LogIn(host_, connection_)); }
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }
  // The lines the service received that begin with `prefix`.
  std::vector<std::string> Sent(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : service_.peer->Lines()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  std::string ServiceValue(const char* name) {
    CLVResponse reply;
    EXPECT_EQ(LumivaneFacade::GetSrvOptionsParam(host_, &reply, name), 0);
    return reply.GetParam("Value");
  }

  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
};

TEST_F(ServerOptionsDialogTest, ShowsWhatTheServiceReportedAndWritesOnlyTheChangedOptions) {
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &reply, "LogRotatePeriod", "7200", 0), 0);
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &reply, "MaxPendingRequests", "128", 0), 0);
  ASSERT_TRUE(controller_.RefreshAdvancedOptions(host_));

  ServerOptionsDialog dialog(host_);
  ASSERT_EQ(dialog.GetPageCount(), ServerOptionsDialog::kPageCount);
  ui::testing::ModalScript script;
  const int result = RunOptions(dialog, [&](ServerOptionsDialog& open) {
    EXPECT_EQ(open.GetText(), "Advanced Settings");
    EXPECT_EQ(ShownValue(open, kCommonPage, 0), "65536") << "not reported: the console's default";
    EXPECT_EQ(ShownValue(open, kCommonPage, 1), "128");
    EXPECT_TRUE(ui::testing::SaveScreenshot(open, server_dialogs_testing::ScreenshotPath("server_options")));
    open.page(kCommonPage).SetDlgItemText(kFirstValue, "032768");
    EXPECT_EQ(ShownValue(open, kLogRotationPage, 0), "2") << "7200 seconds";
    open.page(kLogRotationPage).SetDlgItemText(kFirstValue, "3");
    EXPECT_TRUE(open.PressButton(ui::psbtn::kOk));
  }, script);
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  ASSERT_EQ(result, ui::id::kOk);
  EXPECT_EQ(dialog.GetOptionValue(Id::kMinBufferSize), "32768") << "in plain decimal";
  EXPECT_EQ(dialog.GetOptionValue(Id::kLogRotatePeriod), "3");
  EXPECT_EQ(dialog.GetOptionValue(Id::kTcpKeepAlivePeriod), "") << "its page was never opened";

  const std::size_t before = Sent("set ").size();
  controller_.InitiateUpdateServerOptions(host_, &dialog);
  const std::vector<std::string> all = Sent("set ");
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
            (std::vector<std::string>{R"(set MinBufferSize  = "32768")", R"(set LogRotatePeriod  = "10800")"}));
  EXPECT_EQ(ServiceValue("LogRotatePeriod"), "10800");
  EXPECT_EQ(ServiceValue("MinBufferSize"), "32768");
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetLogRotatePeriod(), 10800u);
}

TEST_F(ServerOptionsDialogTest, TheRotationPeriodShowsInWholeHours) {
  const struct {
    uint32_t seconds;
    const char* hours;
  } cases[] = {{7200, "2"}, {5399, "1"}, {3599, "0"}, {0, "0"}};
  for (const auto& c : cases) {
    connection_->GetAdvancedServerOptions()->SetLogRotatePeriod(c.seconds);
    ServerOptionsDialog dialog(host_);
    RunOptions(dialog, [&](ServerOptionsDialog& open) {
      EXPECT_EQ(ShownValue(open, kLogRotationPage, 0), c.hours) << c.seconds;
    });
  }
}

TEST_F(ServerOptionsDialogTest, OnlyTheFirstValueOutOfItsRangeIsShownOnItsPage) {
  struct Case {
    const char* name;
    int page;
    int row;
    const char* text;
    const char* range;  // the error's details; empty: accepted
  };
  const Case cases[] = {
      {"an empty minimum buffer size", kCommonPage, 0, "", "Value for this Option should be between 1 and 65536"},
      {"past 32 bits", kIscsiPage, 4, "99999999999", "Value for this Option should be between 0 and 4294967295"},
      {"past 64 bits", kIscsiPage, 4, "99999999999999999999999", "Value for this Option should be between 0 and 4294967295"},
      {"the largest burst", kIscsiPage, 4, "4294967295", ""},
      {"hours past 32-bit seconds", kLogRotationPage, 0, "1193047",
       "Value for this Option should be between 0 and 1193046"},
      {"the longest period", kLogRotationPage, 0, "1193046", ""},
      {"an empty keep-alive period", 1, 0, "", ""},
  };
  for (const Case& c : cases) {
    ui::testing::ModalScript errors;
    errors.AnswerTaskDialog(server_dialogs_testing::Press(ui::id::kOk), ui::testing::kMayNotCome);
    ServerOptionsDialog dialog(host_);
    int activeAfterError = -1;
    const int result = RunOptions(dialog, [&](ServerOptionsDialog& open) {
      ShownValue(open, c.page, 0);
      open.page(c.page).SetDlgItemText(kFirstValue + c.row, c.text);
      open.SetActivePage(0);
      open.PressButton(ui::psbtn::kOk);
      activeAfterError = open.GetActiveIndex();
    }, errors);
    if (*c.range == '\0') {
      EXPECT_EQ(result, ui::id::kOk) << c.name;
      EXPECT_TRUE(errors.task_dialogs_shown().empty()) << c.name;
      continue;
    }
    EXPECT_EQ(result, ui::id::kCancel) << c.name << ": the sheet stayed open";
    ASSERT_EQ(errors.task_dialogs_shown().size(), 1u) << c.name;
    const ui::TaskDialogContents& shown = errors.task_dialogs_shown().front();
    EXPECT_EQ(shown.content + "|" + shown.expanded_information, std::string("Invalid Value Range|") + c.range)
        << c.name << ": " << shown.main_instruction;
    EXPECT_EQ(activeAfterError, c.page) << c.name;
  }

  // Two pages out of range: only the first page's row is reported.
  ui::testing::ModalScript errors;
  errors.AnswerTaskDialog(server_dialogs_testing::Press(ui::id::kOk));
  ServerOptionsDialog dialog(host_);
  RunOptions(dialog, [&](ServerOptionsDialog& open) {
    ShownValue(open, kLogRotationPage, 0);
    open.page(kLogRotationPage).SetDlgItemText(kFirstValue + 3, "9");
    ShownValue(open, kCommonPage, 0);
    open.page(kCommonPage).SetDlgItemText(kFirstValue + 1, "513");
    open.PressButton(ui::psbtn::kOk);
  }, errors);
  ASSERT_EQ(errors.task_dialogs_shown().size(), 1u);
  EXPECT_NE(errors.task_dialogs_shown().front().expanded_information.find("between 1 and 512"), std::string::npos);
}

TEST_F(ServerOptionsDialogTest, OkWithoutAChangeSendsNothing) {
  ASSERT_TRUE(controller_.RefreshAdvancedOptions(host_));
  ServerOptionsDialog dialog(host_);
  ASSERT_EQ(RunOptions(dialog, [](ServerOptionsDialog& open) { open.PressButton(ui::psbtn::kOk); }), ui::id::kOk);
  EXPECT_EQ(dialog.GetOptionValue(Id::kMinBufferSize), "65536") << "the first page opens with the sheet";
  EXPECT_EQ(dialog.GetOptionValue(Id::kLogLevel), "");
  controller_.InitiateUpdateServerOptions(host_, &dialog);
  EXPECT_TRUE(Sent("set ").empty());
}

// Every page opened and left as it showed: OK changes nothing on the server, also for values
// the pages show rounded (seconds as whole hours) or in a case of their own.
TEST_F(ServerOptionsDialogTest, EveryPageOpenedAndLeftAsItShowedSendsNothing) {
  const struct {
    const char* option;
    const char* value;
  } cases[] = {
      {"LogRotatePeriod", "5399"},
      {"LogRotatePeriod", "7200"},
      {"PerformanceMonitorEnabled", "YES"},
      {"PerformanceMonitorEnabled", "no"},
  };
  for (const auto& c : cases) {
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &reply, c.option, c.value, 0), 0);
    ASSERT_TRUE(controller_.RefreshAdvancedOptions(host_));
    ServerOptionsDialog dialog(host_);
    ASSERT_EQ(RunOptions(dialog, [](ServerOptionsDialog& open) {
      for (int page = 0; page < open.GetPageCount(); ++page) open.SetActivePage(page);
      open.PressButton(ui::psbtn::kOk);
    }), ui::id::kOk) << c.option << " " << c.value;
    const std::size_t before = Sent("set ").size();
    controller_.InitiateUpdateServerOptions(host_, &dialog);
    const std::vector<std::string> sent = Sent("set ");
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(before), sent.end()), std::vector<std::string>{})
        << c.option << " " << c.value;
    EXPECT_EQ(ServiceValue(c.option), c.value);
  }
}

TEST(ServerOptionsApplianceTest, AnApplianceHasNoPerformanceMonitorPage) {
  SetUpConsoleForTests();
  ServiceBehindPeer service(kApplianceGreeting);
  HostID host;
  SharedPtr<Connection> connection;
  ASSERT_TRUE(service.LogIn(host, connection));
  ASSERT_NE(connection->GetVSAServer().Get(), nullptr) << "the greeting names the appliance";
  ServerOptionsDialog dialog(host);
  EXPECT_EQ(dialog.GetPageCount(), ServerOptionsDialog::kPageCount - 1);
  std::vector<std::string> titles;
  RunOptions(dialog, [&](ServerOptionsDialog& open) {
    for (int i = 0; i < open.GetPageCount(); ++i) titles.push_back(open.GetPage(i)->title());
    EXPECT_TRUE(
        ui::testing::SaveScreenshot(open, server_dialogs_testing::ScreenshotPath("server_options_appliance")));
    open.PressButton(ui::psbtn::kOk);
  });
  EXPECT_EQ(titles, (std::vector<std::string>{"Common", "TCP", "iSCSI", "Service", "Log Rotation",
                                              "Free Space Monitor", "Storage Pool"}));
  EXPECT_EQ(dialog.GetOptionValue(Id::kPerformanceMonitorEnabled), "");
  GetConnectionsStorage().RemoveConnection(host);
  LumivaneFacade::Shutdown();
  DestroyNotificationManager();
}

}  // namespace
