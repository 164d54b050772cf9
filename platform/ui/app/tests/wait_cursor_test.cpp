#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

#include "platform/ui/app/wait_cursor.h"
#include "platform/ui/testing/test_application.h"

namespace ui {
namespace {

TEST(WaitCursor, NestedWaitsStackAndTheCursorReturnsWhenTheLastEnds) {
  testing::TestApplication();
  ASSERT_FALSE(IsWaitCursorShown());
  {
    WaitCursor outer;
    EXPECT_TRUE(IsWaitCursorShown());
    {
      WaitCursor inner;
      EXPECT_TRUE(IsWaitCursorShown());
    }
    EXPECT_TRUE(IsWaitCursorShown()) << "the outer wait still runs";
  }
  EXPECT_FALSE(IsWaitCursorShown());

  BeginWaitCursor();
  EXPECT_TRUE(IsWaitCursorShown());
  EndWaitCursor();
  EndWaitCursor();  // one end too many does nothing
  EXPECT_FALSE(IsWaitCursorShown());

  // Another's cursor (a drag, say) is not taken away by an unmatched end.
  QApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
  EndWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
  QApplication::restoreOverrideCursor();
}

}  // namespace
}  // namespace ui
