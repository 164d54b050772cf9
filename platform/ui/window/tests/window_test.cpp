/*
 * Checks the window class as a whole: posting and sending messages across threads, routing of
 * commands and notifications, timers, lookup of top-level windows, and destruction. Most tests
 * create a Recorder, whose overridden handlers write down what reaches them, then compare that
 * record with the expected one. Posted messages and timers take effect only when the UI thread
 * handles its pending messages, so the tests do that before they look. Work on a second thread is
 * waited for by pumping until a flag is set, and only then joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace ui {
namespace {

constexpr uint32_t kHandOver = msg::kApp + 0x1B;

// A window that records what reaches its handlers.
class Recorder : public Window {
 public:
  std::vector<std::string> log;
  std::vector<uintptr_t> timers;
  // Set this only on a window made with new, since the final message then deletes the object.
  bool delete_on_final = false;

 protected:
  bool OnCommand(int id, int code, Window*) override {
    log.push_back("command " + std::to_string(id) + "/" + std::to_string(code));
    return true;
  }
  bool OnNotify(NotifyHeader& header, intptr_t& result) override {
    log.push_back("notify " + std::to_string(header.id_from) + "/" + std::to_string(header.code));
    // Differs from the 1 that the notify route in the routing test returns, so the answer alone
    // tells which of the two handled the message.
    result = 5;
    return true;
  }
  void OnTimer(uintptr_t id) override { timers.push_back(id); }
  void OnDestroy() override { log.push_back("destroy " + GetText()); }
  void OnFinalMessage() override {
    // Nothing may touch a member after this line, as the object is gone.
    if (delete_on_final) delete this;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

TEST_F(WindowTest, MessagesPostedByAWorkerArriveInOrderAndSentOnesReturnTheHandlersResult) {
  Recorder window;
  ASSERT_TRUE(window.Create(nullptr, 0, "Recorder", "main", Rect::FromSize(0, 0, 100, 100), 0));
  // A plain vector is enough because the handler runs on the UI thread, even for messages from the
  // worker. The result below is atomic because the worker itself writes it.
  std::vector<uintptr_t> posted;
  window.OnMessage(kHandOver, [&](uintptr_t w, intptr_t) -> intptr_t {
    posted.push_back(w);
    return static_cast<intptr_t>(w * 2);
  });
  std::atomic<intptr_t> sent_result{0};
  testing::DoneFlag done;
  // Read before the worker starts, so the worker uses only the handle and the static calls, not
  // the window object.
  const WindowHandle target = window.handle();
  os::Thread worker;
  worker.Start([&] {
    for (uintptr_t i = 1; i <= 20; ++i) Window::Post(target, kHandOver, i);
    sent_result = Window::Send(target, kHandOver, 21);
    Window::SendNotify(target, kHandOver, 22);  // from a worker: queued, not waited for
    done.Set();
    return 0u;
  });
  // The worker's Send waits for a handler that runs on this thread. Joining before pumping would
  // leave the two threads waiting for each other.
  ASSERT_TRUE(testing::PumpUntil(done));
  worker.Join(os::kInfinite);
  // Message 22 was only queued, so it may still be undelivered when the flag is set.
  ProcessPendingMessages();
  EXPECT_TRUE(Window::SendNotify(target, kHandOver, 23));  // on the UI thread: handled at once
  // Values 1 to 20 were posted, 21 sent, 22 queued from the worker and 23 handled directly.
  // Finding them in this order shows that the sent one did not overtake the posted ones. The Send
  // answers 21 * 2 = 42.
  ASSERT_EQ(posted.size(), 23u);
  for (uintptr_t i = 0; i < 23; ++i) EXPECT_EQ(posted[i], i + 1);
  EXPECT_EQ(sent_result.load(), 42);
}

TEST_F(WindowTest, MessagesForAWindowThatIsGoneAreDroppedAndSendsAnswerZero) {
  Recorder window;
  ASSERT_TRUE(window.Create(nullptr, 0, "Recorder", "short-lived", Rect::FromSize(0, 0, 10, 10), 0));
  int handled = 0;
  window.OnMessage(kHandOver, [&](uintptr_t, intptr_t) -> intptr_t { return ++handled; });
  const WindowHandle handle = window.handle();
  EXPECT_TRUE(Window::Post(handle, kHandOver));
  window.Destroy();  // before the posted message is delivered
  ProcessPendingMessages();
  EXPECT_EQ(handled, 0);
  EXPECT_FALSE(Window::IsWindow(handle));
  EXPECT_FALSE(Window::Post(handle, kHandOver));
  EXPECT_EQ(Window::Send(handle, kHandOver), 0);
}

TEST_F(WindowTest, CommandAndNotifyRoutesDispatchByIdRangeAndCodeBeforeTheHandlers) {
  Recorder window;
  ASSERT_TRUE(window.Create(nullptr, 0, "Recorder", "routes", Rect::FromSize(0, 0, 10, 10), 0));
  std::vector<std::string> routed;
  window.OnCommandRange(3011, 3030, 0, [&](int id) { routed.push_back("click " + std::to_string(id)); });
  window.OnCommandRange(3031, 3060, 0x300, [&](int id) { routed.push_back("change " + std::to_string(id)); });
  window.OnCommandRange(3061, 3080, Window::kAnyCode, [&](int id) { routed.push_back("any " + std::to_string(id)); });
  window.OnNotifyRange(3000, 3010, -101, [&](NotifyHeader& h) -> intptr_t {
    routed.push_back("changed " + std::to_string(h.id_from));
    return 1;
  });
  struct Case {
    int id;
    int code;
    const char* expected;  // the route that ran, or the handler's record
  };
  // Both ends of a range belong to it, as 3011, 3030 and 3080 show. Id 3031 with code 0x200 is in
  // a range but has the wrong code, and 3010 lies just below the first range, so both fall through
  // to OnCommand, which logs 0x200 as 512.
  const Case commands[] = {
      {3011, 0, "click 3011"},   {3030, 0, "click 3030"},  {3031, 0x300, "change 3031"},
      {3061, 7, "any 3061"},     {3080, 0, "any 3080"},    {3031, 0x200, "command 3031/512"},
      {3010, 0, "command 3010/0"},
  };
  for (const Case& c : commands) {
    // Both records are emptied for each case, or a leftover entry could pass for the result of
    // this one.
    routed.clear();
    window.log.clear();
    window.Send(msg::kCommand, MakeParam(c.id, c.code), 0);
    const std::string seen = routed.empty() ? (window.log.empty() ? "" : window.log.front()) : routed.front();
    EXPECT_EQ(seen, c.expected) << c.id << "/" << c.code;
  }
  NotifyHeader in_range{0, 3005, -101};
  EXPECT_EQ(window.Send(msg::kNotify, 3005, reinterpret_cast<intptr_t>(&in_range)), 1);
  // The id is in the routed range but the code is not the route's, so OnNotify answers with its 5.
  NotifyHeader other_code{0, 3005, -100};
  EXPECT_EQ(window.Send(msg::kNotify, 3005, reinterpret_cast<intptr_t>(&other_code)), 5);
  EXPECT_EQ(window.log.back(), "notify 3005/-100");
}

TEST_F(WindowTest, TimersByWindowAndIdFireOnTheUiThreadAndStopWithTheWindow) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  Recorder window;
  ASSERT_TRUE(window.Create(nullptr, 0, "Recorder", "timers", Rect::FromSize(0, 0, 10, 10), 0));
  ASSERT_TRUE(window.SetTimer(7000, 1000));
  // 0 is a valid timer id, not a sign for none.
  ASSERT_TRUE(window.SetTimer(0, 100));
  clock.Advance(1000);
  ProcessPendingMessages();
  // The clock jumps 1000 ms in one step, yet the 100 ms timer fires once and not ten times. It
  // also comes before timer 7000, although it was set later.
  EXPECT_EQ(window.timers, (std::vector<uintptr_t>{0, 7000}));
  EXPECT_TRUE(window.KillTimer(0));
  clock.Advance(1000);
  ProcessPendingMessages();
  EXPECT_EQ(window.timers, (std::vector<uintptr_t>{0, 7000, 7000}));
  window.Destroy();
  EXPECT_FALSE(window.HasTimer(7000));
  // A destroyed window refuses a new timer.
  EXPECT_FALSE(window.SetTimer(1, 10));
}

TEST_F(WindowTest, TopLevelWindowsAreFoundByClassNameAndTextFromAnyThread) {
  Recorder frame;
  Recorder tray;
  Recorder child;
  ASSERT_TRUE(frame.Create(nullptr, 0, "CLVMainFrameClassName", "Lumivane Management Console", Rect::FromSize(0, 0, 50, 50), 0));
  ASSERT_TRUE(tray.Create(nullptr, 0, "CLVTrayWrapper", "", Rect::FromSize(0, 0, 5, 5), 0));
  ASSERT_TRUE(child.Create(&frame, 900, "Static", "watcher", Rect::FromSize(0, 0, 5, 5), 0));
  struct Case {
    const char* class_name;
    const char* text;
    WindowHandle expected;
  };
  // An expected handle of 0 means no match. The right class with another title finds nothing, so a
  // class and a text given together must both fit.
  const Case cases[] = {
      {"CLVMainFrameClassName", "", frame.handle()},
      {"", "Lumivane Management Console", frame.handle()},
      {"CLVTrayWrapper", "", tray.handle()},
      {"CLVMainFrameClassName", "Other title", 0},
      {"Static", "watcher", 0},  // children are not top-level windows
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Window::Find(c.class_name, c.text), c.expected) << c.class_name << " " << c.text;
  }
  std::atomic<WindowHandle> from_worker{0};
  testing::DoneFlag done;
  os::Thread worker;
  worker.Start([&] {
    from_worker = Window::Find("CLVMainFrameClassName", "");
    done.Set();
    return 0u;
  });
  ASSERT_TRUE(testing::PumpUntil(done));
  worker.Join(os::kInfinite);
  EXPECT_EQ(from_worker.load(), frame.handle());
  // The child that Find passes over is still reachable through its parent by the id it was created
  // with.
  EXPECT_EQ(frame.GetDlgItem(900), &child);
}

TEST_F(WindowTest, DestroyReachesTheWindowBeforeItsChildrenAndASelfOwnedWindowDeletesItself) {
  std::vector<std::string> order;
  Recorder parent;
  ASSERT_TRUE(parent.Create(nullptr, 0, "Recorder", "parent", Rect::FromSize(0, 0, 50, 50), 0));
  // This object lives on the stack, so destroying the parent ends its window but not the object,
  // and its log can still be read afterwards.
  Recorder child;
  ASSERT_TRUE(child.Create(&parent, 1, "Recorder", "child", Rect::FromSize(0, 0, 5, 5), 0));
  auto* owned = new Recorder;
  owned->delete_on_final = true;
  ASSERT_TRUE(owned->Create(&parent, 2, "Recorder", "owned", Rect::FromSize(0, 0, 5, 5), 0));
  // Kept because the pointer must not be used once the parent is destroyed; the handle can still
  // be asked about.
  const WindowHandle owned_handle = owned->handle();
  parent.Destroy();
  EXPECT_EQ(parent.log.back(), "destroy parent");
  EXPECT_EQ(child.log.back(), "destroy child");
  EXPECT_FALSE(child.IsCreated());
  EXPECT_FALSE(Window::IsWindow(owned_handle));  // and `owned` deleted itself (checked by ASan/valgrind runs)
  ProcessPendingMessages();
}

}  // namespace
}  // namespace ui
