/*
 * Edits property grid rows through their Qt editors and through the grid's own calls, and checks
 * that the first kind of change reaches the parent window while the second stays silent. A shared
 * fixture fills one grid under a parent that records its notifications, and the tests then compare
 * item values, that record and, for a choice row, pictures of its editor. Editors are looked up by
 * caption in the Qt tree inside the grid, so the captions given in SetUp are the keys the tests
 * work with.
 */
#include "platform/ui/property_grid/property_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QImage>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

// Keeps value changes in the order they arrive, so a test can compare the whole sequence. Other
// messages go on to Window.
class Parent : public Window {
 public:
  Parent() {
    // Qt aborts when a widget is constructed without an application object, so this call stands
    // before Create.
    testing::TestApplication();
    Create(nullptr, 0, "GridParent", "configurator", Rect::FromSize(0, 0, 520, 480), style::kVisible);
  }
  // Destroying the window here, not in the base destructor, keeps the WindowProc override in force
  // while it goes.
  ~Parent() override { Destroy(); }
  std::vector<std::pair<std::string, std::string>> changes;  // caption, value

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == kPropertyGridNotify && wparam == kItemValueChanged) {
      const auto* item = reinterpret_cast<const PropertyItem*>(lparam);
      // Caption and value are stored as strings of their own, so later changes of the item do not
      // alter the record.
      changes.emplace_back(item->caption(), item->value());
      return 0;
    }
    return Window::WindowProc(message, wparam, lparam);
  }
};

// The editor widget of an item's value cell, found through the grid's tree.
template <typename T>
T* EditorOf(PropertyGrid& grid, const std::string& caption) {
  // The iterator visits nested rows too, and the first row with the caption wins. Null means that
  // no row has the caption or that its cell holds no editor of type T.
  auto* tree = native::WidgetOf(grid)->findChild<QTreeWidget*>();
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    if ((*it)->text(0).toStdString() != caption) continue;
    QWidget* cell = tree->itemWidget(*it, 1);
    // A cell is either the editor itself or a widget with the editor somewhere inside it; both
    // forms are accepted.
    if (auto* direct = qobject_cast<T*>(cell)) return direct;
    return cell == nullptr ? nullptr : cell->findChild<T*>();
  }
  return nullptr;
}

// Sends real key events, so the editor's own refusal of a letter or of any input when read-only
// applies as it does for a user. With the old text selected, the first accepted character replaces
// it: "3" becomes "7", not "37".
void TypeInto(QLineEdit* line, const QString& text) {
  line->setFocus();
  line->selectAll();
  for (const QChar c : text) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(line, &key);
  }
  // Return ends the edit at once, without the focus having to leave the line.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(line, &enter);
}

class GridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(grid.Create(&parent, 1001, "", Rect::FromSize(0, 0, 520, 480)));
    PropertyItem* debug = grid.AddCategory("Debug Settings");
    debug->AddChildItem(PropertyKind::kNumber, "Log Level", "3")->SetDescription("Level of detalization of SMI-S Agent log file.");
    PropertyItem* host = grid.AddCategory("Lumivane Storage System Host");
    host->AddChildItem(PropertyKind::kText, "StorageSystemName", "node1");
    host->AddChildItem(PropertyKind::kMasked, "StorageSystemIPAddress", "127.0.0.1")->SetMask("099.099.099.099");
    PropertyItem* auth = host->AddChildItem(PropertyKind::kCategory, "Authentification");
    auth->AddChildItem(PropertyKind::kPassword, "StorageSystemPassword", "s3cret");
    PropertyItem* pool = grid.AddCategory("Concrete Pools")->AddChildItem(PropertyKind::kCategory, "Concrete Pool #0");
    PropertyItem* type = pool->AddChildItem(PropertyKind::kChoice, "Type", "LSFS Disk");
    // The data values 0 and 3 leave a gap on purpose for lookups: 2 belongs to no choice.
    type->AddConstraint("Image file", 0);
    type->AddConstraint("LSFS Disk", 3);
    pool->AddChildItem(PropertyKind::kText, "path", "/srv/images")->SetBrowseHandler([](PropertyItem& item) { item.SetValue("/srv/chosen"); });
    pool->AddChildItem(PropertyKind::kCheckBox, "Shared", "0");
  }

  // The parent is declared first, so it is constructed before the grid and destroyed after it.
  Parent parent;
  PropertyGrid grid;
};

TEST_F(GridFixture, UsersEditsOfEveryKindChangeTheValueAndNotifyTheParent) {
  TypeInto(EditorOf<QLineEdit>(grid, "Log Level"), "7x");
  TypeInto(EditorOf<QLineEdit>(grid, "StorageSystemName"), "node2");
  TypeInto(EditorOf<QLineEdit>(grid, "StorageSystemPassword"), "n3w");
  QComboBox* type = EditorOf<QComboBox>(grid, "Type");
  ASSERT_NE(type, nullptr);
  type->setCurrentIndex(0);
  // Qt emits activated for a user's choice but not for setCurrentIndex, so the test emits it to
  // stand for the user.
  emit type->activated(0);
  EditorOf<QCheckBox>(grid, "Shared")->click();
  grid.FindItem("path")->PressBrowse();

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Log Level", "7"},  // the number refuses the letter
      {"StorageSystemName", "node2"},
      {"StorageSystemPassword", "n3w"},
      {"Type", "Image file"},
      {"Shared", "1"},
      {"path", "/srv/chosen"},
  };
  // Order and number both count: one entry for each edit, in the sequence made above, and none for
  // the refused "x".
  EXPECT_EQ(parent.changes, expected);
  EXPECT_EQ(grid.FindItem("Type")->GetSelectedData(), 0);
  EXPECT_EQ(EditorOf<QLineEdit>(grid, "StorageSystemPassword")->displayText().toStdString(), "***") << "the password is not shown";
  EXPECT_EQ(EditorOf<QLineEdit>(grid, "path")->text(), QStringLiteral("/srv/chosen"));
}

TEST_F(GridFixture, ProgramChangesReadOnlyItemsAndLookupsNotifyNobody) {
  PropertyItem* type = grid.FindItem("Type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetSelectedData(), 3);
  EXPECT_TRUE(type->SelectConstraintByData(0));
  // No choice carries 2, so the call fails and the value stays "Image file" from the line before.
  EXPECT_FALSE(type->SelectConstraintByData(2));
  EXPECT_EQ(type->value(), "Image file");
  type->SetValue("Du Plane");
  EXPECT_EQ(type->GetSelectedData(), -1) << "a value no constraint has";
  EXPECT_EQ(grid.FindItem("Authentification")->FindItem("StorageSystemPassword")->value(), "s3cret");
  EXPECT_EQ(grid.FindItem("no such item"), nullptr);
  // A row under a row: found below it, masked as its kind asks, folded away with it.
  PropertyItem* level = grid.FindItem("Log Level");
  // The parent row here is a number item, not a category.
  PropertyItem* child = level->AddChildItem(PropertyKind::kPassword, "child", "hidden");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent(), level);
  EXPECT_EQ(level->FindItem("child"), child);
  EXPECT_EQ(child->ShownText(), "******");
  level->Expand(false);
  EXPECT_FALSE(level->IsExpanded());

  PropertyItem* name = grid.FindItem("StorageSystemName");
  name->SetReadOnly(true);
  TypeInto(EditorOf<QLineEdit>(grid, "StorageSystemName"), "changed");
  EXPECT_EQ(name->value(), "node1");
  grid.FindItem("path")->SetReadOnly(true);
  grid.FindItem("path")->PressBrowse();
  EXPECT_EQ(grid.FindItem("path")->value(), "/srv/images");
  name->SetReadOnly(false);
  TypeInto(EditorOf<QLineEdit>(grid, "StorageSystemName"), "node3");
  EXPECT_EQ(name->value(), "node3");
  // Of everything done in this test only the typing of "node3" is a user's edit that was accepted,
  // hence one entry.
  EXPECT_EQ(parent.changes.size(), 1u);

  ASSERT_TRUE(grid.SelectItem(grid.FindItem("Log Level")));
  EXPECT_NE(grid.GetShownDescription().find("Level of detalization"), std::string::npos);
  EXPECT_TRUE(grid.FindItem("Concrete Pool #0")->IsExpanded()) << "categories start expanded";
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("property_grid/property_grid")));
}

// The picture of the box with `text` as one of its own choices, chosen (taken away again).
QImage ShowingAsChoice(QComboBox& editor, const QString& text) {
  // Changes the box itself for the picture, then puts back its list and index, so two calls in a
  // row start from the same state.
  const int before = editor.currentIndex();
  editor.addItem(text);
  editor.setCurrentIndex(editor.count() - 1);
  const QImage picture = editor.grab().toImage();
  editor.removeItem(editor.count() - 1);
  editor.setCurrentIndex(before);
  return picture;
}

TEST_F(GridFixture, AChoiceValueThatNoChoiceHoldsIsShownAsTheValueItself) {
  PropertyItem* type = grid.FindItem("Type");
  auto* editor = EditorOf<QComboBox>(grid, "Type");
  ASSERT_NE(editor, nullptr);
  // Taken while the box is editable and shows "LSFS Disk"; the last check of the test compares
  // with it.
  const QImage listed = editor->grab().toImage();
  type->SetValue("Du Plane");
  type->SetReadOnly(true);
  const QImage shown = editor->grab().toImage();
  // Both pictures are taken while the row is read-only, so the text is what could make them
  // differ, not the state of the box.
  EXPECT_EQ(shown, ShowingAsChoice(*editor, "Du Plane")) << "the row reads Du Plane";
  EXPECT_NE(shown, ShowingAsChoice(*editor, "")) << "not a blank box";
  EXPECT_NE(shown, listed);
  EXPECT_EQ(type->value(), "Du Plane");
  EXPECT_EQ(type->GetSelectedData(), -1);
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("property_grid/unlisted_choice")));

  // Choosing a listed value again shows that choice, not the old value.
  type->SetReadOnly(false);
  // Data 3 is "LSFS Disk" again. The row was made editable first, because the picture in `listed`
  // shows an editable box.
  ASSERT_TRUE(type->SelectConstraintByData(3));
  EXPECT_EQ(editor->grab().toImage(), listed);
}

}  // namespace
}  // namespace ui
