// The properties pane in a real window: groups and rows, values with "&", links and connection
// lists, re-rendering on resize, and that no outside text can add a link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/console_properties_pane.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/scroll_viewer.h"
#include "platform/ui/markup/text_block.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;
using pane_testing::CentreOf;
using pane_testing::CountOf;
using pane_testing::CountTyped;
using pane_testing::FindText;
using pane_testing::TextsOf;

class PropertiesPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    // The pictures come from the console's icons, as in the program.
    UseConsoleThemeIcons();
    ASSERT_TRUE(pane.Create(&host, 30, ui::Rect::FromSize(0, 0, 600, 400)));
  }
  HostWindow host{640, 480};
  ConsolePropertiesPane pane;
};

TEST_F(PropertiesPaneTest, RowsWithoutGroupsShowInOneGridWithoutATitle) {
  pane.AddProperty(1, "Name", "node-1", false);
  pane.AddNumberProperty(2, "Port", 3260, false);
  pane.SetPropertyValue(99, "never added");
  pane.Localize();
  pane.Render();
  const std::string markup = pane.GetMarkupText();
  EXPECT_EQ(CountOf(markup, "<Grid Margin = '5,0,0,0'"), 1);
  EXPECT_EQ(CountOf(markup, "Height='1' Background="), 0) << "no title line, no separator";
  EXPECT_EQ(TextsOf(pane), "Name|node-1|Port|3260|");
  EXPECT_NE(markup.find("<ColumnDefinition Width='150'/>    <ColumnDefinition Width='590'/>"), std::string::npos)
      << "the label column and the pane's width less 10";
}

TEST_F(PropertiesPaneTest, RowsBeforeTheFirstTitleShowOnceAboveIt) {
  pane.AddProperty(1, "Name", "node-1", false);
  pane.AddGroup("Mirror", false);
  pane.AddProperty(2, "Partners", "0", false);
  pane.Render();
  EXPECT_EQ(TextsOf(pane), "Name|node-1|MIRROR|Partners|0|") << "each row once, in its own group";
}

TEST_F(PropertiesPaneTest, AGroupOfHiddenRowsVanishesAndOneWithMarkupStays) {
  pane.AddGroup("General", false);
  pane.AddProperty(1, "Name", "node-1", false);
  pane.AddGroup("Hidden", false);
  pane.AddProperty(2, "Secret", "x", false);
  pane.AddProperty(3, "Other", "y", false);
  const int extra = pane.AddGroup("Notes", false);
  pane.SetGroupMarkup(extra, "<TextBlock>page's own</TextBlock>");
  pane.SetGroupMarkup(7, "<TextBlock>nowhere</TextBlock>");
  pane.SetPropertyVisible(2, false);
  pane.SetPropertyVisible(3, false);
  pane.Localize();
  pane.Render();
  EXPECT_EQ(TextsOf(pane), "GENERAL|Name|node-1|NOTES|page's own|");
  EXPECT_EQ(CountOf(pane.GetMarkupText(), "Height='1' Background='#B4B4B4'"), 2);
}

TEST_F(PropertiesPaneTest, AmpersandsLinksAndConnectionLists) {
  const int group = pane.AddLinkGroup("IDS_TRV_CONNECTIONS", "IDS_CTX_MENU_REFRESH", 77);
  (void)group;
  pane.AddProperty(1, "Vendor", "IDS_WIZARD_NEXT_BUTTON_CAPTION", true);
  pane.AddPropertyEx(2, "Linked", "A & B", false, nullptr, true, 5);
  pane.SetPropertyLinkText(2, "Change");
  pane.AddConnectionListProperty(3, "Portals", "1.2.3.4$3260$1;5.6.7.8$3260$0");
  pane.AddProperty(4, "Server's", "Q&A $5$1;x", false);
  pane.MarkPropertyValue(1);
  pane.Localize();
  pane.SetPropertyLinkText(2, "Change");
  pane.Render();
  const std::string markup = pane.GetMarkupText();
  EXPECT_NE(markup.find("Foreground='#F00000'>andNext</TextBlock>"), std::string::npos)
      << "the console's own text (\"&Next\"), marked red";
  EXPECT_NE(markup.find(">Q&amp;A $5$1;x</TextBlock>"), std::string::npos) << "a server's text as it stands";
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(host, ui::testing::ScreenshotPath("panes", "properties_server_texts")));
  EXPECT_NE(markup.find("Text=\"A &amp; B\"/>"), std::string::npos) << "a link row keeps the value";
  EXPECT_NE(markup.find("<Hyperlink Foreground='#0045AA' Tag='77'>Refresh</Hyperlink>"), std::string::npos);
  EXPECT_NE(markup.find("<Hyperlink Foreground='#0045AA' Tag='5'>Change</Hyperlink>"), std::string::npos);
  EXPECT_EQ(CountOf(markup, "<ColumnDefinition Width='Auto'/>"), 6 + 1) << "six connection columns, one of the title";
  EXPECT_NE(markup.find("Text='1.2.3.4:3260'/>"), std::string::npos);
  EXPECT_NE(markup.find("Source='res://#33398' ToolTip='Connection is active'"), std::string::npos);
  EXPECT_NE(markup.find("Margin = '10,0,0,5' Grid.Column = '2'"), std::string::npos);
  EXPECT_NE(markup.find("Source='res://#33399' ToolTip='Connection is down'"), std::string::npos);
  EXPECT_EQ(TextsOf(pane).find("LUMIVANE SERVERS|Refresh|"), 0u) << TextsOf(pane);
  EXPECT_NE(TextsOf(pane).find("A & B|"), std::string::npos);
  // Hiding the group's link leaves a plain title line.
  pane.SetGroupLinkVisible(77, false);
  pane.Render();
  EXPECT_EQ(CountOf(pane.GetMarkupText(), "Tag='77'"), 0);
}

TEST_F(PropertiesPaneTest, ResizingRendersWithTheNewWidth) {
  pane.AddProperty(1, "Name", "node-1", false);
  pane.Localize();
  pane.Render();
  EXPECT_NE(pane.GetMarkupText().find("Width='590'/>"), std::string::npos);
  pane.Move(ui::Rect::FromSize(0, 0, 410, 300));
  ui::ProcessPendingMessages();
  EXPECT_NE(pane.GetMarkupText().find("<ColumnDefinition Width='400'/>"), std::string::npos);
  EXPECT_NE(pane.GetMarkupText().find("Width='200' Foreground='Gray'"), std::string::npos) << "400 - 150 - 50";
  // Narrower than the padding: columns of no width, never a negative one.
  pane.Move(ui::Rect::FromSize(0, 0, 4, 300));
  ui::ProcessPendingMessages();
  EXPECT_NE(pane.GetMarkupText().find("<ColumnDefinition Width='0'/>"), std::string::npos);
}

// A row's link sits inside the pane at the right of its value, where a click reaches it, at
// every usual width; the value beside it wraps before the link.
TEST_F(PropertiesPaneTest, RowLinksShowInsideThePaneBesideTheirValues) {
  std::vector<std::string> clicked;
  pane.SetLinkClickHandler([&](ui::markup::Element& link, ui::markup::EventArgs&) { clicked.push_back(link.tag()); });
  const std::string longValue = "a value long enough to reach the right edge of the pane where its link is written";
  pane.AddGroup("General", false);
  pane.AddProperty(1, "Name", "node-1", false);
  pane.AddLinkProperty(2, "Mode", false, 5);
  pane.AddPropertyEx(3, "Alias", longValue, false, nullptr, true, 6);
  pane.Localize();
  pane.SetPropertyLinkText(2, "Change");
  pane.SetPropertyLinkText(3, "Edit");
  for (const int width : {600, 480}) {
    SCOPED_TRACE(width);
    pane.Move(ui::Rect::FromSize(0, 0, width, 300));
    ui::ProcessPendingMessages();
    ui::markup::Element* value = FindText(pane.GetMarkupElement(), "TextBlock", longValue);
    ASSERT_NE(value, nullptr) << TextsOf(pane);
    for (const auto& [caption, tag] : {std::pair{"Change", "5"}, std::pair{"Edit", "6"}}) {
      SCOPED_TRACE(caption);
      ui::markup::Element* link = FindText(pane.GetMarkupElement(), "Hyperlink", caption);
      ASSERT_NE(link, nullptr);
      const auto* block = dynamic_cast<const ui::markup::TextBlock*>(link->parent());
      ASSERT_NE(block, nullptr);
      const std::vector<ui::Rect> boxes = block->InlineBounds(*link);
      ASSERT_FALSE(boxes.empty());
      EXPECT_GE(boxes[0].left, value->bounds().right) << "right of the values";
      EXPECT_LE(boxes[0].right, width) << "inside the pane";
      clicked.clear();
      ui::testing::Click(pane, pane_testing::LinkCentreOf(*link));
      EXPECT_EQ(clicked, std::vector<std::string>{tag});
    }
  }
  EXPECT_TRUE(ui::testing::SaveScreenshot(pane, ui::testing::ScreenshotPath("panes", "properties_with_links")));
}

// A scrollable pane that the user scrolled stays where it was when the page updates a value
// and renders again, or when it is resized.
TEST_F(PropertiesPaneTest, AScrolledPaneKeepsItsPlaceWhenRenderedAgain) {
  pane.SetScrollable(true);
  for (int id = 0; id < 60; ++id) pane.AddProperty(id, "Row " + std::to_string(id), "value", false);
  pane.Localize();
  pane.Move(ui::Rect::FromSize(0, 0, 600, 200));
  ui::ProcessPendingMessages();
  const auto viewer = [&] {
    const ui::markup::Element* found = pane_testing::FindTyped(pane.GetMarkupElement(), "ScrollViewer");
    return const_cast<ui::markup::ScrollViewer*>(dynamic_cast<const ui::markup::ScrollViewer*>(found));
  };
  ASSERT_NE(viewer(), nullptr);
  const ui::Rect bar = viewer()->BarRect();
  ASSERT_FALSE(bar.IsEmpty()) << "the rows are taller than the pane";
  ui::testing::Click(pane, {(bar.left + bar.right) / 2, bar.bottom - 5});
  ui::testing::Click(pane, {(bar.left + bar.right) / 2, bar.bottom - 5});
  const int scrolled = viewer()->offset();
  ASSERT_GT(scrolled, 0);
  pane.SetPropertyValue(30, "changed");
  pane.Render();
  EXPECT_EQ(viewer()->offset(), scrolled) << "a value updated";
  pane.Move(ui::Rect::FromSize(0, 0, 580, 200));
  ui::ProcessPendingMessages();
  EXPECT_EQ(viewer()->offset(), scrolled) << "resized";
  EXPECT_NE(FindText(pane.GetMarkupElement(), "TextBlock", "changed"), nullptr);
}

// A server's texts that look like markup: shown as text, never a link, in every place.
TEST_F(PropertiesPaneTest, ADeviceNamedLikeALinkShowsAsTextAndItsClickRunsNothing) {
  const std::string forged = "<Hyperlink Tag='9'>run</Hyperlink>";
  const std::string quoted = "x\" Tag='9' y='";
  std::vector<std::string> clicked;
  pane.SetLinkClickHandler([&](ui::markup::Element& link, ui::markup::EventArgs&) { clicked.push_back(link.tag()); });
  pane.AddLinkGroup(forged, "", 0);
  pane.AddProperty(1, forged, forged, false);
  pane.AddPropertyEx(2, quoted, quoted, false, nullptr, true, 4);
  pane.AddProperty(3, "Lines", "a<LineBreak/>" + forged, false);
  pane.AddConnectionListProperty(4, "Portal", "1.2.3.4'/><Hyperlink Tag='9'>p</Hyperlink>$3260$1");
  pane.Localize();
  pane.SetPropertyLinkText(2, forged);
  pane.Render();
  ASSERT_NE(pane.GetMarkupElement(), nullptr) << pane.GetMarkupText();
  EXPECT_EQ(CountTyped(pane.GetMarkupElement(), "Hyperlink"), 1) << "only row 2's own link";
  EXPECT_EQ(CountTyped(pane.GetMarkupElement(), "LineBreak"), 1) << "the literal line break survives";
  ui::markup::Element* value = FindText(pane.GetMarkupElement(), "TextBlock", forged);
  ASSERT_NE(value, nullptr) << TextsOf(pane);
  ui::testing::Click(pane, CentreOf(*value));
  EXPECT_TRUE(clicked.empty());
  EXPECT_NE(FindText(pane.GetMarkupElement(), "TextBlock", quoted), nullptr) << "quotes stay inside Text";
  EXPECT_NE(FindText(pane.GetMarkupElement(), "TextBlock", "1.2.3.4'/><Hyperlink Tag='9'>p</Hyperlink>:3260"), nullptr);
  // The row's own link still runs its own id.
  ui::markup::Element* link = FindText(pane.GetMarkupElement(), "Hyperlink", forged);
  ASSERT_NE(link, nullptr);
  ui::testing::Click(pane, pane_testing::LinkCentreOf(*link));
  EXPECT_EQ(clicked, (std::vector<std::string>{"4"}));
}

// Values a server may send in any shape: connection lists with missing or extra fields and a
// value of a megabyte still make markup that parses, and every text shows.
TEST_F(PropertiesPaneTest, MalformedConnectionListsAndHugeValues) {
  const std::vector<std::string> values = {"$", ";$;", "a$b;c", "1.2.3.4$3260$1$extra;x", "$$$$;;;;", "&<>\"'$'\"<>&"};
  int id = 0;
  for (const std::string& value : values) pane.AddConnectionListProperty(++id, "List", value);
  pane.AddProperty(++id, "Huge", std::string(1 << 20, 'x') + "&<", false);
  pane.AddConnectionListProperty(++id, "None", "");
  pane.Localize();
  pane.Render();
  ASSERT_NE(pane.GetMarkupElement(), nullptr);
  EXPECT_EQ(CountTyped(pane.GetMarkupElement(), "Hyperlink"), 0);
  EXPECT_NE(FindText(pane.GetMarkupElement(), "TextBlock", "1.2.3.4:3260:1"), nullptr) << "all fields but the last";
  EXPECT_NE(FindText(pane.GetMarkupElement(), "TextBlock", "&<>\"'"), nullptr);
  EXPECT_NE(FindText(pane.GetMarkupElement(), "TextBlock", std::string(1 << 20, 'x') + "&<"), nullptr);
}

}  // namespace
