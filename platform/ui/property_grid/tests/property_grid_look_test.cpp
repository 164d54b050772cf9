#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <string>

#include "platform/ui/property_grid/property_grid.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

class LookParent : public Window {
 public:
  LookParent() {
    testing::TestApplication();
    Create(nullptr, 0, "GridLookParent", "grid", Rect::FromSize(0, 0, 420, 320), style::kVisible);
  }
  ~LookParent() override { Destroy(); }
};

// A category with a one-line item and an item whose caption has three lines.
class UiPropertyGrid : public ::testing::Test {
 protected:
  void Fill() {
    ASSERT_TRUE(grid.Create(&parent, 1001, "", Rect::FromSize(0, 0, 400, 300), 0));
    category = grid.AddCategory("Lumivane Storage System Host");
    one = category->AddChildItem(PropertyKind::kText, "Address", "127.0.0.1");
    tall = category->AddChildItem(PropertyKind::kText, "Events\nof the last\nday", "x");
    one->SetDescription("The address of the host.");
    QApplication::processEvents();
  }
  QTreeWidget* Tree() { return native::WidgetOf(grid)->findChild<QTreeWidget*>(); }
  QTreeWidgetItem* RowOf(const PropertyItem* item) {
    for (QTreeWidgetItemIterator it(Tree()); *it != nullptr; ++it) {
      if ((*it)->text(0).toStdString() == item->caption()) return *it;
    }
    return nullptr;
  }
  int HeightOf(const PropertyItem* item) { return Tree()->visualItemRect(RowOf(item)).height(); }
  QLabel* Help() { return native::WidgetOf(grid)->findChild<QLabel*>(QStringLiteral("description")); }

  LookParent parent;
  PropertyGrid grid;
  PropertyItem* category = nullptr;
  PropertyItem* one = nullptr;
  PropertyItem* tall = nullptr;
};

TEST_F(UiPropertyGrid, RowsOfTheirOwnHeightOrAllOneLineHigh) {
  Fill();
  EXPECT_EQ(HeightOf(tall), HeightOf(one)) << "fixed rows by default";
  grid.SetVariableItemsHeight(true);
  QApplication::processEvents();
  EXPECT_GE(HeightOf(tall), 2 * HeightOf(one)) << "three lines of caption";
  grid.SetTheme(PropertyGridTheme::kNative);
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("ui", "property_grid_native")));
  grid.SetVariableItemsHeight(false);
  QApplication::processEvents();
  EXPECT_EQ(HeightOf(tall), HeightOf(one));
}

TEST_F(UiPropertyGrid, TheHelpPanelShowsOrGivesItsRoomToTheRows) {
  Fill();
  ASSERT_NE(Help(), nullptr);
  EXPECT_TRUE(grid.IsHelpShown());
  EXPECT_TRUE(Help()->isVisible());
  const int rows_with_help = Tree()->height();
  grid.SelectItem(one);
  EXPECT_NE(grid.GetShownDescription().find("The address of the host."), std::string::npos);
  grid.ShowHelp(false);
  QApplication::processEvents();
  EXPECT_FALSE(Help()->isVisible());
  EXPECT_GT(Tree()->height(), rows_with_help) << "the rows take the panel's room";
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("ui", "property_grid_fixed_no_help")));
}

TEST_F(UiPropertyGrid, TheNativeThemeLeavesTheCategoriesUnshaded) {
  Fill();
  // (Away from the category: the current row is drawn highlighted.)
  grid.SelectItem(one);
  const auto band = [&] {
    QApplication::processEvents();
    const QRect row = Tree()->visualItemRect(RowOf(category));
    const QImage picture = Tree()->viewport()->grab().toImage();
    return picture.pixelColor(row.right() - 4, row.center().y());
  };
  const QColor plain = Tree()->palette().color(QPalette::Base);
  EXPECT_NE(band(), plain) << "the kit's own look shades its categories";
  grid.SetTheme(PropertyGridTheme::kNative);
  EXPECT_EQ(band(), plain);
  // A category added later follows the theme too.
  PropertyItem* later = grid.AddCategory("Concrete Pools");
  grid.SetTheme(PropertyGridTheme::kDefault);
  QApplication::processEvents();
  const QRect row = Tree()->visualItemRect(RowOf(later));
  EXPECT_NE(Tree()->viewport()->grab().toImage().pixelColor(row.right() - 4, row.center().y()), plain);
}

}  // namespace
}  // namespace ui
