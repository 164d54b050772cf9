// The suite base of the rule dialogs' tests against a whole storage node on loopback in the
// test's process: the node's events and action kinds read, its server item shown in the rules
// list, and the rule dialog run with an answer inside its modal loop. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "console/controller/snapin_item.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/controller/wait_dialogs/testing/wait_dialogs_run.h"
#include "console/dialogs/events/rule_dialogs/event_rule_descriptor_dialog.h"
#include "console/dialogs/events/rule_list/server_events_config_list_ctrl.h"
#include "console/model/events/rules/server_event_rules.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/console_images.h"

class EventRulesOnTheNode : public LoggedInNodeTest {
 protected:
  static void SetUpTestSuite() {
    LoggedInNodeTest::SetUpTestSuite();
    UseConsoleThemeIcons();
  }
  void SetUp() override {
    LoggedInNodeTest::SetUp();
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    ASSERT_TRUE(connection_->LoadServerEvents());
    ASSERT_TRUE(connection_->RefreshNotificationTypes());
    item_.Reset(new SnapinItem(SnapinItem::kServer, connection_, {}, {}));
    ASSERT_TRUE(list_.Create(&window_, {0, 0}));
    list_.Move(ui::Rect{0, 0, 1060, 300});
    list_.Show(true);
  }
  void TearDown() override {
    list_.Destroy();
    LoggedInNodeTest::TearDown();
  }
  // The node's rules read again, shown in the list.
  SharedPtr<ServerEventRules> ReadBack() {
    EXPECT_TRUE(controller_.RefreshEventRules(host_));
    list_.SetServerItem(item_);
    return connection_->GetEventRules();
  }
  // Runs the rule dialog with `answer` inside its modal loop; its result.
  int Run(EventRuleDescriptorDialog& dialog, std::function<void(EventRuleDescriptorDialog&)> answer) {
    script_.AnswerDialog([answer](ui::Dialog& shown) {
      answer(static_cast<EventRuleDescriptorDialog&>(shown));
      if (shown.result() == 0) shown.EndDialog(ui::id::kCancel);
    });
    return dialog.DoModal();
  }

  SharedPtr<SnapinItem> item_;
  controls_testing::HostWindow window_{1080, 340};
  ServerEventsConfigListCtrl list_;
  WaitDialogsRun waits_;
};
