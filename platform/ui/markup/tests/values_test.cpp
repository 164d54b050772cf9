/*
 * Checks how attribute texts become typed values and how attribute names find their property. The
 * value tests call the parsers directly; the property tests go through PropertyFromName and
 * ParsePropertyValue, whose result is opened with std::get for the kind the property holds. A
 * refused text is expected as an empty optional, so one table can list good and bad texts side by
 * side. No state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/markup/property.h"
#include "platform/ui/markup/value_parser.h"

namespace ui::markup {
namespace {

// One number serves all four sides, two repeat as a pair (10 5 gives 10, 5, 10, 5), and three are
// refused. Fractions come out whole by rounding: 1.6 becomes 2.
TEST(MarkupValues, ThicknessesAsTheMarkupWritesThem) {
  struct Case {
    const char* text;
    std::optional<Thickness> expected;
  };
  const Case cases[] = {
      {"5,0,0,0", Thickness{5, 0, 0, 0}},
      {"5, 0, 0, 0", Thickness{5, 0, 0, 0}},
      {" 9, 6, 30, 7 ", Thickness{9, 6, 30, 7}},
      {"0, 0, 10, -2", Thickness{0, 0, 10, -2}},
      {"4", Thickness{4, 4, 4, 4}},
      {"10 5", Thickness{10, 5, 10, 5}},
      {"1.6,0,0,0", Thickness{2, 0, 0, 0}},
      {"1,2,3", std::nullopt},
      {"a,b,c,d", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Puts the text into the failure message. EXPECT_EQ does not end the test, so the rows after a
    // failed one still run.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseThickness(c.text), c.expected);
  }
}

// Eight hex digits put alpha first: #80FF0000 is red at alpha 0x80. Short forms double each digit,
// so #8F00 reads as 88 FF 00 00. Without alpha digits the colour is opaque, 255. Five digits fit
// no form and are refused.
TEST(MarkupValues, ColoursInEveryWrittenForm) {
  struct Case {
    const char* text;
    std::optional<Color32> expected;
  };
  const Case cases[] = {
      {"#0045AA", Color32{255, 0x00, 0x45, 0xAA}},
      {"#f35e5e", Color32{255, 0xF3, 0x5E, 0x5E}},
      {"#80FF0000", Color32{0x80, 0xFF, 0x00, 0x00}},
      {"#FFF", Color32{255, 0xFF, 0xFF, 0xFF}},
      {"#8F00", Color32{0x88, 0xFF, 0x00, 0x00}},
      {"Gray", Color32{255, 0x80, 0x80, 0x80}},
      {"black", Color32{255, 0, 0, 0}},
      {"Transparent", Color32{0, 0, 0, 0}},
      {" #646464 ", Color32{255, 0x64, 0x64, 0x64}},
      {"#12345", std::nullopt},
      {"#GGGGGG", std::nullopt},
      {"NoSuchColour", std::nullopt},
      {"{x:Static Nothing.Brush}", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseColor(c.text), c.expected);
  }
  // The system colours are the desktop's, whatever they are: only that they read.
  EXPECT_TRUE(ParseColor("{x:Static SystemColors.ControlBrush}").has_value());
  // Two blanks after x:Static read like one.
  EXPECT_TRUE(ParseColor("{x:Static  SystemColors.WindowColor}").has_value());
  EXPECT_EQ(ParseBrush(""), Brush{});
}

TEST(MarkupValues, GridLengthsPointsWeightsAndDecorations) {
  // An optional compared with a plain value is also unequal when it is empty, so a refused text
  // fails these lines without a has_value check.
  EXPECT_EQ(ParseGridLength("Auto"), GridLength::Auto());
  EXPECT_EQ(ParseGridLength("*"), GridLength::Star(1));
  EXPECT_EQ(ParseGridLength(" 2* "), GridLength::Star(2));
  EXPECT_EQ(ParseGridLength("0.5*"), GridLength::Star(0.5));
  EXPECT_EQ(ParseGridLength("188"), GridLength::Pixels(188));
  EXPECT_FALSE(ParseGridLength("-3").has_value());

  EXPECT_EQ(ParsePoint("0, 0"), (PointD{0, 0}));
  EXPECT_EQ(ParsePoint("0,1"), (PointD{0, 1}));
  // The performance curves end their point lists with a comma.
  EXPECT_EQ(ParsePoints("0 225,10 200,20 180,"), (std::vector<PointD>{{0, 225}, {10, 200}, {20, 180}}));
  // A last number without a partner is dropped, and the points before it stay.
  EXPECT_EQ(ParsePoints("0 0 5"), (std::vector<PointD>{{0, 0}}));

  EXPECT_EQ(ParseFontWeight("Bold"), 700);
  EXPECT_EQ(ParseFontWeight("normal"), 400);
  EXPECT_EQ(ParseFontWeight("SemiBold"), 600);
  EXPECT_EQ(ParseFontWeight("650"), 650);
  EXPECT_FALSE(ParseFontWeight("Heavyish").has_value());

  EXPECT_EQ(ParseTextDecorations(""), 0);
  EXPECT_EQ(ParseTextDecorations("Underline"), kUnderline);
  EXPECT_EQ(ParseTextDecorations("Underline, Strikethrough"), kUnderline | kStrikethrough);
  EXPECT_FALSE(ParseTextDecorations("Wavy").has_value());

  EXPECT_EQ(ParseCursor("Hand"), Cursor::kHand);
  EXPECT_EQ(ParseCursor(""), Cursor::kDefault);
  EXPECT_EQ(ParseCursor("Normal"), Cursor::kDefault);
}

TEST(MarkupProperties, AttributeNamesFindTheirPropertyAlsoThroughAnOwner) {
  struct Case {
    const char* name;
    std::optional<Property> expected;
  };
  const Case cases[] = {
      {"Margin", Property::kMargin},
      {"margin", Property::kMargin},
      {"Grid.Row", Property::kGridRow},
      {"Grid.ColumnSpan", Property::kGridColumnSpan},
      {"Canvas.Top", Property::kCanvasTop},
      {"TextBlock.FontFamily", Property::kFontFamily},
      {"TextBlock.FontSize", Property::kFontSize},
      {"TextElement.FontFamily", Property::kFontFamily},
      {"TextBlock.Margin", std::nullopt},  // only the inherited text properties pass through an owner
      {"KeyboardNavigation.TabNavigation", std::nullopt},
      {"NoSuchThing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PropertyFromName(c.name), c.expected);
  }
}

TEST(MarkupProperties, ValuesOfEachKindAndWhatIsRefused) {
  const auto width = ParsePropertyValue(Property::kWidth, "Auto");
  // Ends the test before the next line would dereference an empty optional. Auto is held as NaN,
  // which is unequal even to itself, hence isnan instead of EXPECT_EQ.
  ASSERT_TRUE(width.has_value());
  EXPECT_TRUE(std::isnan(std::get<double>(*width)));
  EXPECT_EQ(std::get<double>(*ParsePropertyValue(Property::kWidth, "529")), 529);
  EXPECT_FALSE(ParsePropertyValue(Property::kWidth, "wide").has_value());
  // Auto suits a width but not a minimum width, which needs a number.
  EXPECT_FALSE(ParsePropertyValue(Property::kMinWidth, "Auto").has_value());
  EXPECT_EQ(std::get<int>(*ParsePropertyValue(Property::kGridRow, "3")), 3);
  EXPECT_FALSE(ParsePropertyValue(Property::kGridRow, "-1").has_value());
  // A span covers at least one column, so 0 is already refused here, while a row is refused below
  // 0.
  EXPECT_FALSE(ParsePropertyValue(Property::kGridColumnSpan, "0").has_value());
  // Enumerations are held as int in the value, so the expected enumerator is cast.
  EXPECT_EQ(std::get<int>(*ParsePropertyValue(Property::kVisibility, "collapsed")), static_cast<int>(Visibility::kCollapsed));
  EXPECT_FALSE(ParsePropertyValue(Property::kVisibility, "Gone").has_value());
  EXPECT_EQ(std::get<bool>(*ParsePropertyValue(Property::kIsChecked, "True")), true);
  EXPECT_EQ(std::get<std::string>(*ParsePropertyValue(Property::kTag, "33955")), "33955");
}

}  // namespace
}  // namespace ui::markup
