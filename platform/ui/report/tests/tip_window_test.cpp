/*
 * Takes one tip window through its life, from hidden after creation to shown at a point and hidden
 * again, and reads the label's markup in between.
 */
#include "platform/ui/report/tip_window.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

TEST(TipWindowTest, ShowsEscapedTitleAndTextAtThePointAndHides) {
  testing::TestApplication();
  Window parent;
  parent.Create(nullptr, 0, "TipParent", "tree", Rect::FromSize(0, 0, 300, 200), style::kVisible);
  TipWindow tip;
  ASSERT_TRUE(tip.Create(&parent));
  EXPECT_FALSE(tip.IsVisible());
  tip.SetTip("Server <node1>", "Status: connected\nTargets: 3");
  tip.ShowAt({40, 50});
  EXPECT_TRUE(tip.IsVisible());
  EXPECT_EQ(tip.GetScreenRect().left, 40);
  EXPECT_EQ(tip.GetScreenRect().top, 50);
  // The label's text is the generated rich text, so escaping and paragraph breaks can be checked
  // in it directly.
  const QString shown = native::WidgetOf(tip)->findChild<QLabel*>()->text();
  EXPECT_TRUE(shown.contains(QStringLiteral("&lt;node1&gt;"))) << "a caption is text, not markup";
  // Each line of the text is a line of the tip.
  EXPECT_TRUE(shown.contains(QStringLiteral("connected</p>")));
  // The leading bracket shows that the second line opens a paragraph of its own.
  EXPECT_TRUE(shown.contains(QStringLiteral(">Targets: 3</p>")));
  tip.Hide();
  EXPECT_FALSE(tip.IsVisible());
  parent.Destroy();
}

}  // namespace
}  // namespace ui
