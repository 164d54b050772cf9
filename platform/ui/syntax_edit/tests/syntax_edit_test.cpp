/*
 * Exercises the editor inside a parent window that counts its selection notifications. The tests
 * cover row edits in read-only mode, caret and selection positions, and a large log of which 60
 * rows are held at a time. In the last one the find dialog only supplies the settings; the handler
 * given by the test does the search and selects the hit. The fixture gives each test a new parent
 * and editor.
 */
#include "platform/ui/syntax_edit/syntax_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <fstream>
#include <string>
#include <vector>

#include "platform/os/tests/temp_folder.h"
#include "platform/ui/syntax_edit/find_dialog.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

class Parent : public Window {
 public:
  Parent() {
    // Qt needs its application object before the first widget, so this comes before Create.
    testing::TestApplication();
    Create(nullptr, 0, "EditParent", "log", Rect::FromSize(0, 0, 700, 900), style::kVisible);
  }
  ~Parent() override { Destroy(); }
  int selection_changes = 0;

 protected:
  // Counts only the selection code but reports every command as handled.
  bool OnCommand(int, int code, Window*) override {
    if (code == SyntaxEdit::kSelectionChanged) ++selection_changes;
    return true;
  }
};

class SyntaxEditFixture : public ::testing::Test {
 protected:
  // The editor is created here rather than in a constructor because a fatal gtest assertion can
  // only be used in a function returning void.
  void SetUp() override { ASSERT_TRUE(edit.Create(&parent, 1003, "", Rect::FromSize(0, 0, 700, 900))); }

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 1; r <= edit.GetRowCount(); ++r) rows.push_back(edit.GetRowText(r));
    return rows;
  }

  // Members are destroyed in reverse order, so the editor goes before the parent window that holds
  // it.
  Parent parent;
  SyntaxEdit edit;
};

TEST_F(SyntaxEditFixture, RowsAreInsertedAndRemovedAtEveryPlaceWithoutUndoAndDespiteReadOnly) {
  edit.SetReadOnly(true);
  EXPECT_EQ(edit.GetRowCount(), 1) << "an empty editor has one empty row";
  edit.AppendRow("first");
  edit.AppendRow("third");
  ASSERT_TRUE(edit.InsertRow(2, "second"));
  ASSERT_TRUE(edit.InsertRow(1, "zero"));
  // Four rows exist by now, so 5 is the place after the last. With five rows the highest valid
  // place is 6, which is why 7 is refused next.
  ASSERT_TRUE(edit.InsertRow(5, "last"));
  EXPECT_FALSE(edit.InsertRow(7, "gap"));
  EXPECT_FALSE(edit.InsertRow(0, "before"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"zero", "first", "second", "third", "last"}));

  // Removing the last row and then the first takes two different paths in RemoveRow. Three rows
  // remain, so row 4 no longer exists.
  ASSERT_TRUE(edit.RemoveRow(5));
  ASSERT_TRUE(edit.RemoveRow(1));
  EXPECT_FALSE(edit.RemoveRow(4));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"first", "second", "third"}));

  // The user types nothing into a read-only editor, and undo has nothing to take back.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(native::WidgetOf(edit), &key);
  QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  QApplication::sendEvent(native::WidgetOf(edit), &undo);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"first", "second", "third"}));

  edit.RemoveAllRows();
  EXPECT_EQ(edit.GetRowCount(), 1);
  EXPECT_EQ(edit.GetRowText(1), "");
  // The program's changes lift read-only mode only while they run.
  EXPECT_TRUE(edit.IsReadOnly());
}

TEST_F(SyntaxEditFixture, CaretAndSelectionCountFromOneAndAreClamped) {
  edit.SetText("alpha beta\ngamma");
  edit.SetCaret({2, 3});
  EXPECT_EQ(edit.GetCaret(), (TextPosition{2, 3}));
  edit.SetCaret({9, 99});
  EXPECT_EQ(edit.GetCaret(), (TextPosition{2, 6}));
  edit.Select({1, 7}, {1, 11});
  EXPECT_EQ(edit.GetSelectedText(), "beta");
  EXPECT_EQ(edit.GetCaret(), (TextPosition{1, 11}));
  edit.ClearSelection();
  EXPECT_FALSE(edit.HasSelection());
  EXPECT_EQ(parent.selection_changes, 0) << "the program's moves notify nobody";
}

// A 100,000-line log shown 60 lines at a time, as the log viewer keeps it, searched through
// the find dialog.
TEST_F(SyntaxEditFixture, ShowsSixtyLinesOfALargeLogAndFindsTextThroughTheFindDialog) {
  const os::testing::TempFolder folder;
  const std::string log = folder / "events.log";
  {
    // The inner block closes the stream, so the whole log is on disk before it is opened for
    // reading.
    std::ofstream out(log);
    for (int i = 1; i <= 100000; ++i) out << "12/17/2026 01:00:00 event " << i << (i == 50030 ? " Target disconnected" : " ok") << '\n';
  }
  std::ifstream in(log);
  std::string line;
  // Skips 50,000 lines, so the next one read is event 50001. The limit is tested before getline,
  // so no extra line is consumed when the loop ends.
  for (int i = 1; i < 50001 && std::getline(in, line); ++i) {
  }
  edit.SetReadOnly(true);
  edit.ShowVerticalScrollBar(false);
  edit.RemoveAllRows();
  for (int i = 0; i < 60 && std::getline(in, line); ++i) edit.AppendRow(line);
  ASSERT_EQ(edit.GetRowCount(), 60);
  EXPECT_EQ(edit.GetRowText(1), "12/17/2026 01:00:00 event 50001 ok");
  EXPECT_GT(edit.GetVisibleRowCount(), 30);

  FindDialog find;
  ASSERT_TRUE(find.Create(&parent));
  find.SetHistory({"error", "Target"});
  EXPECT_EQ(find.GetHistory(), (std::vector<std::string>{"error", "Target"}));
  std::vector<FindSettings> requests;
  // Selects the first hit from the top and uses only the text of the settings. In the row of event
  // 50030 the word is found at offset 39, so columns 40 to 52 are selected.
  find.OnFindNext([&](const FindSettings& settings) {
    requests.push_back(settings);
    for (int row = 1; row <= edit.GetRowCount(); ++row) {
      const size_t at = edit.GetRowText(row).find(settings.text);
      if (at == std::string::npos) continue;
      const int column = static_cast<int>(at) + 1;
      edit.Select({row, column}, {row, column + static_cast<int>(settings.text.size())});
      return;
    }
  });
  find.ShowDialog();
  auto* find_next = native::WidgetOf(find)->findChild<QPushButton*>("find_next");
  ASSERT_NE(find_next, nullptr);
  // Find Next is still disabled with an empty text box, and clicking a disabled button does
  // nothing.
  find_next->click();
  EXPECT_TRUE(requests.empty()) << "nothing to find yet";
  // Filling the text box also enables the button through its edit signal, so the next click gets
  // through.
  find.SetSettings({"disconnected", true, false, true});
  find_next->click();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], (FindSettings{"disconnected", true, false, true}));
  EXPECT_EQ(edit.GetSelectedText(), "disconnected");
  // Row 1 shows event 50001, which puts event 50030 in row 30.
  EXPECT_EQ(edit.GetCaret().row, 30);
  EXPECT_EQ(find.GetHistory().size(), 2u) << "the dialog keeps the caller's history";

  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("syntax_edit/syntax_edit")));
  native::WidgetOf(find)->findChild<QPushButton*>("cancel")->click();
  EXPECT_FALSE(find.IsVisible());
  EXPECT_EQ(find.GetSettings().text, "disconnected") << "settings survive hiding";
}

}  // namespace
}  // namespace ui
