/*
 * Checks the markup parser and the entity decoder against short texts and the trees, property
 * values and problem reports they must give. The fixture keeps one context and one list of
 * problems, and Parse hands both to the parser. Shape writes a tree as one line, so a table can
 * hold markup beside the expected string, while other tests read properties, grid tracks or depth
 * from the elements. The deepest nesting test goes through MarkupDocument instead, to cover layout
 * and painting too. The cases of one loop share the problem list, so loops that check it clear it
 * first.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/grid.h"
#include "platform/ui/markup/node_parser.h"
#include "platform/ui/markup/text_block.h"
#include "platform/ui/testing/test_application.h"

namespace ui::markup {
namespace {

// The shape of a tree: "Type(child child)", and the text of text blocks in quotes.
std::string Shape(const Element& e) {
  std::string out = e.type_name();
  if (dynamic_cast<const TextBlock*>(&e) != nullptr) out += "'" + e.GetText() + "'";
  // A text block ends the walk even though it has children: its text is already in the quotes, and
  // the runs that hold it would only repeat it.
  if (e.child_count() == 0 || dynamic_cast<const TextBlock*>(&e) != nullptr) return out;
  out += "(";
  // Blanks go between siblings only, so two children read "Border(A B)" and a single one
  // "Border(A)".
  for (size_t i = 0; i < e.child_count(); ++i) out += (i > 0 ? " " : "") + Shape(*e.child(i));
  return out + ")";
}

class MarkupParser : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the application is asked for after context_ exists
  // but before the first Parse of a test.
  MarkupParser() { testing::TestApplication(); }
  // The caller owns the tree. Problems go to the fixture's list, which googletest makes anew for
  // each TEST_F but not for each case inside one.
  std::unique_ptr<Element> Parse(std::string_view text) { return context_.Parse(text, &problems_); }
  MarkupContext context_;
  std::vector<std::string> problems_;
};

TEST_F(MarkupParser, ReadsTheIrregularSpacingAndOrderOfTheConsolesTexts) {
  struct Case {
    const char* markup;
    const char* shape;
  };
  // The shapes also fix where text ends up: a CheckBox wraps its words in a text block, and a
  // LineBreak counts as "\n" in the text, with the blank after it kept, hence "bold\n rest".
  const Case cases[] = {
      // Blanks around "=", no blank between two attributes, a blank before "/>".
      {"<Border Padding='0' BorderThickness='1'BorderBrush='#B4B4B4' Background='#FFFFFF'><StackPanel/></Border>",
       "Border(StackPanel)"},
      {"<StackPanel><Image Margin='5,5,0,0' Source ='33922'/></StackPanel >", "StackPanel(Image)"},
      {"<TextBlock Margin='0,-5,0,0' FontSize='16'            Foreground   ='#000000'   Name ='t'>x</TextBlock>",
       "TextBlock'x'"},
      {"<StackPanel\n  Orientation='Horizontal'\t><TextBlock Text=\"Version 8\"/></StackPanel>",
       "StackPanel(TextBlock'Version 8')"},
      // Several elements at the top stand one below the other.
      {"<TextBlock>a</TextBlock><Rectangle Height='1'/><CheckBox>b</CheckBox>", "StackPanel(TextBlock'a' Rectangle CheckBox(TextBlock'b'))"},
      // Text and inlines at the top are one text block.
      {"%s <Run FontWeight='Bold'>bold</Run><LineBreak/> rest", "TextBlock'%s bold\n rest'"},
      {"plain words", "TextBlock'plain words'"},
      // Comments and declarations are skipped.
      {"<?xml version='1.0'?><!-- a pane --><Page><Border/></Page>", "Page(Border)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    const auto root = Parse(c.markup);
    // A fatal check, because the next line dereferences the root; a null tree ends the whole test,
    // and SCOPED_TRACE names the markup that caused it.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Shape(*root), c.shape);
  }
}

TEST_F(MarkupParser, AttributesReachTheirPropertiesAndTheLastOfARepeatedOneHolds) {
  // Foreground comes twice, first as Gray and then as #646464, and the second must hold. The Tag
  // stands in double quotes, so the apostrophe inside it is part of the value and does not end it.
  const auto root = Parse(
      "<Border Margin = '5,0,0,0' BorderThickness='2'BorderBrush='#0045AA' Grid.Row='3' Tag=\"a'b\">"
      "<TextBlock Foreground='Gray' TextWrapping='Wrap' Foreground='#646464' Text='v'/></Border>");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetThickness(Property::kMargin), (Thickness{5, 0, 0, 0}));
  // One number stands for all four sides, so '2' becomes {2, 2, 2, 2}, while the Margin above
  // gives its four sides separately.
  EXPECT_EQ(root->GetThickness(Property::kBorderThickness), (Thickness{2, 2, 2, 2}));
  EXPECT_EQ(root->GetBrush(Property::kBorderBrush), Brush::Solid(Color32::Opaque(0x00, 0x45, 0xAA)));
  // The -1 is the fallback for a property without a value; it differs from every expected row, so
  // an attribute that got lost cannot pass as row 3.
  EXPECT_EQ(root->GetInt(Property::kGridRow, -1), 3);
  EXPECT_EQ(root->tag(), "a'b");
  const Element* text = root->child(0);
  EXPECT_EQ(text->GetBrush(Property::kForeground), Brush::Solid(Color32::Opaque(0x64, 0x64, 0x64)));
  // Neither the repeated attribute nor the missing blank before BorderBrush counts as a problem.
  // The message operand is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(problems_.empty()) << problems_.front();
}

TEST_F(MarkupParser, EntitiesAndStrayCharactersShowAsText) {
  struct Case {
    const char* markup;
    const char* text;
  };
  // Numbers may be decimal or hexadecimal: 65 is "A", 0x42 is "B", and 0x263A becomes the three
  // UTF-8 bytes E2 98 BA. What forms no known entity stays as typed, as does a "<" that no tag
  // name follows. Attribute values are decoded just like content.
  const Case cases[] = {
      {"<TextBlock>Tom &amp; Jerry &lt;b&gt; &quot;q&quot; &apos;a&apos;</TextBlock>", "Tom & Jerry <b> \"q\" 'a'"},
      {"<TextBlock>&#65;&#x42;&#x263A;</TextBlock>", "AB\xE2\x98\xBA"},
      {"<TextBlock>R&D and &nbsp; and &</TextBlock>", "R&D and &nbsp; and &"},
      {"<TextBlock>1 < 2 and 3 <4</TextBlock>", "1 < 2 and 3 <4"},
      {"<TextBlock Text='a &amp; b &lt;c&gt;'/>", "a & b <c>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    const auto root = Parse(c.markup);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetText(), c.text);
  }
}

TEST_F(MarkupParser, ForgivesBrokenNestingAndLeavesOutWhatItDoesNotKnow) {
  struct Case {
    const char* markup;
    const char* shape;
    // Whether the parser must report something; how many reports it makes is left open here.
    bool problem;
  };
  // Two kinds of unknown names part ways here: Frobnicator takes its text block 'x' with it, but
  // Sparkle costs only the attribute, so 'y' stays. A run directly in a StackPanel is ordinary
  // input and must stay without a report.
  const Case cases[] = {
      // An end tag that closes two open elements at once, and one that closes nothing.
      {"<StackPanel><Border><TextBlock>a</StackPanel>", "StackPanel(Border(TextBlock'a'))", true},
      {"<StackPanel><TextBlock>a</TextBlock></Grid></StackPanel>", "StackPanel(TextBlock'a')", true},
      // Missing end tags at the end of the text.
      {"<Page><StackPanel><TextBlock>a", "Page(StackPanel(TextBlock'a'))", true},
      // Unknown elements go with what they hold; unknown attributes are ignored.
      {"<StackPanel><Frobnicator><TextBlock>x</TextBlock></Frobnicator><TextBlock Sparkle='yes'>y</TextBlock></StackPanel>",
       "StackPanel(TextBlock'y')", true},
      // A value that is none of its property's: the attribute is ignored.
      {"<Border Margin='wide'/>", "Border", true},
      // Inlines outside a text block get one of their own.
      {"<StackPanel><Run>r</Run></StackPanel>", "StackPanel(TextBlock'r')", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    // The list outlives a case, so without this a problem from an earlier text would count for the
    // last case, which expects none.
    problems_.clear();
    const auto root = Parse(c.markup);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Shape(*root), c.shape);
    EXPECT_EQ(!problems_.empty(), c.problem);
  }
}

TEST_F(MarkupParser, ATextWithoutElementsGivesNoTree) {
  // Blank text, a comment, an unknown element and an end tag that closes nothing all leave no
  // element behind, and the result is then null, not an empty Page. Callers have to expect that.
  for (const char* markup : {"", "   \n\t ", "<!-- only a comment -->", "<Frobnicator/>", "</Page>"}) {
    SCOPED_TRACE(markup);
    EXPECT_EQ(Parse(markup), nullptr);
  }
}

TEST_F(MarkupParser, PropertyElementsGiveDefinitionsBrushesPointsAndStyles) {
  const auto root = Parse(
      "<Page><Page.Resources><Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'>"
      "<Setter Property='TextDecorations' Value=''/><Style.Triggers><Trigger Property='IsMouseOver' Value='True'>"
      "<Trigger.Setters><Setter Property='TextDecorations' Value='Underline'/></Trigger.Setters></Trigger>"
      "</Style.Triggers></Style></Page.Resources>"
      "<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition Width='188'/>"
      "<ColumnDefinition MinWidth='10'/><ColumnDefinition Width='2*'/></Grid.ColumnDefinitions>"
      "<Grid.RowDefinitions><RowDefinition MinHeight='20'/><RowDefinition Height='Auto'/></Grid.RowDefinitions>"
      "<Border Name='bar'><Border.Background><LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>"
      "<GradientStop Color='#69922b' Offset='1'/><GradientStop Color='#88c726' Offset='.2'/>"
      "</LinearGradientBrush></Border.Background></Border>"
      "<Polyline Name='curve' Stroke='#ff0000'><Polyline.Points>0 0,10 5,</Polyline.Points></Polyline>"
      "<TextBlock><Hyperlink Name='link' Tag='1'>go</Hyperlink></TextBlock></Grid></Page>");
  ASSERT_NE(root, nullptr);
  // The grid is the first child although Page.Resources stands before it: property elements set
  // something on their owner and do not become children.
  const auto* grid = dynamic_cast<Grid*>(root->child(0));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->columns().size(), 4u);
  EXPECT_EQ(grid->columns()[0].size, GridLength::Auto());
  EXPECT_EQ(grid->columns()[1].size, GridLength::Pixels(188));
  // A column without a Width shares the free space with weight 1, as '*' would; its MinWidth is
  // kept beside that size, not instead of it. '2*' below gives weight 2.
  EXPECT_EQ(grid->columns()[2].size, GridLength::Star(1));
  EXPECT_EQ(grid->columns()[2].min, 10);
  EXPECT_EQ(grid->columns()[3].size, GridLength::Star(2));
  ASSERT_EQ(grid->rows().size(), 2u);
  EXPECT_EQ(grid->rows()[0].min, 20);

  const Brush background = root->FindName("bar")->GetBrush(Property::kBackground);
  EXPECT_EQ(background.kind, Brush::Kind::kLinearGradient);
  EXPECT_EQ(background.end_y, 1);
  ASSERT_EQ(background.stops.size(), 2u);
  // The stops keep the order of the markup and are not sorted by offset: the one at 1 was written
  // first, so the one at .2 is at index 1. The leading zero may be missing.
  EXPECT_EQ(background.stops[1], (GradientStop{Color32::Opaque(0x88, 0xc7, 0x26), 0.2}));

  const PropertyValue* points = root->FindName("curve")->GetValue(Property::kPoints);
  ASSERT_NE(points, nullptr);
  // Blanks and commas both separate numbers, which are then taken in pairs: "0 0,10 5," gives
  // (0,0) and (10,5), and the comma at the end adds no point.
  EXPECT_EQ(std::get<std::vector<PointD>>(*points), (std::vector<PointD>{{0, 0}, {10, 5}}));

  // The implicit hyperlink style of the page: no underline until the pointer is over it.
  Element* link = root->FindName("link");
  ASSERT_NE(link->style(), nullptr);
  // The answer must be 0 and not the fallback -1: the style has set the property, and set it to no
  // decoration.
  EXPECT_EQ(link->GetInt(Property::kTextDecorations, -1), 0);
  EXPECT_TRUE(problems_.empty()) << problems_.front();
}

TEST_F(MarkupParser, BlanksBetweenTagsFoldAsMarkupReadsThem) {
  struct Case {
    const char* markup;
    const char* text;
  };
  // Folding works across tags: "Codes : " ends in a blank and " 5" starts with one, and together
  // they leave one. Blanks at the start and end of a block vanish, and a line end counts as a
  // blank. A Text attribute is not folded at all.
  const Case cases[] = {
      {"<TextBlock>  <Run>a</Run>  </TextBlock>", "a"},
      {"<TextBlock>%s <Run FontSize='14'>(x)</Run></TextBlock>", "%s (x)"},
      {"<TextBlock>   two   words \n here  </TextBlock>", "two words here"},
      {"<TextBlock><Bold>Codes : </Bold> 5</TextBlock>", "Codes : 5"},
      {"<TextBlock Text='  kept  as  written '/>", "  kept  as  written "},
      {"<TextBlock><Hyperlink>a</Hyperlink>   |   </TextBlock>", "a |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    const auto root = Parse(c.markup);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetText(), c.text);
  }
}

// `levels` Borders, one inside the other, around `inner`.
std::string Nested(size_t levels, std::string_view inner) {
  // Nested(2, "x") gives "<Border><Border>x</Border></Border>"; with 0 levels the inner text comes
  // back alone.
  std::string markup;
  for (size_t i = 0; i < levels; ++i) markup += "<Border>";
  markup += inner;
  for (size_t i = 0; i < levels; ++i) markup += "</Border>";
  return markup;
}

// A lone element has depth 1, and a text block with a run has 2. The recursion goes as deep as the
// tree does, so it relies on the parser having cut the nesting.
size_t Depth(const Element& e) {
  size_t deepest = 0;
  for (size_t i = 0; i < e.child_count(); ++i) deepest = std::max(deepest, Depth(*e.child(i)));
  return deepest + 1;
}

TEST_F(MarkupParser, ElementsNestedTooDeepAreLeftOutWithTheirContentAndWhatFollowsIsKept) {
  struct Case {
    size_t borders;  // around the deep text block, inside the outer StackPanel
    const char* shape_of_deepest;
    bool problem;
  };
  // In the last case 296 Borders are asked for. The StackPanel and 255 of them fill the 256
  // levels, and the other 41 go together with the text block as one piece, which is why a single
  // report is expected.
  const Case cases[] = {
      // StackPanel, 254 Borders and the text block: 256 elements, all kept.
      {kMaxMarkupDepth - 2, "Border(TextBlock'deep')", false},
      // One Border more puts the text block below the limit: it goes, its Border stays.
      {kMaxMarkupDepth - 1, "Border", true},
      {kMaxMarkupDepth + 40, "Border", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.borders);
    problems_.clear();
    const auto root = Parse("<StackPanel>" + Nested(c.borders, "<TextBlock>deep</TextBlock>") +
                            "<TextBlock>after</TextBlock></StackPanel>");
    ASSERT_NE(root, nullptr);
    // Two children mean that the end tags of the elements left out were still matched up;
    // otherwise one of them could have closed the StackPanel early and lost the text 'after'.
    ASSERT_EQ(root->child_count(), 2u);
    EXPECT_EQ(Shape(*root->child(1)), "TextBlock'after'");
    const Element* deepest = root->child(0);
    while (deepest->child_count() > 0 && deepest->child(0)->type_name() == "Border") deepest = deepest->child(0);
    EXPECT_EQ(Shape(*deepest), c.shape_of_deepest);
    EXPECT_LE(Depth(*root), kMaxMarkupDepth + 1) << "a text block's text is a run of its own";
    EXPECT_EQ(problems_.size(), c.problem ? 1u : 0u);
    const std::string first = problems_.empty() ? "" : problems_[0];
    // The message spells the limit out as 256, so a change of kMaxMarkupDepth needs a change here
    // as well.
    EXPECT_EQ(first.find("nested deeper than 256 elements; left out") != std::string::npos, c.problem) << first;
  }
}

// Outside text shown through markup (a server's event text) cannot take the console down by its
// nesting: 100,000 levels are read, laid out and painted.
TEST_F(MarkupParser, MarkupNestedAHundredThousandDeepIsShownCutAtTheLimit) {
  std::string unclosed_inlines;
  std::string stray_end_tags;
  // The end tags name Bold while only Spans are open, so none of them closes anything. Searching
  // all open elements for each would take 100,000 times 100,000 steps, so this text also strains
  // the parser's running time.
  for (int i = 0; i < 100000; ++i) {
    unclosed_inlines += "<Span>";
    stray_end_tags += "</Bold>";
  }
  for (const std::string& markup : {Nested(100000, "<TextBlock>deep</TextBlock>"), unclosed_inlines + "text",
                                    unclosed_inlines + stray_end_tags + "text"}) {
    MarkupDocument document(context_);
    document.SetMarkup(markup);
    document.Layout(Rect::FromSize(0, 0, 300, 200));
    QImage picture(300, 200, QImage::Format_RGB32);
    // Declared after the picture, so it is destroyed first; a painter must not outlive the image
    // it paints on. The pixels are not compared: it is enough that Paint comes back.
    QPainter painter(&picture);
    document.Paint(painter, Rect::FromSize(0, 0, 300, 200));
    ASSERT_NE(document.root(), nullptr);
    EXPECT_LE(Depth(*document.root()), kMaxMarkupDepth + 1);
  }
}

// No fixture here, since DecodeEntities works on plain text without a context.
TEST(MarkupNodes, DecodesEntitiesAndKeepsWhatIsNoEntity) {
  EXPECT_EQ(DecodeEntities("a&amp;b"), "a&b");
  EXPECT_EQ(DecodeEntities("&#0;"), "\xEF\xBF\xBD");  // no NUL in a text
  // 0xD800 is half of a surrogate pair and no character by itself, so it gives U+FFFD, just as 0
  // does. A well-formed number is thus replaced, while a malformed one such as "&#12ab;" stays as
  // typed.
  EXPECT_EQ(DecodeEntities("&#xD800;"), "\xEF\xBF\xBD");
  EXPECT_EQ(DecodeEntities("&unknown;"), "&unknown;");
  EXPECT_EQ(DecodeEntities("& no end"), "& no end");
  EXPECT_EQ(DecodeEntities("&#12ab;"), "&#12ab;");
}

}  // namespace
}  // namespace ui::markup
