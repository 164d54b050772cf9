// The snapshot manager's rows and properties panel as markup: what each row shows of a snapshot
// by its status, kind and location, the cut description, the device kind's protected mark, and
// the panel with a snapshot and without one.
#include <gtest/gtest.h>

#include <string>

#include "console/dialogs/snapshots/snapshot_properties.h"
#include "console/dialogs/snapshots/snapshot_record.h"
#include "console/model/snapshot.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/testing/test_application.h"

namespace rows {

// The children go in as raw XML, so a caller that wants a reserved character in a text has to
// write its entity. A failed load is recorded with EXPECT, because ASSERT cannot return from a
// function that has a result; the message shows the children that did not load.
SharedPtr<SnapShot> Read(const std::string& children) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml("<snapshot>" + children + "</snapshot>")) << children;
  return SharedPtr<SnapShot>(new SnapShot(document.GetRoot()));
}

// A plain substring search says nothing of place or number, so callers pass the neighbouring angle
// brackets or quotes along with a text when it has to match as a whole.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SnapshotManagerRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  // BuildMarkup has to run before item 0 is read, since the item carries the text built for that
  // kind. The record lives just for this call, and the string is returned by value.
  static std::string Markup(const SharedPtr<SnapShot>& snapshot, unsigned kind = 11122) {
    SnapshotRecord row(snapshot, 0);
    row.BuildMarkup(kind);
    return row.GetItem(0)->markup;
  }
};

TEST_F(SnapshotManagerRows, EachStatusHasItsIconColourAndLine) {
  struct Case {
    const char* children;
    uint32_t localIcon, remoteIcon;
    const char* line;  // the status line, "" for none
    const char* nameColour;
  };
  // The first two lines begin with the colour and font attributes, so they also fix the colour of
  // the status line; the other three begin at the closing bracket and leave it open. A mounting or
  // mounted snapshot has a status line yet keeps a black name.
  const Case cases[] = {
      {"<state>1</state>", 427, 34150, "#909090' VerticalAlignment='Center' TextWrapping='Wrap' FontSize='14'> ( Snapshot Creation is in Progress... )", "#909090"},
      {"<state>2</state>", 426, 34151, "#640000' VerticalAlignment='Center' TextWrapping='Wrap' FontSize='14'> ( Snapshot Creation failed )", "#640000"},
      {"<state>3</state>", 429, 34152, "> ( Snapshot Delete is in Progress... )", "#909090"},
      {"<Flags>2</Flags>", 431, 34153, "> ( Mounting... )", "Black"},
      {"<Flags>4</Flags>", 432, 34154, "> ( Mounted )", "Black"},
      {"<type>4</type>", 428, 33821, "", "Black"},
      {"<type>8</type>", 433, 34149, "", "Black"},
      {"<type>3</type>", 418, 34147, "", "Black"},
  };
  for (const Case& c : cases) {
    for (const bool local : {true, false}) {
      const std::string children = std::string(c.children) + (local ? "" : "<Location>replica</Location>");
      const SharedPtr<SnapShot> snapshot = Read("<id>4</id><name>s</name>" + children);
      const std::string markup = Markup(snapshot);
      const uint32_t icon = local ? c.localIcon : c.remoteIcon;
      EXPECT_EQ(SnapshotRecord(snapshot, 0).GetIconId(), icon) << children;
      EXPECT_TRUE(Has(markup, "Source ='" + std::to_string(icon) + "'")) << children << markup;
      EXPECT_TRUE(Has(markup, std::string("Foreground='") + c.nameColour +
                                  "' VerticalAlignment='Center' TextWrapping='Wrap' FontSize='14'>s</TextBlock>"))
          << children << markup;
      // The equality works both ways: a case with a line must show the opening bracket between
      // spaces, and the three cases with an empty line must not show it anywhere.
      EXPECT_EQ(Has(markup, " ( "), *c.line != '\0') << children << markup;
      if (*c.line != '\0') { EXPECT_TRUE(Has(markup, c.line)) << children << markup; }
    }
  }
  // The mount operation's status chooses the local icon again.
  SnapshotRecord row(Read("<Location>replica</Location>"), 0);
  row.SetStatus(SnapShot::kMounting, 0);
  EXPECT_EQ(row.GetIconId(), 431u);
  // With 2 as its second argument the failed status reads as a failed deletion, while state 2 from
  // the XML reads as a failed creation. The markup is built again afterwards, so that the item
  // shows the new status.
  row.SetStatus(SnapShot::kFailed, 2);
  row.BuildMarkup(11122);
  EXPECT_TRUE(Has(row.GetItem(0)->markup, "( Snapshot Deletion failed )"));
}

TEST_F(SnapshotManagerRows, ARowShowsTheNameOrTheIdAndCutsALongDescription) {
  const std::string sixty(60, 'x');
  const SharedPtr<SnapShot> unnamed = Read("<id>12</id><description>" + sixty + "</description><date>0</date>");
  SnapshotRecord row(unnamed, 0);
  EXPECT_EQ(row.GetName(), "Snapshot #12");
  // A mirror numbers its snapshots above the signed range.
  EXPECT_EQ(SnapshotRecord(Read("<id>4106607296</id>"), 0).GetName(), "Snapshot #4106607296");
  row.BuildMarkup(11122);
  const std::string markup = row.GetItem(0)->markup;
  EXPECT_TRUE(Has(markup, ">" + std::string(56, 'x') + "...</TextBlock>")) << markup;
  EXPECT_FALSE(Has(markup, std::string(57, 'x'))) << markup;
  EXPECT_TRUE(Has(markup, "Creation Date " + SnapshotDateText("0"))) << markup;
  EXPECT_EQ(SnapshotDateText("").size(), 19u) << SnapshotDateText("");
  // A date no calendar shows reads as none.
  for (const char* far : {"9223372036854775807", "-9223372036854775808", "910692730086", "-11644473601"}) {
    // The first two values are the ends of the signed 64-bit range, so they must be turned away
    // without overflowing. The third is one above the largest value accepted below, which fixes
    // the upper limit exactly.
    EXPECT_EQ(SnapshotDateText(far), SnapshotDateText("0")) << far;
  }
  EXPECT_NE(SnapshotDateText("910692730085"), SnapshotDateText("0"));
  // A cut never splits a character: 60 two-byte letters keep 56 whole ones.
  std::string umlauts;
  // Each letter takes two bytes in UTF-8 and the limit of 56 counts characters: 120 bytes come in
  // and 112 remain before the dots. A limit in bytes would keep 28 letters.
  for (int i = 0; i < 60; ++i) umlauts += "\xc3\xa4";
  EXPECT_EQ(ShortenedText(umlauts, 56), umlauts.substr(0, 112) + "...");
  // A text of exactly 56 characters comes back whole, without dots.
  EXPECT_EQ(ShortenedText(std::string(56, 'y'), 56), std::string(56, 'y'));
  const std::string panel = SnapshotPropertiesMarkup(unnamed, false, 700);
  EXPECT_TRUE(Has(panel, ">" + sixty + "</TextBlock>")) << "the panel shows it whole";
  EXPECT_FALSE(Has(panel, ">Name</TextBlock>")) << "no name row for an unnamed snapshot";
}

TEST_F(SnapshotManagerRows, MarkupInNamesAndDescriptionsIsShownAsText) {
  const SharedPtr<SnapShot> snapshot =
      Read("<id>1</id><name>a&lt;b&amp;c</name><description>x'&gt;&lt;Image Source='1'/&gt;</description>");
  SnapshotRecord row(snapshot, 0);
  // Parsing has already turned the entities into plain characters, so the row and the panel both
  // have to escape them again when they build markup. Escaping in the record as well would escape
  // twice and show the entity itself.
  EXPECT_EQ(row.GetName(), "a<b&c") << "the row keeps its texts as they are";
  row.BuildMarkup(11121);
  for (const std::string& markup : {row.GetItem(0)->markup, SnapshotPropertiesMarkup(snapshot, false, 700)}) {
    EXPECT_TRUE(Has(markup, ">a&lt;b&amp;c</TextBlock>")) << markup;
    EXPECT_FALSE(Has(markup, "<Image Source='1'/>")) << markup;
    ui::markup::MarkupContext context;
    ui::markup::MarkupDocument document(context);
    // Loading the whole markup catches what the two searches cannot, such as a bracket of the
    // description breaking an element.
    EXPECT_TRUE(document.SetMarkup(markup)) << markup;
  }
}

TEST_F(SnapshotManagerRows, AReplicasSnapshotSaysItIsThereOnly) {
  const SharedPtr<SnapShot> described = Read("<id>1</id><description>d</description><Location>replica</Location>");
  // After a description the notice follows a full stop and a space in the row, and a line break in
  // the panel. Without a description it stands alone, with no separator before it.
  EXPECT_EQ(SnapshotRecord(described, 0).GetDescriptionText(), "d. Available on replica only");
  EXPECT_TRUE(Has(SnapshotPropertiesMarkup(described, false, 700), ">d<LineBreak/>Available on replica only</TextBlock>"));
  const SharedPtr<SnapShot> bare = Read("<id>1</id><Location>replica</Location>");
  EXPECT_EQ(SnapshotRecord(bare, 0).GetDescriptionText(), "Available on replica only");
  EXPECT_EQ(SnapshotRecord(Read("<id>1</id><description>d</description>"), 0).GetDescriptionText(), "d");
}

TEST_F(SnapshotManagerRows, OnlyAMirroredDeviceHasTheProtectedColumn) {
  const SharedPtr<SnapShot> kept = Read("<id>1</id><Flags>1</Flags>");
  EXPECT_TRUE(Has(Markup(kept, 11121), "Grid.Column = '2'><Image Margin='5, 5, 0, 0' Source ='434'/>"));
  // The protected column takes its 70 out of the 650 that the other kind gives to one column,
  // leaving 580, so the total width stays the same.
  EXPECT_TRUE(Has(Markup(kept, 11121), "<ColumnDefinition Width='580'/><ColumnDefinition Width='70'/>"));
  EXPECT_FALSE(Has(Markup(Read("<id>1</id>"), 11121), "'434'"));
  EXPECT_FALSE(Has(Markup(kept, 11126), "Grid.Column = '2'"));
  EXPECT_TRUE(Has(Markup(kept, 11126), "<ColumnDefinition Width='650'/>"));
  auto device = SnapshotRecord::ForDevice("dev<1>");
  device->BuildMarkup(11121);
  EXPECT_TRUE(device->IsDeviceRow());
  EXPECT_TRUE(Has(device->GetItem(0)->markup, "FontSize='14'>dev&lt;1&gt;</TextBlock>"));
}

TEST_F(SnapshotManagerRows, ThePanelWithoutASnapshotShowsTheNotesOrTheBusyMessage) {
  // An empty pointer stands for no selection. The second argument then chooses between the notes
  // and the busy message, which comes with icon 398 and a left margin of 25 in place of 5.
  const std::string idle = SnapshotPropertiesMarkup({}, false, 700);
  EXPECT_TRUE(Has(idle, ">SNAPSHOT NOTES</TextBlock>")) << idle;
  EXPECT_TRUE(Has(idle, "<ColumnDefinition Width='500'/>"));
  EXPECT_TRUE(Has(idle, "Margin = '5,8,30,0' TextWrapping='Wrap' FontWeight='Normal'>[Snapshot is not selected]"));
  EXPECT_FALSE(Has(idle, "'398'"));
  const std::string busy = SnapshotPropertiesMarkup({}, true, 700);
  EXPECT_TRUE(Has(busy, "Source ='398'")) << busy;
  EXPECT_TRUE(Has(busy, "Margin = '25,8,30,0' TextWrapping='Wrap' FontWeight='Normal'>Snapshot Management Operation is "
                        "in Progress, other Operations are disabled"));
  const std::string shown = SnapshotPropertiesMarkup(
      Read("<id>9</id><name>n</name><parent>2</parent><serialid>S</serialid><filename>f</filename>"
           "<timestamp>t</timestamp><mountedAsDevice>m</mountedAsDevice>"),
      false, 700);
  EXPECT_TRUE(Has(shown, ">SNAPSHOT PROPERTIES</TextBlock>"));
  EXPECT_TRUE(Has(shown, "<ColumnDefinition Width='180'/>"));
  // The brackets on both sides make each entry a whole text, so the search for 9 or 2 cannot be
  // met by a digit in a width or margin.
  for (const char* row : {">Name<", ">Creation Date<", ">Snapshot Id<", ">File name:<", ">Parent Id<",
                          ">Serial Number<", ">Timestamp<", ">Mounted device<", ">9<", ">2<", ">S<", ">m<"}) {
    EXPECT_TRUE(Has(shown, row)) << row;
  }
  EXPECT_FALSE(Has(shown, ">Type<")) << "nothing fills the type's text";
  EXPECT_FALSE(Has(shown, ">Description<")) << "no description, no heading";
}

}  // namespace
