// The clusters root's page in a real window: one "Create new Cluster" link however often the
// root is selected, its click starting the controller's cluster creation once (whose wizard is
// here answered with Cancel, so no cluster is made), and its texts following the language.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/cluster_wizards.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/model/clusters_storage.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/clusters_general_page.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

using controls_testing::HostWindow;

// The creation wizard as a user who cancels it; counts its runs.
class CancelledClusterWizards : public IClusterWizards {
 public:
  // Counts the wizards handed out by MakeCreateClusterWizard, not the DoModal calls, so a wizard
  // that is made but not run would count too.
  int creations = 0;
  // Only the cluster creation wizard is offered here; a path that asks for one of the other two
  // gets null.
  std::unique_ptr<IAddServerToClusterWizard> MakeAddServerToClusterWizard() override { return nullptr; }
  std::unique_ptr<ICreateClusteredStorageWizard> MakeCreateClusteredStorageWizard() override { return nullptr; }
  std::unique_ptr<ICreateClusterWizard> MakeCreateClusterWizard() override {
    ++creations;
    return std::make_unique<Cancelled>();
  }

 private:
  struct Cancelled : ICreateClusterWizard {
    // A cluster of this name must not appear: DoModal answers kCancel, and the test checks that
    // the number of clusters stays as it was.
    std::string GetClusterName() const override { return "never"; }
    bool IsAddServerRequested() const override { return false; }
    int DoModal() override { return ui::id::kCancel; }
  };
};

class ClusterPagesRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    SetFrontController(&controller_);
    controller_.SetClusterWizards(&wizards_);
  }
  // Both setters were given addresses of this fixture's members. gtest runs TearDown before it
  // destroys the fixture, so the pointers are taken back while the objects still exist. Without
  // this the global front controller would stay set to a dead object in the next test.
  void TearDown() override {
    controller_.SetClusterWizards(nullptr);
    SetFrontController(nullptr);
  }

  ConsoleFrontController controller_;
  CancelledClusterWizards wizards_;
  HostWindow host_{900, 700};
};

TEST_F(ClusterPagesRoot, OneLinkStartsTheClusterCreation) {
  ClustersGeneralPage page;
  ASSERT_TRUE(page.Create(&host_));
  page.Move(ui::Rect::FromSize(0, 0, 900, 700));
  page.Show(true);
  host_.Show(true);
  // Each round passes a newly created item for the same root. Links that were added on every
  // selection instead of replaced would give a count of 3 below.
  for (int shown = 0; shown < 3; ++shown) page.SetItem(GetSnapinsStorage().CreateClustersItem(), {}, false);
  EXPECT_EQ(page.tasks().GetActionsCount(), 1);
  EXPECT_EQ(page.GetPageTitle(), "General");
  EXPECT_EQ(page.GetPageId(), 4082);
  ui::ProcessPendingMessages();
  const std::string texts = pane_testing::TextsOf(page.tasks());
  // The match must be at position 0, so the link's caption and its description have to be the
  // first texts; a title line above them would move the match and fail.
  EXPECT_EQ(texts.find("Create new Cluster|This Option allows you to create Cluster"), 0u) << "no title line: " << texts;

  // The storage is shared by the process, so the count is taken just before the click and compared
  // with itself instead of with a fixed number.
  const size_t clusters = GetClustersStorage().GetClusters()->size();
  ui::markup::Element* link = pane_testing::ByTag(page.tasks().GetMarkupElement(), "Hyperlink", "33969");
  ASSERT_NE(link, nullptr);
  ui::testing::Click(page.tasks(), pane_testing::LinkCentreOf(*link));
  EXPECT_EQ(wizards_.creations, 1);
  EXPECT_EQ(GetClustersStorage().GetClusters()->size(), clusters);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("storage_pages", "clusters_root")));
}

}  // namespace
