// The servers root's general page and a targets group's page in a real window: the root's one
// link added once however often the page is shown, and its click running the controller's
// add-server command; a group's "Targets (n)" panel, its empty list's text and its targets'
// names and aliases shown as text, and the panel's toggle hiding and showing the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/lumivane_root_general_page.h"
#include "console/pages/storage/targets_group_view_page.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;
using pane_testing::ByTag;

// Installs a controller of its own as the process-wide front controller for a test, since a click
// on the root page's link ends in that controller; host_ is the window the pages are created in.
class RootAndGroupPages : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    SetFrontController(&controller_);
  }
  // gtest runs this before the fixture's members are destroyed, so the global pointer is cleared
  // while controller_ still exists.
  void TearDown() override { SetFrontController(nullptr); }

  ConsoleFrontController controller_;
  HostWindow host_{900, 700};
};

TEST_F(RootAndGroupPages, TheRootPageAddsItsLinkOnceAndItsClickAddsServers) {
  int additions = 0;
  // The counter takes the place of a real add-server action, so a click is measured without
  // opening a dialog.
  controller_.SetServerAddition([&additions] { ++additions; });
  LumivaneRootGeneralPage page;
  ASSERT_TRUE(page.Create(&host_));
  page.Move(ui::Rect::FromSize(0, 0, 900, 700));
  page.Show(true);
  host_.Show(true);
  // Shows the item three times on one page: a page that appended its link per call would report 3
  // actions below instead of 1.
  for (int shown = 0; shown < 3; ++shown) page.SetItem(GetSnapinsStorage().CreateConnectionsItem(), {}, false);
  EXPECT_EQ(page.tasks().GetActionsCount(), 1);
  EXPECT_EQ(page.GetPageTitle(), "General");
  EXPECT_EQ(page.GetPageId(), 1136);
  ui::ProcessPendingMessages();
  EXPECT_EQ(pane_testing::TextsOf(page.tasks()),
            "Common Tasks|Add Server|This Option allows you to add local or remote Lumivane Server Hosts to Lumivane "
            "Management Console|");
  // A click on the header does nothing; one on the link adds servers.
  const ui::markup::Element* header = pane_testing::FindText(page.tasks().GetMarkupElement(), "TextBlock", "Common Tasks");
  ASSERT_NE(header, nullptr);
  // The header is clicked first, while the counter is still 0, so that a page reacting to clicks
  // anywhere in the panel is told apart from one reacting to its link.
  ui::testing::Click(page.tasks(), pane_testing::CentreOf(*header));
  EXPECT_EQ(additions, 0);
  ui::markup::Element* link = ByTag(page.tasks().GetMarkupElement(), "Hyperlink", "32808");
  ASSERT_NE(link, nullptr);
  ui::testing::Click(page.tasks(), pane_testing::LinkCentreOf(*link));
  EXPECT_EQ(additions, 1);
}

TEST_F(RootAndGroupPages, AGroupShowsItsTargetsAsTextAndItsCount) {
  const HostID server("", "127.0.0.31", "3261");
  // The connection goes into process-wide storage, as does the group later, which is why the test
  // removes both at its end.
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(server, {}, "root", {}, false));
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  // The first alias holds angle brackets and an ampersand once the XML is decoded, so a page that
  // put it into markup unescaped would break or style the text. The second target has no alias.
  connection->SetTargets(
      "<response><Target><TargetName>iqn.2026-12.local.lumivane:one</TargetName><TargetAlias>a &lt;b&gt; &amp; "
      "c</TargetAlias></Target><Target><TargetName>iqn.2026-12.local.lumivane:two</TargetName></Target></response>");
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string key = server.GetValueText();
  // Groups are filed under the server's value text, so the same key serves to add, find, fill and
  // remove the group.
  ASSERT_TRUE(groups.AddTargetGroup(key, "lab", ""));
  const SharedPtr<Group> group = groups.GetTargetGroup(key, "lab");
  ASSERT_NE(group.Get(), nullptr);
  TargetsGroupViewPage page;
  ASSERT_TRUE(page.Create(&host_));
  page.Move(ui::Rect::FromSize(0, 0, 900, 700));
  page.Show(true);
  host_.Show(true);
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateTargetsGroupItem(group, connection);
  page.SetItem(item, {}, false);
  EXPECT_NE(page.panel().GetMarkupText().find(">Targets <TextBlock Margin='0, 0, 10, -2' FontSize='16' "
                                              "Foreground='#a1a1a1'>(0)</TextBlock>"),
            std::string::npos)
      << page.panel().GetMarkupText();
  EXPECT_EQ(page.list().GetRowCount(), 0);
  EXPECT_EQ(page.list().no_items_text(),
            "<TextBlock FontSize='12' Foreground='#a1a1a1' FontStyle='Italic'>No Targets</TextBlock>");
  {
    // The empty list draws the text through the markup: light grey, never the plain text's colour.
    // (Below the header, whose captions are black.)
    const ui::Size size = page.list().GetClientSize();
    const int below_header = page.list().GetHeaderRect(0).bottom + 1;
    // Starts at the sum of a white pixel, 765, so that a white background does not count as drawn.
    // The wanted grey sums to 3 * 161 = 483; glyph edges blended with white are lighter, so text
    // in this grey has 483 as its minimum, while black text would go down towards 0.
    int darkest = 255 * 3;
    ui::Color darkest_colour;
    for (int y = below_header; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const ui::Color c = ui::testing::PixelAt(page.list(), ui::Point{x, y});
        if (c.red + c.green + c.blue < darkest) {
          darkest = c.red + c.green + c.blue;
          darkest_colour = c;
        }
      }
    }
    EXPECT_EQ(darkest_colour, (ui::Color{0xa1, 0xa1, 0xa1})) << "the text shows whole, in its grey";
    EXPECT_TRUE(ui::testing::SaveScreenshot(page.list(), ui::testing::ScreenshotPath("storage_pages", "no_targets")));
  }
  EXPECT_EQ(page.header().title(), "LAB");

  ASSERT_TRUE(groups.AddTargetToGroup(key, group, "iqn.2026-12.local.lumivane:one"));
  ASSERT_TRUE(groups.AddTargetToGroup(key, group, "iqn.2026-12.local.lumivane:two"));
  // The same item is passed again: the page has to take the new count and rows from the group,
  // which changed behind it.
  page.UpdateItem(item);
  EXPECT_NE(page.panel().GetMarkupText().find(">(2)</TextBlock>"), std::string::npos);
  ASSERT_EQ(page.list().GetRowCount(), 2);
  const ui::ReportRecordItem* first = page.list().GetRow(0)->record->GetItem(0);
  EXPECT_EQ(first->text, "iqn.2026-12.local.lumivane:one");
  // The alias is escaped again for the markup, so its brackets reach the screen as characters and
  // not as a tag.
  EXPECT_NE(first->markup.find(">a &lt;b&gt; &amp; c</TextBlock>"), std::string::npos) << first->markup;
  EXPECT_GT(page.list().GetRowRect(0).Height(), 20) << "two lines";

  // The toggle hides the list and keeps its rows; a second click shows it again.
  page.list().SetFocusedRow(1);
  ui::ProcessPendingMessages();
  ui::markup::Element* toggle = ByTag(page.panel().GetMarkupElement(), "Image", "1");
  ASSERT_NE(toggle, nullptr);
  ui::testing::Click(page.panel(), pane_testing::CentreOf(*toggle));
  EXPECT_TRUE(page.collapsed());
  EXPECT_FALSE(page.list().IsVisible());
  EXPECT_EQ(page.list().GetRowCount(), 2);
  ui::ProcessPendingMessages();
  // Looked up again instead of reusing the earlier pointer, because the click may have rebuilt the
  // panel's markup and with it the element.
  toggle = ByTag(page.panel().GetMarkupElement(), "Image", "1");
  ASSERT_NE(toggle, nullptr);
  ui::testing::Click(page.panel(), pane_testing::CentreOf(*toggle));
  EXPECT_FALSE(page.collapsed());
  EXPECT_TRUE(page.list().IsVisible());
  // Row 1 was focused before the first click, so hiding the list must not reset its focus.
  EXPECT_EQ(page.list().GetFocusedRow(), 1) << "the selected row again";
  GetConnectionsGroupsManager().RemoveTargetGroup(key, group);
  GetConnectionsStorage().RemoveConnection(server);
}

}  // namespace
