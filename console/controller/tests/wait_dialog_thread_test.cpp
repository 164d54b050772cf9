// The wait dialog that runs modally from a thread of its own: stopped once shown, stopped before
// it exists, replaced by a second start, its Cancel that only tells the parent, and the text it
// takes by copy-data of exactly the agreed kind and size.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/wait_dialog.h"
#include "console/controller/wait_dialog_thread.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace {

constexpr int kTemplate = 170;
constexpr int kCancelLabel = 2004;

class CancelListener : public ui::Window {
 public:
  CancelListener() {
    OnMessage(WaitDialog::kCancelNotification, [this](uintptr_t, intptr_t) {
      ++notifications;
      return 0;
    });
  }
  int notifications = 0;
};

// A parent that runs `onCancel` when its wait dialog tells it of Cancel.
class CancelHandler : public ui::Window {
 public:
  explicit CancelHandler(std::function<void()> onCancel) {
    OnMessage(WaitDialog::kCancelNotification, [onCancel = std::move(onCancel)](uintptr_t, intptr_t) {
      onCancel();
      return 0;
    });
  }
};

class WaitDialogThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::TestApplication(); }

  static std::unique_ptr<WaitDialogThread> Runner(bool allowCancel, ui::Window* parent = nullptr) {
    return std::make_unique<WaitDialogThread>(kTemplate, 1022, 2006, 402, kCancelLabel, 2,
                                              "Checking", "Checking the servers", allowCancel,
                                              parent);
  }
  static bool Ended(const WaitDialogThread& runner, size_t runs) {
    return ui::testing::PumpUntil([&] { return runner.GetEndCodes().size() == runs; });
  }

  // The runner's modal runs happen on this (the UI) thread; the script acts inside them.
  ui::testing::ModalScript script_;
};

TEST_F(WaitDialogThreadTest, AStopEndsTheShownDialogAndWithoutOneReturnsFalse) {
  auto runner = Runner(false);
  EXPECT_FALSE(runner->Stop()) << "nothing started";
  script_.AnswerDialog([&](ui::Dialog& shown) {
    EXPECT_EQ(shown.GetText(), "Checking");
    EXPECT_EQ(runner->GetDialogWindow(), shown.handle());
    EXPECT_TRUE(runner->Stop());
  });
  ASSERT_EQ(runner->Start(), 0);
  ASSERT_TRUE(Ended(*runner, 1));
  EXPECT_EQ(runner->GetRunResults(), std::vector<int>{0});
  EXPECT_EQ(runner->GetEndCodes(), std::vector<int>{0});
  EXPECT_FALSE(runner->Stop());
  EXPECT_EQ(runner->GetDialogWindow(), 0u);
}

TEST_F(WaitDialogThreadTest, AStopBeforeTheDialogExistsStillEndsIt) {
  auto runner = Runner(false);
  // Left to the runner; a run the stop ends as it is made is never handed over.
  script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);
  ASSERT_EQ(runner->Start(), 0);
  EXPECT_TRUE(runner->Stop());
  ASSERT_TRUE(Ended(*runner, 1)) << "the dialog made after the stop must end too";
  EXPECT_EQ(runner->GetRunResults(), std::vector<int>{0});
}

TEST_F(WaitDialogThreadTest, DestroyedOnTheUiThreadWhileItsDialogComesItEndsIt) {
  // The runner's end may come before its dialog's run is handed over.
  script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);
  auto runner = Runner(false);
  ASSERT_EQ(runner->Start(), 0);
  runner.reset();  // must not wait for a modal run that only this thread can serve
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(WaitDialogThreadTest, ASecondStartEndsTheShownDialogFirst) {
  auto runner = Runner(false);
  ui::WindowHandle first = 0;
  script_.AnswerDialog([&](ui::Dialog& shown) {
    first = shown.handle();
    ASSERT_EQ(runner->Start(), 0);
  });
  script_.AnswerDialog([&](ui::Dialog& shown) {
    EXPECT_NE(shown.handle(), first);
    EXPECT_FALSE(ui::Window::IsWindow(first));
    EXPECT_EQ(runner->GetRunResults(), std::vector<int>{WaitDialogThread::kReplacedResult});
    EXPECT_TRUE(runner->Stop());
  });
  ASSERT_EQ(runner->Start(), 0);
  ASSERT_TRUE(Ended(*runner, 2));
  EXPECT_EQ(runner->GetRunResults(), (std::vector<int>{WaitDialogThread::kReplacedResult, 0}));
}

TEST_F(WaitDialogThreadTest, AStopRightAfterASecondStartEndsTheNewDialogAndNotTheReplacedOne) {
  auto runner = Runner(false);
  script_.AnswerDialog([&](ui::Dialog&) {
    // The stop is for the new dialog, even when it comes before the new runner has begun.
    ASSERT_EQ(runner->Start(), 0);
    EXPECT_TRUE(runner->Stop());
  });
  ASSERT_EQ(runner->Start(), 0);
  ASSERT_TRUE(Ended(*runner, 2));
  EXPECT_EQ(runner->GetRunResults(), (std::vector<int>{WaitDialogThread::kReplacedResult, 0}));
  EXPECT_EQ(runner->GetEndCodes(), (std::vector<int>{0, 0}));
}

TEST_F(WaitDialogThreadTest, AStopAfterTwoQuickStartsEndsTheLaterDialogToo) {
  auto runner = Runner(false);
  // Each dialog shown gets the time of the guard to end by itself; one that does not is ended
  // here, so that the fault shows as a failure and not as a test that never ends.
  int stuck = 0;
  const auto waitForItsEnd = [&](ui::Dialog& shown) {
    if (ui::testing::PumpUntil([&] { return !shown.IsVisible(); }, 3000)) return;
    ++stuck;
    shown.EndDialog(ui::id::kCancel);
  };
  // A dialog the second start or the stop ends as it is made is never handed over.
  script_.AnswerDialog(waitForItsEnd, ui::testing::kMayNotCome);
  script_.AnswerDialog(waitForItsEnd, ui::testing::kMayNotCome);
  // Neither runner has made its dialog yet: the stop is meant for the later one.
  ASSERT_EQ(runner->Start(), 0);
  ASSERT_EQ(runner->Start(), 0);
  EXPECT_TRUE(runner->Stop());
  ASSERT_TRUE(Ended(*runner, 2));
  EXPECT_EQ(stuck, 0) << "a dialog stayed open after the stop";
  EXPECT_EQ(runner->GetRunResults(), (std::vector<int>{WaitDialogThread::kReplacedResult, 0}));
}

TEST_F(WaitDialogThreadTest, CancelShowsPleaseWaitDisablesTheButtonAndOnlyTellsTheParent) {
  CancelListener parent;
  ASSERT_TRUE(parent.Create(nullptr, 0, "Wizard", "", ui::Rect{0, 0, 400, 300}, ui::style::kPopup));
  auto runner = Runner(true, &parent);
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    ui::Window* label = dialog.GetDlgItem(kCancelLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->IsVisible());
    EXPECT_TRUE(dialog.PressButton(ui::id::kCancel));
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return parent.notifications == 1; }));
    EXPECT_TRUE(label->IsVisible());
    EXPECT_FALSE(dialog.GetDlgItem(ui::id::kCancel)->IsEnabled());
    ui::testing::PressKey(dialog, ui::testing::Key::kEscape);
    EXPECT_TRUE(ui::Window::IsWindow(dialog.handle())) << "open until its starter stops it";
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("waits", "wait_dialog_cancelled")));
    EXPECT_TRUE(runner->Stop());
  });
  ASSERT_EQ(runner->Start(), 0);
  ASSERT_TRUE(Ended(*runner, 1));
  EXPECT_EQ(runner->GetRunResults(), std::vector<int>{0});
}

TEST_F(WaitDialogThreadTest, DestroyedByTheParentThatCancelTellsTheRunnerEndsItsDialog) {
  std::unique_ptr<WaitDialogThread> runner;
  // The parent's handler runs inside the dialog's own modal run: the destructor cannot wait
  // for that run, which ends only once the handler has returned.
  CancelHandler parent([&] { runner.reset(); });
  ASSERT_TRUE(parent.Create(nullptr, 0, "Wizard", "", ui::Rect{0, 0, 400, 300}, ui::style::kPopup));
  runner = Runner(true, &parent);
  ui::WindowHandle shown = 0;
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    shown = dialog.handle();
    EXPECT_TRUE(dialog.PressButton(ui::id::kCancel));
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return runner == nullptr; }, 3000))
        << "the destructor did not return inside the run";
  });
  ASSERT_EQ(runner->Start(), 0);
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return shown != 0 && !ui::Window::IsWindow(shown); }))
      << "the dialog ends once the handler has returned";
}

TEST_F(WaitDialogThreadTest, CopyDataReplacesTheTextOnlyWithTheAgreedKindAndSize) {
  auto runner = Runner(false);
  struct Case {
    uintptr_t kind;
    uint32_t size;
    const char16_t* text;
    const char* shown;
  } cases[] = {
      {WaitDialog::kTextDataKind, 1039, u"too short", "Checking the servers"},
      {WaitDialog::kTextDataKind + 1, 1040, u"other kind", "Checking the servers"},
      {WaitDialog::kTextDataKind, 1040, u"Copying <b>disk</b> \u00e9", "Copying <b>disk</b> \u00e9"},
  };
  script_.AnswerDialog([&](ui::Dialog& shown) {
    auto& dialog = dynamic_cast<WaitDialog&>(shown);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.size);
      std::vector<char16_t> block(WaitDialog::kTextDataBytes / 2 + 1, u'\0');
      std::memcpy(block.data(), c.text, std::char_traits<char16_t>::length(c.text) * 2);
      const ui::CopyData data{c.kind, c.size, block.data()};
      EXPECT_EQ(dialog.Send(ui::msg::kCopyData, 0, reinterpret_cast<intptr_t>(&data)), 1)
          << "answered in every case";
      EXPECT_EQ(dialog.GetWaitText(), c.shown);
    }
    // A block without a zero ends at its 520th character.
    std::vector<char16_t> unended(WaitDialog::kTextDataBytes / 2, u'A');
    const ui::CopyData data{WaitDialog::kTextDataKind, WaitDialog::kTextDataBytes, unended.data()};
    EXPECT_EQ(dialog.Send(ui::msg::kCopyData, 0, reinterpret_cast<intptr_t>(&data)), 1);
    EXPECT_EQ(dialog.GetWaitText(), std::string(520, 'A'));
    EXPECT_TRUE(runner->Stop());
  });
  ASSERT_EQ(runner->Start(), 0);
  ASSERT_TRUE(Ended(*runner, 1));
}

}  // namespace
