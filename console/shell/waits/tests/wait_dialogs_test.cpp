// The shell's wait dialogs under the offscreen platform: the search for a free alias, and the
// functor wait behind the progress watcher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/controller/task_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/waits/common_progress_watcher.h"
#include "console/shell/waits/generate_alias_dlg.h"
#include "console/shell/waits/wait_async_dialog.h"
#include "foundation/delegates/delegate_base.h"
#include "platform/os/clock.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/temporary_folder.h"

namespace {

class WaitDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    static test_support::TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    InstallCommonProgressWatcher();
  }
};

TEST_F(WaitDialogsTest, TheAliasIsTheFirstFreeCandidateAndEveryFailureReportsOne) {
  struct Case {
    const char* what;
    std::set<int> inUse;
    int checkFailsAt;  // 0: never
    bool failed;
    const char* alias;
    int checkRaisesAt = 0;  // 0: never
  } cases[] = {
      {"first free", {}, 0, false, "Storage1"},
      {"first two in use", {1, 2}, 0, false, "Storage3"},
      {"the first check fails", {}, 1, true, ""},
      {"the check fails on a free one after used ones", {1}, 2, true, ""},
      {"all 254 in use", {}, -1, true, ""},
      {"the check raises after used ones", {1}, 0, true, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> asked;
    GenerateAliasDlg dialog(
        [&](const std::string& name, bool* checkFailed) {
          asked.push_back(name);
          const int number = std::stoi(name.substr(7));
          if (number == c.checkRaisesAt) throw std::runtime_error("the server went away");
          if (number == c.checkFailsAt) *checkFailed = true;
          return c.checkFailsAt == -1 || c.inUse.count(number) != 0;
        },
        "Storage", "Initializing...", "", nullptr);
    dialog.DoModal();
    EXPECT_EQ(dialog.HasFailed(), c.failed);
    EXPECT_EQ(dialog.GetAlias(), c.alias);
    if (c.checkFailsAt == -1) {
      ASSERT_EQ(asked.size(), 254u);
      EXPECT_EQ(asked.back(), "Storage254");
    }
  }
}

// A functor of the functor wait: runs `body`, then reports its operation completed or not.
class Functor : public Delegates::DelegateBase {
 public:
  Functor(std::function<void()> body, bool completes, std::string caption)
      : body_(std::move(body)), completes_(completes) {
    name_ = std::move(caption);
  }
  void Invoke() override { body_(); }
  bool IsSucceeded() override { return completes_; }
  std::string GetErrorText() override { return completes_ ? "" : "the copy stopped halfway"; }

 private:
  std::function<void()> body_;
  bool completes_;
};

SharedPtr<Delegates::DelegateBase> MakeFunctor(std::function<void()> body, bool completes,
                                               std::string caption = {}) {
  return SharedPtr<Delegates::DelegateBase>(new Functor(std::move(body), completes, std::move(caption)));
}

TEST_F(WaitDialogsTest, TheFunctorWaitShowsTheFullBarForASecondAndAnswersTrue) {
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  WaitAsyncDialog wait;
  wait.SetFunctor(MakeFunctor([] {}, true));
  ui::testing::ModalScript script;
  std::string markup;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& watcher = dynamic_cast<CommonProgressWatcher&>(dialog);
    ASSERT_TRUE(ui::testing::PumpUntil([&] {
      auto* bar = dialog.GetControl<ui::ProgressBar>(CommonProgressWatcher::kProgressId);
      return bar != nullptr && bar->GetPos() == 99;
    }));
    markup = watcher.GetMarkup();
    EXPECT_TRUE(dialog.IsCreated()) << "the full bar stays until the second has passed";
    clock.AwaitBlockedWaiters(1);
    clock.Advance(1000);
  });
  EXPECT_TRUE(wait.Run(true, nullptr));
  EXPECT_EQ(wait.GetErrorCode(), 0u);
  EXPECT_NE(markup.find("Waiting..."), std::string::npos) << "an empty caption: " << markup;
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  EXPECT_FALSE(wait.Run(true, nullptr)) << "the functor ran once; none is current now";
}

TEST_F(WaitDialogsTest, AnUncompletedFunctorAnswersTrueWith14109AndARaisingOneFalseWithTheNotice) {
  {
    WaitAsyncDialog wait;
    wait.SetFunctor(MakeFunctor([] {}, false, "Copying"));
    ui::testing::ModalScript script;
    script.AnswerDialog([](ui::Dialog&) {});
    EXPECT_TRUE(wait.Run(false, nullptr));
    EXPECT_EQ(wait.GetErrorCode(), 14109u);
    EXPECT_EQ(wait.GetErrorText(), "the copy stopped halfway");
    EXPECT_TRUE(script.task_dialogs_shown().empty()) << "no message for an unfinished operation";
  }
  WaitAsyncDialog wait;
  wait.SetFunctor(MakeFunctor([] { throw std::runtime_error("access violation"); }, true, "Checking"));
  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog&) {});
  ui::testing::TaskDialogAnswer ok;
  ok.button = ui::id::kOk;
  script.AnswerTaskDialog(ok);
  EXPECT_FALSE(wait.Run(false, nullptr));
  EXPECT_EQ(wait.GetErrorCode(), static_cast<uint32_t>(WaitAsyncDialog::kRaisedCode));
  EXPECT_EQ(wait.GetErrorText(), "Function failed during Execution");
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Function failed during Execution");
  EXPECT_EQ(script.task_dialogs_shown()[0].expanded_information, "Error code 3765269347");
  EXPECT_EQ(script.dialogs_shown(), std::vector<int>{CommonProgressWatcher::kTemplateId})
      << "the dialog was shown and closed";
}

TEST_F(WaitDialogsTest, WithoutTheDialogTheFunctorRunsAtOnceAndARaiseShowsNothing) {
  WaitAsyncDialog wait;
  wait.SetShowDialog(false);
  wait.SetFunctor(MakeFunctor([] { throw std::logic_error("bad state"); }, true));
  ui::testing::ModalScript script;
  EXPECT_FALSE(wait.Run(true, nullptr));
  EXPECT_TRUE(script.dialogs_shown().empty());
  EXPECT_TRUE(script.task_dialogs_shown().empty());
}

}  // namespace
