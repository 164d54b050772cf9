// Docking panes inside a page that lives in a tab rather than in a frame: the pane takes its
// extent when the page first comes on screen, the page hears of every showing of its pane with
// that size already laid out, and its main view fills whatever the panes leave free.
#include "platform/ui/docking/docking_pane.h"

#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "platform/ui/controls/list_view.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace ui {
namespace {

constexpr int kPaneId = 1;

// A page that notes what each notice of its panes said and what it saw then.
class NoticedPage : public Window {
 public:
  struct Notice {
    uintptr_t code;
    DockingPane* pane;
    int extent;
    Rect free;
  };
  ~NoticedPage() override { Destroy(); }
  DockingPaneManager panes;
  std::vector<Notice> notices;

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == docking_notify::kMessage) {
      auto* pane = reinterpret_cast<DockingPane*>(lparam);
      notices.push_back({wparam, pane, pane->GetExtent(), panes.GetFreeRect()});
      return 1;
    }
    return Window::WindowProc(message, wparam, lparam);
  }
};

// A list with a few rows, to show where it lies.
void FillList(ListView& list, std::string_view what) {
  list.InsertColumn(0, what, 200);
  for (int row = 0; row < 4; ++row) list.InsertItem(row, std::string(what) + " " + std::to_string(row));
}

class DockingHostTest : public ::testing::Test {
 protected:
  DockingHostTest() { testing::TestApplication(); }
  void SetUp() override {
    ASSERT_TRUE(host_.Create(nullptr, 0, "DockingHost", "Docking host", Rect::FromSize(0, 0, 640, 480), 0));
    // Made as the details view makes its pages: hidden, ten pixels, sized by the tab later.
    ASSERT_TRUE(page_.Create(&host_, 3382, "Page", "", Rect{-1, 0, 10, 10}, 0));
  }
  void ShowPage(int width, int height) {
    page_.Move(Rect::FromSize(0, 0, width, height));
    page_.Show(true);
    host_.Show(true);
    testing::PumpUntil([&] { return page_.IsVisible(); });
  }

  Window host_;
  NoticedPage page_;
};

TEST_F(DockingHostTest, APanesPageHearsOfEachShowingWithThePaneLaidOutAndItsViewFillsTheRest) {
  ASSERT_TRUE(page_.panes.InstallDockingPanes(&page_));
  EXPECT_FALSE(page_.panes.InstallDockingPanes(&page_)) << "one installation";
  ListView list;
  ASSERT_TRUE(list.Create(&page_, 59648, "", Rect::FromSize(0, 0, 10, 10)));
  FillList(list, "Pool");
  page_.panes.SetClientView(list);
  DockingPane* pane = page_.panes.CreatePane(kPaneId, "", DockSide::kBottom, 180, 15);
  ASSERT_NE(pane, nullptr);
  ListView archives;
  ASSERT_TRUE(archives.Create(pane, 4037, "", Rect::FromSize(0, 0, 10, 10)));
  FillList(archives, "Archive");
  EXPECT_TRUE(page_.notices.empty()) << "nothing is on screen yet";
  EXPECT_EQ(pane->GetExtent(), 180) << "the extent asked for, before the page has room for it";

  ShowPage(600, 420);
  ASSERT_EQ(page_.notices.size(), 1u);
  const NoticedPage::Notice first = page_.notices[0];
  EXPECT_EQ(first.code, docking_notify::kPaneShowing);
  EXPECT_EQ(first.pane, pane);
  EXPECT_EQ(first.extent, 180) << "the pane is laid out when the page hears of it";
  // Above the pane: the free area, which the view fills; the pane's content fills the pane.
  EXPECT_EQ(first.free.top, 0);
  EXPECT_EQ(first.free.Width(), 600);
  EXPECT_GT(first.free.Height(), 420 - 180 - 10);
  EXPECT_LE(first.free.Height(), 420 - 180);
  EXPECT_EQ(list.GetRect(), Rect::FromSize(0, 0, first.free.Width(), first.free.Height()));
  EXPECT_EQ(archives.GetClientSize().width, pane->GetClientSize().width);
  EXPECT_GE(archives.GetClientSize().height, pane->GetClientSize().height - 2);
  EXPECT_TRUE(testing::SaveScreenshot(host_, testing::ScreenshotPath("ui", "docking_pane_in_page")));

  // Each showing again, with the extent the pane has now; a size change alone says nothing.
  pane->SetExtent(120);
  testing::PumpUntil([&] { return pane->GetExtent() == 120; });
  EXPECT_EQ(page_.notices.size(), 1u);
  page_.Show(false);
  page_.Show(true);
  ASSERT_EQ(page_.notices.size(), 2u);
  EXPECT_EQ(page_.notices[1].extent, 120);
  // The page grows: the pane keeps its height, the view takes the rest.
  page_.Move(Rect::FromSize(0, 0, 600, 470));
  testing::PumpUntil([&] { return page_.panes.GetFreeRect().Height() > first.free.Height() + 50; });
  EXPECT_EQ(pane->GetExtent(), 120);
  EXPECT_EQ(list.GetRect().Height(), page_.panes.GetFreeRect().Height());
  EXPECT_GT(list.GetRect().Height(), 470 - 120 - 10);

  // The user drags the pane's edge 30 pixels up: that extent is the pane's from now on. A
  // page made too small squeezes the pane, and gives it back.
  const int edge = page_.panes.GetFreeRect().bottom + 2;
  testing::MouseDown(page_, {300, edge});
  // The site moves its separator on a timer of its own: each step is let through.
  testing::MouseMove(page_, {300, edge - 10}, true);
  testing::PumpUntil([&] { return pane->GetExtent() == 130; });
  testing::MouseMove(page_, {300, edge - 30}, true);
  testing::PumpUntil([&] { return pane->GetExtent() == 150; });
  testing::MouseUp(page_, {300, edge - 30});
  testing::PumpUntil([&] { return pane->GetExtent() == 150; });
  ASSERT_EQ(pane->GetExtent(), 150);
  EXPECT_FALSE(pane->IsSqueezed());
  page_.Move(Rect::FromSize(0, 0, 600, 90));
  testing::PumpUntil([&] { return pane->GetExtent() < 90; });
  EXPECT_TRUE(pane->IsSqueezed());
  page_.Move(Rect::FromSize(0, 0, 600, 470));
  testing::PumpUntil([&] { return pane->GetExtent() == 150; });
  EXPECT_EQ(pane->GetExtent(), 150);
  EXPECT_FALSE(pane->IsSqueezed());
}

TEST_F(DockingHostTest, APaneTallerThanItsPageWaitsForRoomBeforeItsPageHearsOfItAndSaysItIsSqueezed) {
  DockingPaneManager none;
  EXPECT_EQ(none.CreatePane(kPaneId, "", DockSide::kBottom, 100, 15), nullptr) << "no host yet";
  EXPECT_TRUE(none.GetFreeRect().IsEmpty());
  Window unmade;
  EXPECT_FALSE(none.InstallDockingPanes(&unmade)) << "a host without its window";
  EXPECT_FALSE(none.InstallDockingPanes(nullptr));

  // The view made before the installation moves into the free area and stays the page's.
  ListView list;
  ASSERT_TRUE(list.Create(&page_, 59648, "", Rect::FromSize(0, 0, 10, 10)));
  FillList(list, "Machine");
  ASSERT_TRUE(page_.panes.InstallDockingPanes(&page_));
  page_.panes.SetClientView(list);
  DockingPane* pane = page_.panes.CreatePane(kPaneId, "", DockSide::kBottom, 400, 15);
  ASSERT_NE(pane, nullptr);
  // Shown at its ten pixels first, as a tab shows its page before it sizes it, then too small.
  page_.Show(true);
  host_.Show(true);
  testing::PumpUntil([&] { return page_.IsVisible(); });
  page_.Move(Rect::FromSize(0, 0, 500, 300));
  testing::PumpUntil([&] { return list.GetRect().Width() == 500; });
  EXPECT_TRUE(page_.notices.empty()) << "a pane squeezed below its extent is not a showing to store";
  EXPECT_EQ(pane->GetExtent(), 400) << "it still waits for its extent";
  EXPECT_TRUE(pane->IsSqueezed());
  EXPECT_GE(list.GetRect().Height(), 0);
  EXPECT_EQ(list.parent(), &page_);
  // Room at last: the pane takes its extent, and the page hears of it once.
  page_.Move(Rect::FromSize(0, 0, 500, 640));
  testing::PumpUntil([&] { return !page_.notices.empty(); });
  ASSERT_EQ(page_.notices.size(), 1u);
  EXPECT_EQ(page_.notices[0].extent, 400);
  EXPECT_FALSE(pane->IsSqueezed());
  EXPECT_GT(list.GetRect().Height(), 640 - 400 - 10);
  page_.Move(Rect::FromSize(0, 0, 500, 700));
  testing::PumpUntil([&] { return list.GetRect().Height() > 700 - 400 - 10; });
  EXPECT_EQ(page_.notices.size(), 1u) << "a size change is no showing";
}

}  // namespace
}  // namespace ui
