// The verification list in a real window: its rows from a wizard description's checks and
// commands, a task runner on a thread of its own that focuses each task before it starts and
// has the list redraw after each change of state, the running row alone in bold, a state
// without an icon keeping the icon before it, and a task text that shows as written.
#include "console/pages/controls/verification/verification_tasks_list_ctrl.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/controls/verification/verification_tasks_list_ctrl_record.h"
#include "console/wizards/commands/wizard_command_descriptor.h"
#include "console/wizards/validators/wizard_local_validators.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/document.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using Record = VerificationTasksListCtrlRecord;
using controls_testing::HostWindow;
using controls_testing::WithText;

// The description keys stand for their own texts.
class KeysAsTexts : public ILanguageDataProvider {
 public:
  std::string GetText(const std::string& key) const override { return key; }
};

// Shared is the type the record's constructor takes and Task the concrete class that reads the
// XML. The new task is handed to the SharedPtr only at the end, and a failed EXPECT does not stop
// the function, so the caller gets a task even when loading fails.
template <class Shared, class Task>
SharedPtr<Shared> Loaded(const std::string& text) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(text)) << text;
  Task* task = new Task();
  EXPECT_TRUE(task->Load(document.GetRoot())) << text;
  KeysAsTexts texts;
  task->Localize(&texts);
  return SharedPtr<Shared>(task);
}

SharedPtr<WizardPageValidator> Check(const std::string& description) {
  return Loaded<WizardPageValidator, WizardPageIpAddressValidator>("<ipaddressValidator description='" + description + "'/>");
}

// The description is pasted into a single-quoted XML attribute, so the caller must pass it already
// escaped: "a&lt;b" is read back as "a<b".
SharedPtr<WizardCommandDescriptor> Command(const std::string& description) {
  return Loaded<WizardCommandDescriptor, WizardCommandDescriptor>("<command name='cmdAttach' description='" + description + "'/>");
}

class VerificationTasksList : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    ASSERT_TRUE(list_.Create(&host_, 1200, ui::Rect::FromSize(10, 10, 360, 120)));
  }

  // As the wizard control fills it: the checks first, then the commands, all waiting, each
  // given its markup as it is added.
  void Fill(const std::vector<std::string>& checks, const std::vector<std::string>& commands) {
    list_.records().RemoveAll();
    for (const std::string& check : checks) {
      // The list takes ownership, and rows_ keeps plain pointers in the order of adding. With two
      // checks and one command, rows_[2] is the command.
      rows_.push_back(list_.AddTask(std::make_unique<Record>(Check(check), Record::kWaiting)));
      // Until this call BuildMarkup returns early, so the record would have no markup for
      // BoldMarkup to search.
      rows_.back()->ApplyMarkupText();
    }
    for (const std::string& command : commands) {
      rows_.push_back(list_.AddTask(std::make_unique<Record>(Command(command), Record::kWaiting)));
      rows_.back()->ApplyMarkupText();
    }
    list_.Populate();
  }

  uint32_t IconOfRow(int row) const { return list_.GetRow(row)->record->GetItem(0)->icon; }
  // Bold is held twice, as the item's flag read here and as a weight inside the markup read by
  // BoldMarkup. The tests look at both because ShowState has to keep them in step.
  bool BoldRow(int row) const { return list_.GetCellLook(row, 0).bold; }
  bool BoldMarkup(int row) const {
    return list_.GetRow(row)->record->GetItem(0)->markup.find("FontWeight='Bold'") != std::string::npos;
  }

  HostWindow host_{400, 160};
  VerificationTasksListCtrl list_;
  std::vector<Record*> rows_;
};

TEST_F(VerificationTasksList, RowsFollowTheRunnerThreadOnlyWhenTheListRedraws) {
  Fill({"Check the address", "Check the name"}, {"Attach the devices"});
  ASSERT_EQ(list_.GetRowCount(), 3);
  EXPECT_GT(list_.GetShownColumnWidth(0), 300) << "the one column fills the list";
  EXPECT_NE(rows_[0]->GetValidatorTask().Get(), nullptr);
  EXPECT_NE(rows_[2]->GetCommandTask().Get(), nullptr);
  EXPECT_EQ(rows_[2]->GetValidatorTask().Get(), nullptr);
  EXPECT_EQ(rows_[2]->GetText(), "Attach the devices");

  // The runner works with the window handle, taken here on the UI thread, and does not call the
  // list object itself.
  const ui::WindowHandle list = list_.handle();
  std::promise<void> firstSeen;
  ui::testing::DoneFlag done;
  // The runner: the first check runs and succeeds, the second fails, the command is never
  // reached.
  std::thread runner([&, list] {
    // The order is focus, state, then a request to redraw, so the row is already focused when its
    // running icon appears.
    ui::Window::Send(list, VerificationTasksListCtrl::kFocusRecordMessage, 0, reinterpret_cast<intptr_t>(rows_[0]));
    rows_[0]->SetState(Record::kRunning);
    ui::Window::Post(list, VerificationTasksListCtrl::kRepopulateMessage);
    // Holds the runner until the running state has been checked. Without this wait the row could
    // already show success when the test looks at it.
    firstSeen.get_future().wait();
    rows_[0]->SetState(Record::kSucceeded);
    ui::Window::Post(list, VerificationTasksListCtrl::kRepopulateMessage);
    ui::Window::Send(list, VerificationTasksListCtrl::kFocusRecordMessage, 0, reinterpret_cast<intptr_t>(rows_[1]));
    rows_[1]->SetState(Record::kRunning);
    // No redraw is requested between running and failed, so the test waits only for the failed
    // icon.
    rows_[1]->SetState(Record::kFailed);
    ui::Window::Post(list, VerificationTasksListCtrl::kRepopulateMessage);
    done.Set();
  });

  ASSERT_TRUE(ui::testing::PumpUntil([&] { return IconOfRow(0) == Record::kStateIcons[Record::kRunning]; }));
  EXPECT_EQ(list_.GetFocusedRow(), 0);
  EXPECT_EQ((std::vector<bool>{BoldRow(0), BoldRow(1), BoldRow(2)}), (std::vector<bool>{true, false, false}));
  EXPECT_EQ((std::vector<bool>{BoldMarkup(0), BoldMarkup(1), BoldMarkup(2)}), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(IconOfRow(1), Record::kStateIcons[Record::kWaiting]);
  ASSERT_TRUE(ui::testing::SaveScreenshot(host_, controls_testing::ScreenshotPath("verification_list")));
  firstSeen.set_value();

  // The test pumps until the runner is finished and only then joins, because the runner still
  // sends to this thread's window and a thread blocked in join handles no messages.
  ASSERT_TRUE(ui::testing::PumpUntil(done));
  runner.join();
  // The flag can be seen while the last posted redraw is still queued, so the icon needs a wait of
  // its own.
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return IconOfRow(1) == Record::kStateIcons[Record::kFailed]; }));
  EXPECT_EQ(list_.GetFocusedRow(), 1);
  EXPECT_EQ((std::vector<uint32_t>{IconOfRow(0), IconOfRow(1), IconOfRow(2)}),
            (std::vector<uint32_t>{33879, 33880, 33881}));
  EXPECT_EQ((std::vector<bool>{BoldRow(0), BoldRow(1), BoldRow(2)}), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(BoldMarkup(0));
}

TEST_F(VerificationTasksList, AStateWithoutAnIconKeepsTheIconBefore) {
  struct Case {
    int before;
    int after;
    uint32_t icon;
    bool bold;
  };
  // The states 4 and -1 have no icon. From succeeded to 4 the icon stays 33879; from running to -1
  // it stays 33883 but the bold goes, since the weight follows the state itself and the icon
  // follows the last state that had one.
  const Case cases[] = {
      {Record::kWaiting, Record::kRunning, 33883, true},
      {Record::kRunning, Record::kSucceeded, 33879, false},
      {Record::kRunning, Record::kFailed, 33880, false},
      {Record::kSucceeded, 4, 33879, false},
      {Record::kRunning, -1, 33883, false},
      {Record::kFailed, Record::kWaiting, 33881, false},
  };
  Fill({"Check the address"}, {});
  for (const Case& c : cases) {
    // Each case sets and shows its own starting state, so it does not depend on the case before
    // it.
    rows_[0]->SetState(c.before);
    list_.Send(VerificationTasksListCtrl::kRepopulateMessage);
    const uint32_t shown = IconOfRow(0);
    rows_[0]->SetState(c.after);
    EXPECT_EQ(IconOfRow(0), shown) << "nothing shows before the list redraws";
    list_.Send(VerificationTasksListCtrl::kRepopulateMessage);
    EXPECT_EQ(rows_[0]->GetState(), c.after);
    EXPECT_EQ(IconOfRow(0), c.icon) << c.before << " -> " << c.after;
    EXPECT_EQ(BoldRow(0), c.bold) << c.before << " -> " << c.after;
  }
}

TEST_F(VerificationTasksList, FocusingARecordOutsideTheListChangesNothing) {
  Fill({"Check the address", "Check the name"}, {});
  // Row 1 is focused first, so that a wrong jump to row 0 or a cleared focus would be noticed.
  list_.Send(VerificationTasksListCtrl::kFocusRecordMessage, 0, reinterpret_cast<intptr_t>(rows_[1]));
  ASSERT_EQ(list_.GetFocusedRow(), 1);
  const Record stranger(Check("Elsewhere"), Record::kWaiting);
  list_.Send(VerificationTasksListCtrl::kFocusRecordMessage, 0, reinterpret_cast<intptr_t>(&stranger));
  list_.Send(VerificationTasksListCtrl::kFocusRecordMessage, 0, 0);
  EXPECT_EQ(list_.GetFocusedRow(), 1);
  EXPECT_EQ(list_.GetSelectedRows(), std::vector<int>{1});
}

TEST_F(VerificationTasksList, ATaskTextShowsAsWrittenInTheConsoleFont) {
  Fill({}, {"Attach a&lt;b&amp;c"});
  ASSERT_EQ(rows_[0]->GetText(), "Attach a<b&c");
  const std::string& markup = list_.GetRow(0)->record->GetItem(0)->markup;
  // rfind with position 0 tests for a prefix. The bracket directly after the font also shows that
  // a waiting row carries no weight.
  EXPECT_EQ(markup.rfind("<StackPanel TextBlock.FontFamily='Segoe UI'>", 0), 0u) << markup;
  ui::markup::MarkupDocument* document = list_.MarkupFor(markup);
  ASSERT_NE(document, nullptr);
  // The text is escaped again for the markup, and parsing must give back the same characters; a
  // bare "<b" would be read as the start of a tag.
  EXPECT_NE(WithText(document->root(), "Attach a<b&c"), nullptr) << markup;
}

}  // namespace
