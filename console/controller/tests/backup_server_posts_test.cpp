// What a backup server's messages post to the console's main frame, which the controller's
// definition of the post reaches: a new event and the refresh an echo asks for.
#include <gtest/gtest.h>

#include <cstdint>

#include "console/backup/client/command_codes.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/tests/backup_server_messages_fixture.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_page.h"
#include "console/controller/console_views.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace {

using namespace backup_fixtures;

// The console's main frame as far as the backup server posts to it: a real window that counts
// the messages it gets.
class CountingFrame : public CMainFrame {
 public:
  CountingFrame() {
    ui::testing::TestApplication();
    // The window has to exist before SetMainFrame below, because GetMainWindowHandle hands out its
    // handle as the target of the posts.
    window_.Create(nullptr, 0, "BackupModelFrame", "main", ui::Rect::FromSize(0, 0, 10, 10), 0);
    for (uint32_t message : {BackupServer::kNewEventMessage, BackupServer::kRefreshMessage}) {
      window_.OnMessage(message, [this, message](uintptr_t w, intptr_t l) -> intptr_t {
        // Only a message with both parameters zero is counted, so a post that carries a payload
        // leaves the counters alone and the waiting test fails.
        if (w == 0 && l == 0) ++(message == BackupServer::kNewEventMessage ? events : refreshes);
        return 0;
      });
    }
    // The controller gets its frame before it becomes the front controller, so a post that reaches
    // it finds a window.
    controller_.SetMainFrame(this);
    SetFrontController(&controller_);
  }
  ~CountingFrame() override {
    // The global pointer is cleared first. Otherwise it would still point to controller_ after
    // this object is gone, and the next server message would reach a destroyed controller.
    SetFrontController(nullptr);
    controller_.SetMainFrame(nullptr);
  }
  IConsoleTreeViewController* GetTreeView() override { return nullptr; }
  IConsoleSnapInsViewController* GetDetailsView() override { return nullptr; }
  std::uint64_t GetMainWindowHandle() const override { return window_.handle(); }
  SharedPtr<ConsolePage> GetActivePage() const override { return {}; }
  void AddNotificationView(IConsoleNotificationView*) override {}
  void ShowPaneForSelection(const SharedPtr<SnapinItem>&) override {}

  int events = 0;
  int refreshes = 0;

 private:
  ui::Window window_;
  ConsoleFrontController controller_;
};

TEST_F(BackupModelServerMessages, EventsStayUntilShownAndTellTheMainFrame) {
  CountingFrame frame;
  DeliverUnsolicited(OSQ_STATUS_EVENT_NOTIFICATION, EventRecord(3, "Pool full"));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return frame.events == 1; }));
  SharedPtr<EventNotificationList> events = server_->GetEvents();
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ(events->front()->GetText(), "Pool full");
  // Being shown is what lets the next delivery drop this event. That is why the list below holds
  // one entry after the second event and not two.
  events->front()->SetShown(true);

  DeliverUnsolicited(OSQ_STATUS_EVENT_NOTIFICATION, EventRecord(3, "Job done"));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return frame.events == 2; }));
  events = server_->GetEvents();
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ(events->front()->GetText(), "Job done");

  // Other kinds and records that end before their text are dropped after the purge.
  events->front()->SetShown(true);
  // The record ends exactly where its text would start. It carries kind 3 like the accepted ones,
  // so only the missing text can be the reason it is dropped.
  Bytes textless(EventNotification::kTextOffset);
  backup_wire::WriteU32(textless, EventNotification::kKindOffset, 3);
  for (const Bytes& dropped : {EventRecord(2, "kind 2"), textless, Bytes{0, 0, 0, 0, 3}})
    DeliverUnsolicited(OSQ_STATUS_EVENT_NOTIFICATION, dropped);
  // "Job done" was marked shown, so it is purged although none of the three records is accepted in
  // its place.
  EXPECT_TRUE(server_->GetEvents()->empty());
  // The condition is never true, so this only handles posts that are already waiting. A wrong post
  // from a dropped record would be counted before the check that follows.
  ui::testing::PumpUntil([] { return false; }, 0);
  EXPECT_EQ(frame.events, 2);
}

TEST_F(BackupModelServerMessages, AnEchoAnswersThePingAndRefreshesWhenAsked) {
  CountingFrame frame;
  // This ping does not ask for a notification, so its echo must complete it without a post. The
  // final count of 1 covers both pings.
  const auto quiet = Deliver(OSQ_TEST_ECHO, {}, OSQ_TEST_PING);
  EXPECT_TRUE(Completed(quiet, QuarlenResponse::kResultSuccess));
  SharedPtr<QuarlenCommand> loud = Pending(OSQ_TEST_PING);
  // The flag is set before the echo is handed over, because the echo completes the command and
  // decides then whether to post.
  loud->SetNotifyOnRemoval(true);
  server_->Notify(OSQ_TEST_ECHO, 0, 0, nullptr, 0, loud);
  EXPECT_TRUE(Completed(loud, QuarlenResponse::kResultSuccess));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return frame.refreshes == 1; }));
  ui::testing::PumpUntil([] { return false; }, 0);
  EXPECT_EQ(frame.refreshes, 1) << "only the command that asks for it";
}

}  // namespace
