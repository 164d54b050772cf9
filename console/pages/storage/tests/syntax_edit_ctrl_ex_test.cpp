/*
 * Drives the log viewer through real windows, key presses, clicks and scripted dialogs, on files
 * written into temporary folders, and checks which rows it loads, what it copies and saves, and
 * where a search lands. A base fixture gives a test its parent window and viewer and shares one
 * large generated log across the suite; a derived fixture adds a smaller log, a search state and
 * an open find dialog. The line generators both write these files and supply the expected rows.
 * Answers to menus and message boxes are queued before the action that raises them. The last tests
 * set up their control themselves.
 */
#include "console/pages/storage/syntax_edit_ctrl_ex.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "console/controller/task_manager.h"
#include "console/controller/tests/inline_progress_dialog.h"
#include "console/model/configuration_manager.h"
#include "console/pages/storage/log_view_ctrl.h"
#include "console/services/localization/testing/marked_language.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_history.h"
#include "console/shell/log_search_state.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/messages.h"
#include "foundation/delegates/stream_search_delegate.h"
#include "tests/support/temporary_folder.h"

namespace {

constexpr int kLines = 100000;
constexpr int kLongLine = 3;  // 1500 characters: three rows of at most 1023

// A line is 40 characters with a six-digit number that fits any index below kLines, so its byte
// offset in the file can be calculated; kLongLine is the one exception.
std::string LineText(int i) {
  if (i == kLongLine) return std::string(1500, 'L');
  char text[64];
  std::snprintf(text, sizeof text, "%06d 2024-01-01 00:00:00 service event", i);
  return text;
}

// Binary mode keeps CR LF as written, so a saved copy can be compared byte for byte. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Parent : public ui::Window {
 public:
  Parent() { Create(nullptr, 0, "LogViewParent", "log", ui::Rect::FromSize(0, 0, 800, 600), ui::style::kVisible); }
  ~Parent() override { Destroy(); }
};

// Also the base of the search fixture below, for which gtest runs the inherited suite setup and
// teardown again.
class LogViewerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    // Static, so the folder lasts until the program ends: the environment variable set next goes
    // on naming it after the suite is over.
    static test_support::TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    // Made once per suite, so that 100,000 lines are not written again for each test, and deleted
    // in TearDownTestSuite.
    big_ = new test_support::TemporaryFolder;
    std::ofstream out(big_->Path("service.log"), std::ios::binary);
    for (int i = 0; i < kLines; ++i) out << LineText(i) << "\r\n";
  }
  static void TearDownTestSuite() { delete big_; }

  void SetUp() override {
    parent_ = std::make_unique<Parent>();
    ASSERT_TRUE(viewer_.Create(parent_.get(), 2023, ui::Rect::FromSize(0, 0, 800, 600)));
  }
  void TearDown() override {
    // The viewer is a child of the parent window, so it goes first.
    viewer_.Destroy();
    parent_.reset();
  }

  // The temporary stream closes at the end of its statement, so the bytes are in the file before
  // the path is returned. An existing file of that name is replaced.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_.Path(name), std::ios::binary) << bytes;
    return folder_.Path(name);
  }

  static test_support::TemporaryFolder* big_;
  test_support::TemporaryFolder folder_;
  std::unique_ptr<Parent> parent_;
  CXTPSyntaxEditCtrlEx viewer_;
};
test_support::TemporaryFolder* LogViewerTest::big_ = nullptr;

TEST_F(LogViewerTest, AHugeFileIsShownSixtyLinesAtATimeFromEitherEnd) {
  ASSERT_TRUE(viewer_.Open(big_->Path("service.log")));
  EXPECT_EQ(viewer_.GetRowCount(), CXTPSyntaxEditCtrlEx::kWindowLines);
  EXPECT_EQ(viewer_.GetRowText(1), LineText(0));
  // The line of 1500 characters fills rows 4 to 6.
  EXPECT_EQ(viewer_.GetRowText(4), std::string(1023, 'L'));
  EXPECT_EQ(viewer_.GetRowText(5), std::string(477, 'L'));
  EXPECT_EQ(viewer_.GetRowText(6), LineText(4));
  EXPECT_EQ(viewer_.GetPositionBarPos(), 0);

  ui::testing::PressCtrlKey(viewer_, ui::testing::Key::kEnd);
  EXPECT_EQ(viewer_.GetRowText(viewer_.GetRowCount()), LineText(kLines - 1));
  EXPECT_LE(viewer_.GetRowCount(), CXTPSyntaxEditCtrlEx::kWindowLines + 1);
  EXPECT_EQ(viewer_.GetCaret().row, viewer_.GetRowCount());
  EXPECT_EQ(viewer_.GetPositionBarPos(), 100);
  ASSERT_TRUE(ui::testing::SaveScreenshot(*parent_, ui::testing::ScreenshotPath("server_pages", "log_viewer_end")));

  ui::testing::PressCtrlKey(viewer_, ui::testing::Key::kHome);
  EXPECT_EQ(viewer_.GetRowText(1), LineText(0));
  EXPECT_EQ(viewer_.GetRowCount(), CXTPSyntaxEditCtrlEx::kWindowLines);
  EXPECT_EQ(viewer_.GetCaret(), (ui::TextPosition{1, 1}));
  EXPECT_TRUE(viewer_.IsWindowAtFileStart());
}

TEST_F(LogViewerTest, ThePositionBarAtHalfShowsTheLineHoldingTheMiddleByte) {
  ASSERT_TRUE(viewer_.Open(big_->Path("service.log")));
  ui::Window* bar = viewer_.GetDlgItem(CXTPSyntaxEditCtrlEx::kPositionBarId);
  ASSERT_NE(bar, nullptr);
  // Sends the message that dragging the position bar's thumb to 50 would send, on the scale where
  // the test above reads 0 at the start and 100 at the end.
  viewer_.WindowProc(ui::msg::kVScroll, ui::MakeParam(ui::scroll::kThumbTrack, 50), static_cast<intptr_t>(bar->handle()));
  EXPECT_EQ(viewer_.GetPositionBarPos(), 50);
  const int64_t half = viewer_.GetFileSize() / 2;
  const int64_t line_bytes = static_cast<int64_t>(LineText(0).size()) + 2;  // all but the long line
  const int64_t long_extra = static_cast<int64_t>(LineText(kLongLine).size()) + 2 - line_bytes;
  // The long line lies before the middle, so its surplus is taken off and the rest divided by the
  // common line size: (2,100,730 - 1460) / 42 = 49,982. That line starts at byte 2,100,704 and
  // holds the middle byte.
  const int middle_line = static_cast<int>((half - long_extra) / line_bytes);
  EXPECT_EQ(viewer_.GetRowText(1), LineText(middle_line));
  EXPECT_EQ(viewer_.GetRowCount(), CXTPSyntaxEditCtrlEx::kWindowLines);
  EXPECT_FALSE(viewer_.IsWindowAtFileStart());
}

TEST_F(LogViewerTest, MovingDownAndUpPastTheWindowKeepsSixtyRows) {
  ASSERT_TRUE(viewer_.Open(big_->Path("service.log")));
  ui::testing::PressKey(viewer_, ui::testing::Key::kPageDown);
  ui::testing::PressKey(viewer_, ui::testing::Key::kPageDown);
  ui::testing::PressKey(viewer_, ui::testing::Key::kPageDown);
  EXPECT_EQ(viewer_.GetRowCount(), CXTPSyntaxEditCtrlEx::kWindowLines);
  EXPECT_FALSE(viewer_.IsWindowAtFileStart());
  const std::string first = viewer_.GetRowText(1);
  EXPECT_NE(first, LineText(0));
  for (int i = 0; i < 200; ++i) ui::testing::PressKey(viewer_, ui::testing::Key::kUp);
  EXPECT_EQ(viewer_.GetRowText(1), LineText(0));
  EXPECT_EQ(viewer_.GetRowCount(), CXTPSyntaxEditCtrlEx::kWindowLines);
  EXPECT_TRUE(viewer_.IsWindowAtFileStart());
}

TEST_F(LogViewerTest, AFileWithBareLineFeedsMovesByWholeLinesToo) {
  std::string bytes;
  // Starting at 10 keeps the 1500-character line out, so a line is one row here.
  for (int i = 0; i < 300; ++i) bytes += LineText(i + 10) + "\n";
  ASSERT_TRUE(viewer_.Open(Write("bare.log", bytes)));
  ui::testing::PressCtrlKey(viewer_, ui::testing::Key::kEnd);
  EXPECT_EQ(viewer_.GetRowText(viewer_.GetRowCount()), LineText(309));
  EXPECT_EQ(viewer_.GetRowText(1), LineText(251));
  // 400 presses exceed the file's 300 lines, so the caret reaches the first line from the last one
  // and the surplus presses must do nothing.
  for (int i = 0; i < 400; ++i) ui::testing::PressKey(viewer_, ui::testing::Key::kUp);
  EXPECT_EQ(viewer_.GetRowText(1), LineText(10));
  EXPECT_EQ(viewer_.GetRowText(2), LineText(11));
  EXPECT_TRUE(viewer_.IsWindowAtFileStart());
}

TEST_F(LogViewerTest, CopyingTheWholeFileStopsAtTheLimit) {
  const std::string line(1022, 'c');  // 1024 bytes with CR LF
  std::string exact;
  for (int i = 0; i < 1024; ++i) exact += line + "\r\n";
  // 1024 lines of 1024 bytes make 1,048,576 bytes, which is the limit itself: that size is still
  // copied, and the one byte added further down is refused.
  ASSERT_EQ(static_cast<int64_t>(exact.size()), CXTPSyntaxEditCtrlEx::kCopyLimit);
  ASSERT_TRUE(viewer_.Open(Write("exact.log", exact)));
  ui::ClearClipboard();
  EXPECT_TRUE(viewer_.CopyToClipboard());
  EXPECT_EQ(ui::GetClipboardText(), exact);

  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  ASSERT_TRUE(viewer_.Open(Write("over.log", exact + "x")));
  ui::ClearClipboard();
  EXPECT_FALSE(viewer_.CopyToClipboard());
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& shown = script.task_dialogs_shown()[0];
  EXPECT_EQ(shown.title, "Lumivane Management Console");
  EXPECT_NE((shown.main_instruction + shown.content).find("File is too large"), std::string::npos)
      << shown.main_instruction << " / " << shown.content;
  EXPECT_EQ(ui::GetClipboardText(), "");
}

// The server keeps writing its log while it is shown: the limit is that of the file as it stands
// when it is copied, not as it was opened.
TEST_F(LogViewerTest, ALogThatGrewPastTheLimitSinceItWasOpenedIsNotCopiedWhole) {
  const std::string path = Write("growing.log", "first line\r\n");
  ASSERT_TRUE(viewer_.Open(path));
  // Appending through a second stream leaves 12 + 1,048,576 bytes on disk after the viewer has
  // opened the file; the temporary stream closes at the end of the statement, so the copy below
  // meets the full size.
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(CXTPSyntaxEditCtrlEx::kCopyLimit, 'g');
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  ui::ClearClipboard();
  EXPECT_FALSE(viewer_.CopyToClipboard());
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_NE((script.task_dialogs_shown()[0].main_instruction + script.task_dialogs_shown()[0].content).find("File is too large"),
            std::string::npos);
  EXPECT_EQ(ui::GetClipboardText(), "");
}

TEST_F(LogViewerTest, TheContextMenuOffersTheCopyThatFitsTheSelection) {
  const std::string bytes = "first line\r\nsecond line\r\n";
  ASSERT_TRUE(viewer_.Open(Write("menu.log", bytes)));
  ui::testing::ModalScript script;
  script.AnswerMenu(CXTPSyntaxEditCtrlEx::kCopyLogCommand);
  ui::testing::Click(viewer_, {60, 8}, ui::testing::MouseButton::kRight);
  // Positions are row and column from 1 with the end exclusive: columns 1 to 5 hold the word
  // "first", and column 6 is the blank after it.
  viewer_.Select({1, 1}, {1, 6});
  script.AnswerMenu(CXTPSyntaxEditCtrlEx::kCopySelectedCommand);
  // The first menu's command copies the whole log, so the clipboard is emptied to show what the
  // second command puts there. The right click itself must not drop the selection.
  ui::ClearClipboard();
  ui::testing::Click(viewer_, {60, 8}, ui::testing::MouseButton::kRight);
  ASSERT_EQ(script.menus_shown().size(), 2u);
  EXPECT_EQ(script.menus_shown()[0], std::vector<std::string>{"Copy Log File"});
  EXPECT_EQ(script.menus_shown()[1], std::vector<std::string>{"Copy selected"});
  EXPECT_EQ(ui::GetClipboardText(), "first");

  // The disabled menu is not shown, and the editor's own menu stays away too.
  viewer_.SetContextMenuEnabled(false);
  ui::testing::Click(viewer_, {60, 8}, ui::testing::MouseButton::kRight);
  EXPECT_EQ(script.menus_shown().size(), 2u);
}

TEST_F(LogViewerTest, AnEmptyFileShowsNothingAndCopiesNothing) {
  ASSERT_TRUE(viewer_.Open(Write("empty.log", "")));
  EXPECT_EQ(viewer_.GetText(), "");
  EXPECT_FALSE(viewer_.CopyToClipboard());
  // A failed open also drops the file opened before: the empty log was open until here, and
  // IsFileOpen turns false.
  EXPECT_FALSE(viewer_.Open(folder_.Path("missing.log")));
  EXPECT_FALSE(viewer_.IsFileOpen());
}

// A log the system cut short in a crash holds zero bytes where its last writes were lost; the
// lines written after the restart follow them on the same line.
TEST_F(LogViewerTest, ZeroBytesInALineHideNothingAfterThem) {
  std::string bytes = "before";
  bytes += std::string(3, '\0');
  bytes += "service started\r\nnext line\r\n";
  ASSERT_TRUE(viewer_.Open(Write("crashed.log", bytes)));
  // A zero byte is shown as one three-byte UTF-8 character, so three of them become nine bytes in
  // the row text and the words after them stay visible.
  EXPECT_EQ(viewer_.GetRowText(1), "before\xE2\x90\x80\xE2\x90\x80\xE2\x90\x80service started");
  EXPECT_EQ(viewer_.GetRowText(2), "next line");
  viewer_.ShowText(bytes);  // an appliance's log, read whole
  EXPECT_EQ(viewer_.GetRowText(1), "before\xE2\x90\x80\xE2\x90\x80\xE2\x90\x80service started");
  EXPECT_EQ(viewer_.GetRowText(2), "next line");
}

TEST_F(LogViewerTest, AShortFileIsShownWholeAndItsEndOnlyMovesTheCaret) {
  ASSERT_TRUE(viewer_.Open(Write("short.log", "a\r\nb\r\nc\r\n")));
  // The last CR LF ends line c and does not begin an empty fourth row.
  EXPECT_EQ(viewer_.GetRowCount(), 3);
  for (int i = 0; i < 5; ++i) ui::testing::PressKey(viewer_, ui::testing::Key::kDown);
  EXPECT_EQ(viewer_.GetRowCount(), 3);
  EXPECT_EQ(viewer_.GetRowText(1), "a");
  EXPECT_EQ(viewer_.GetCaret().row, 3);
}

}  // namespace

namespace {

// 1000 lines; "needle" stands in lines 20, 150 and 998.
std::string SearchLine(int i) {
  // Both words have six letters, so a line is 26 characters, 28 bytes with CR LF, and the word
  // starts at character 5, counted from 0. A hit in line n is therefore at offset 28 * n + 5.
  char text[64];
  std::snprintf(text, sizeof text, "%04d %s of the service", i, i == 20 || i == 150 || i == 998 ? "needle" : "record");
  return text;
}

class LogViewerSearchTest : public LogViewerTest {
 protected:
  void SetUp() override {
    LogViewerTest::SetUp();
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += SearchLine(i) + "\r\n";
    ASSERT_TRUE(viewer_.Open(Write("search.log", bytes)));
    // The viewer keeps the address and writes scan results there, so the tests can tell from
    // state_.foundOffset whether the file was scanned.
    viewer_.SetSearchState(&state_);
    viewer_.ShowFindDialog();
    viewer_.findDialog().SetSettings({"needle", false, true, true});
  }
  void TearDown() override {
    viewer_.findDialog().Destroy();
    LogViewerTest::TearDown();
  }

  // The line the selection stands in and the selected text.
  std::string SelectedLine() const { return viewer_.GetRowText(viewer_.GetCaret().row); }

  LogSearchState state_;
};

TEST_F(LogViewerSearchTest, DownwardHitsStepFromTheRowsIntoTheFileAndStopWithAMessage) {
  state_.foundOffset = 777;  // a file scan resets it
  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(state_.foundOffset, 777) << "the hit in the loaded rows needs no file scan";
  EXPECT_EQ(viewer_.GetCaret().row, 5);
  EXPECT_EQ(SelectedLine(), SearchLine(20));
  EXPECT_EQ(viewer_.GetSelectedText(), "needle");

  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(state_.foundOffset, 150 * static_cast<int64_t>(SearchLine(0).size() + 2) + 5);
  EXPECT_EQ(viewer_.GetRowText(5), SearchLine(150));
  EXPECT_EQ(SelectedLine(), SearchLine(150));
  EXPECT_EQ(viewer_.GetSelectedText(), "needle");

  // A hit among the file's last lines shows in the last window, not at row 5.
  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(SelectedLine(), SearchLine(998));
  EXPECT_EQ(viewer_.GetRowText(viewer_.GetRowCount()), SearchLine(999));
  EXPECT_GT(viewer_.GetCaret().row, 5);

  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  const std::string firstRow = viewer_.GetRowText(1);
  EXPECT_FALSE(viewer_.FindNext());
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& shown = script.task_dialogs_shown()[0];
  EXPECT_NE((shown.main_instruction + shown.content).find("No Matches found"), std::string::npos);
  EXPECT_EQ(viewer_.GetRowText(1), firstRow) << "the window stays where it was";

  // The searched text goes to the front of the history that the find dialog keeps under its own
  // name in the configuration.
  const auto history = GetConfigurationManager().GetHistoryOptions().GetHistory(CSyntaxEditFindDialog::kHistoryName);
  ASSERT_NE(history.Get(), nullptr);
  EXPECT_EQ(history->front(), "needle");
}

// Gives the competing task below a function of the type its delegate takes; it does nothing, since
// the task is there just to occupy the task manager.
void Idle(std::string, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}

TEST_F(LogViewerSearchTest, AFileScanRefusedByABusyTaskManagerSaysSoAndNotThatNothingMatched) {
  viewer_.findDialog().SetSettings({"record of the service", false, false, true});
  ASSERT_TRUE(viewer_.FindNext());  // a hit in the rows needs no task manager
  viewer_.findDialog().SetSettings({"absent", false, false, true});
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  const std::string firstRow = viewer_.GetRowText(1);
  // Starts as true so that the check below also fails if the search inside the progress dialog did
  // not run.
  bool found = true;
  // The factory is the way into a running session: the dialog it returns calls FindNext while
  // RunSession is still working on the other session, so the search's own scan meets a busy task
  // manager.
  SetTaskProgressDialogFactory([&](int, ui::Window*) {
    return std::make_unique<InlineProgressDialog>([&] { found = viewer_.FindNext(); });
  });
  const SharedPtr<TaskManagerSession> other = GetTaskManager().CreateSession();
  other->AddTask(SharedPtr<Delegates::DelegateBase>(new Delegates::Console::StreamSearchDelegate(&Idle, "", 0, 0, 0, 0)));
  EXPECT_TRUE(GetTaskManager().RunSession(other, false));
  // The factory is global and its lambda refers to locals of this test, so it has to be cleared
  // before they go.
  SetTaskProgressDialogFactory({});
  EXPECT_FALSE(found);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& shown = script.task_dialogs_shown()[0];
  const std::string said = shown.main_instruction + shown.content;
  EXPECT_NE(said.find("cannot run while another task is running"), std::string::npos) << said;
  EXPECT_EQ(said.find("No Matches found"), std::string::npos) << said;
  EXPECT_EQ(viewer_.GetRowText(1), firstRow);
}

TEST_F(LogViewerSearchTest, UpwardSearchCrossesTheWindowTopAndFindsNothingAboveTheFirstLine) {
  ui::testing::PressCtrlKey(viewer_, ui::testing::Key::kEnd);
  viewer_.findDialog().SetSettings({"needle", false, true, false});
  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(SelectedLine(), SearchLine(998));
  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(SelectedLine(), SearchLine(150));
  EXPECT_EQ(viewer_.GetSelectedText(), "needle");
  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(SelectedLine(), SearchLine(20));

  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  EXPECT_FALSE(viewer_.FindNext());
  EXPECT_EQ(script.task_dialogs_shown().size(), 1u);
}

// The search sees a tab as four blanks, while the editor's columns count the row's bytes: the
// selection is of the text found, in the rows and after a file scan, in both directions.
TEST_F(LogViewerSearchTest, AHitAfterTabsSelectsTheTextFound) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    bytes += i == 2 ? "\t\tneedle\tafter two tabs" : i == 200 ? "\tneedle in the file" : "record\tof the service";
    bytes += "\r\n";
  }
  ASSERT_TRUE(viewer_.Open(Write("tabs.log", bytes)));
  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(SelectedLine(), "\t\tneedle\tafter two tabs");
  EXPECT_EQ(viewer_.GetSelectedText(), "needle");
  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(SelectedLine(), "\tneedle in the file");
  EXPECT_EQ(viewer_.GetSelectedText(), "needle");
  ui::testing::PressCtrlKey(viewer_, ui::testing::Key::kEnd);
  viewer_.findDialog().SetSettings({"needle", false, true, false});
  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(SelectedLine(), "\tneedle in the file");
  EXPECT_EQ(viewer_.GetSelectedText(), "needle");
  ASSERT_TRUE(viewer_.FindNext());
  EXPECT_EQ(SelectedLine(), "\t\tneedle\tafter two tabs");
  EXPECT_EQ(viewer_.GetSelectedText(), "needle");
}

}  // namespace

namespace {

TEST_F(LogViewerTest, SaveAsAddsTheLogExtensionOnlyWhereItIsMissing) {
  const std::string bytes = "one\r\ntwo\r\n";
  ASSERT_TRUE(viewer_.Open(Write("server.log", bytes)));
  struct Case {
    std::string chosen;
    std::string saved;
  };
  const Case cases[] = {
      {folder_.Path("copy"), folder_.Path("copy.log")},
      {folder_.Path("kept.log"), folder_.Path("kept.log")},
      {folder_.Path("copy.txt"), folder_.Path("copy.txt.log")},
  };
  for (const Case& c : cases) {
    ui::testing::ModalScript script;
    script.AnswerFileDialog({c.chosen});
    EXPECT_EQ(viewer_.SaveAs(""), c.saved) << c.chosen;
    EXPECT_EQ(ReadFile(c.saved), bytes) << c.saved;
  }
  // An existing copy is replaced only when the user agrees.
  Write("copy.log", "old");
  ui::testing::ModalScript script;
  script.AnswerFileDialog({folder_.Path("copy")});
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  EXPECT_EQ(viewer_.SaveAs("suggested.log"), "");
  EXPECT_EQ(ReadFile(folder_.Path("copy.log")), "old");
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& asked = script.task_dialogs_shown()[0];
  // The user chose copy without an extension, yet the question names copy.log: the check for an
  // existing file follows the added extension.
  EXPECT_NE((asked.main_instruction + asked.content).find("copy.log already exists"), std::string::npos)
      << asked.main_instruction << " / " << asked.content;
}

}  // namespace

namespace {

// A log line wider than the viewer brings a horizontal scroll bar, so that it can be read
// whole; a file of short lines has none.
TEST(LogViewCtrlTest, ALineWiderThanTheViewerCanBeScrolledTo) {
  ui::testing::TestApplication();
  Parent parent;
  LogViewCtrl viewer;
  ASSERT_TRUE(viewer.Create(&parent));
  viewer.Move(ui::Rect::FromSize(0, 0, 400, 300));
  viewer.Show(true);
  test_support::TemporaryFolder folder;
  struct Case {
    const char* name;
    std::string text;
    bool bar;
  };
  const Case cases[] = {
      {"short.log", "2026-12-19 10:00:10 target 0: login accepted\n", false},
      {"long.log", "2026-12-19 10:00:10 " + std::string(600, 'x') + " the end of a long line\n", true},
  };
  for (const Case& c : cases) {
    const std::string path = folder.path() + "/" + c.name;
    std::ofstream(path) << c.text;
    ASSERT_TRUE(viewer.Open(path)) << c.name;
    // The scroll bar may change when pending messages are handled, not inside Open, so the check
    // waits for the expected state.
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return viewer.IsHorizontalScrollBarVisible() == c.bar; })) << c.name;
  }
}

TEST(LogViewCtrlTest, ALanguageChangeRecreatesTheFindDialogWithItsSettings) {
  ui::testing::TestApplication();
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  Parent parent;
  LogViewCtrl viewer;
  ASSERT_TRUE(viewer.Create(&parent));
  EXPECT_EQ(viewer.id(), LogViewCtrl::kChildId);
  viewer.Localize();
  EXPECT_FALSE(viewer.findDialog().IsCreated()) << "no dialog is made before the user asks for one";

  viewer.ShowFindDialog();
  const ui::FindSettings settings{"disk error", true, true, false};
  viewer.findDialog().SetSettings(settings);
  // The old handle is the evidence of a re-creation: after Localize the dialog has another handle
  // and this one names no window.
  const ui::WindowHandle before = viewer.findDialog().handle();

  test_support::TemporaryFolder languages;
  ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages.path(), "de-de", "Deutsch", "DE-"));
  UseLocalizationsFolder(languages.path() + "/");
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("de-de"));
  viewer.Localize();
  EXPECT_NE(viewer.findDialog().handle(), before);
  EXPECT_FALSE(ui::Window::IsWindow(before));
  EXPECT_EQ(viewer.findDialog().GetSettings(), settings);
  EXPECT_TRUE(viewer.findDialog().IsVisible());
  viewer.findDialog().Destroy();
  // The localization manager is process-wide, so it is dropped while the temporary folder still
  // exists, and English is set again for later tests.
  DestroyLocalizationManager();
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
}

}  // namespace
