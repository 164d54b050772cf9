// How the tree's rows look: their markup, state texts, colours, fonts and shared icons.

#include <gtest/gtest.h>

#include "console/shell/tree/tests/tree_fixture.h"
#include "platform/ui/images/image_manager.h"

namespace {

using tree_testing::DeviceReply;
using tree_testing::TargetReply;
using tree_testing::TreeTest;

class TreeRowsTest : public TreeTest {};

std::string MarkupOf(const LVConsoleTreeCtrlRecord* record) {
  return record != nullptr ? record->GetItem(0)->markup : std::string("(no row)");
}

// The row texts a server can put in front of the user, taken literally: no element, attribute
// or entity of theirs reaches the markup.
TEST_F(TreeRowsTest, OutsideTextsAreEscapedInTheMarkup) {
  const SharedPtr<Connection> server =
      Server("127.0.0.1", TargetReply("iqn.x:a", "R&D <lab> \"x\" 'y'"),
             DeviceReply("dev<TextBlock Foreground='#FF0000'>", ""));
  view_.OnInitialUpdate();
  ExpandAll();
  const std::string target = MarkupOf(Row("R&D <lab> \"x\" 'y'"));
  EXPECT_NE(target.find(">R&amp;D &lt;lab&gt; &quot;x&quot; &apos;y&apos; </TextBlock>"), std::string::npos)
      << target;
  const std::string device = MarkupOf(Row("dev<TextBlock Foreground='#FF0000'>"));
  EXPECT_EQ(device.find("#FF0000'"), std::string::npos) << device;
  EXPECT_NE(device.find("dev&lt;TextBlock Foreground=&apos;#FF0000&apos;&gt;"), std::string::npos) << device;
  // Rebuilding keeps one level of escaping: the record holds the caption as the item gives it.
  view_.UpdateServer(server->GetHostID());
  EXPECT_NE(MarkupOf(Row("R&D <lab> \"x\" 'y'")).find(">R&amp;D &lt;lab&gt;"), std::string::npos);
}

TEST_F(TreeRowsTest, StylesOfTheRowKinds) {
  Server("127.0.0.1", TargetReply("iqn.x:t1") , DeviceReply("imagefile1", "iqn.x:t1") + DeviceReply("imagefile2", ""));
  view_.OnInitialUpdate();
  ExpandAll();
  const std::string root = MarkupOf(Row("Lumivane Servers"));
  EXPECT_EQ(root,
            "<StackPanel Height='25'><TextBlock Margin='2,5,0,0' FontSize='16' FontFamily='Segoe UI'  "
            ">Lumivane Servers </TextBlock></StackPanel>");
  for (const char* caption : {"iqn.x:t1", "imagefile1"}) {
    const std::string markup = MarkupOf(Row(caption));
    EXPECT_NE(markup.find("<TextBlock Margin='2,7,0,0' FontSize='14' FontFamily='Segoe UI'  >"), std::string::npos)
        << caption << ": " << markup;
  }
  // The device attached to no target is greyed; the one in a target is not.
  EXPECT_NE(MarkupOf(Row("imagefile2")).find("FontFamily='Segoe UI' Foreground='#86909c' >imagefile2 "),
            std::string::npos)
      << MarkupOf(Row("imagefile2"));
  EXPECT_EQ(MarkupOf(Row("imagefile1")).find("#86909c"), std::string::npos);
}

TEST_F(TreeRowsTest, DeviceStatesShowTheirTexts) {
  struct Case {
    const char* name;
    int state;
    const char* shown;
  } cases[] = {
      {"active", 0, ">active </TextBlock>"},
      {"idle", 1, ">idle (Non-active)</TextBlock>"},
      {"off", 3, ">off (Disabled)</TextBlock>"},
      {"other", 2, ">other </TextBlock>"},
  };
  std::string devices;
  for (const Case& c : cases) devices += DeviceReply(c.name, "iqn.x:t", c.state);
  Server("127.0.0.1", TargetReply("iqn.x:t"), devices);
  view_.OnInitialUpdate();
  ExpandAll();
  for (const Case& c : cases) {
    EXPECT_NE(MarkupOf(Row(c.name)).find(c.shown), std::string::npos) << MarkupOf(Row(c.name));
  }
}

TEST_F(TreeRowsTest, ServerGroupsAndServersShareTheirIcons) {
  Server("127.0.0.1", TargetReply("iqn.x:a") + TargetReply("iqn.x:b"), "");
  Server("127.0.0.2", TargetReply("iqn.x:c"), "");
  view_.OnInitialUpdate();
  ExpandAll();
  const int server1 = Row(" 127.0.0.1 : 3261")->image_index();
  EXPECT_GE(server1, 0);
  EXPECT_EQ(Row(" 127.0.0.2 : 3261")->image_index(), server1);
  const int target = Row("iqn.x:a")->image_index();
  EXPECT_GE(target, 0);
  EXPECT_NE(target, server1);
  EXPECT_EQ(Row("iqn.x:b")->image_index(), target);
  EXPECT_EQ(Row("iqn.x:c")->image_index(), target);
  // Root, server, target and the clusters folder: four pictures in the list, each once.
  EXPECT_EQ(view_.image_count(), 4);
  EXPECT_EQ(Row("iqn.x:a")->GetItem(0)->icon, static_cast<uint32_t>(target) + 1);
  EXPECT_FALSE(view_.images().Get(static_cast<uint32_t>(target) + 1, 24).IsNull());
  // An icon the program carries nowhere gives no image, never another row's.
  EXPECT_EQ(view_.AddIconResource(12345), -1);
  EXPECT_EQ(view_.AddIconResource(0), -1);
  EXPECT_EQ(view_.image_count(), 4);
}

TEST_F(TreeRowsTest, ADisconnectedServerShowsNoChildren) {
  Server("127.0.0.1", TargetReply("iqn.x:a"), DeviceReply("imagefile1", ""), 1);
  view_.OnInitialUpdate();
  ExpandAll();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Lumivane Servers", "1  127.0.0.1 : 3261", "0 Clusters"}));
}

// A device that the SPTI type covers is shown only in a target and without a parent device.
TEST_F(TreeRowsTest, PassThroughDevicesOnlyInATarget) {
  Server("127.0.0.1", TargetReply("iqn.x:a"),
         DeviceReply("spti1", "iqn.x:a", 0, "SPTI") + DeviceReply("spti2", "", 0, "SPTI"));
  view_.OnInitialUpdate();
  ExpandAll();
  EXPECT_NE(Row("spti1"), nullptr);
  EXPECT_EQ(Row("spti2"), nullptr);
}

}  // namespace
