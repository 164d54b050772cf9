// The parser of expression texts with the plain items it makes itself (text and size), as a
// process without the wizard engine's items sees it: tokens, their bodies, unterminated tokens,
// the empty forms, the size units, and the name tables of conditions and actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/wizards/context/wizard_execution_context.h"
#include "console/plugins/expressions/device_expression.h"
#include "console/plugins/expressions/expression.h"
#include "console/plugins/expressions/expression_item.h"
#include "console/plugins/expressions/expression_parser.h"

namespace {

std::vector<std::string> ItemTexts(const std::string& text) {
  std::vector<std::string> texts;
  const auto items = ExpressionParser::Parse(text);
  for (const auto& item : *items) texts.push_back(item->GetText());
  return texts;
}

TEST(ExpressionParserTest, CutsTextsIntoTheirItems) {
  const struct {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"", {""}},
      {"'EMPTY'", {""}},
      {"'empty'", {""}},
      {"a[*1TB*]b", {"a", "1TB", "b"}},
      {"x[**]y", {"x", "y"}},                       // an empty body gives no item
      {"[5]", {"[5]"}},                              // no marker: plain text
      {"[a[*1GB*]", {"[a", "1GB"}},
      {"['[*1GB*]']", {"[*1GB*]"}},                  // the literal body is not parsed
      {"['']", {""}},
      {"[:a comment:]", {}},
      {"a[:note:]b", {"a", "b"}},
      {"[*1GB", {"[*1GB"}},                          // unterminated: the rest stays text
      {"ab[*2TB*]c[*1GB", {"ab", "2TB", "c", "[*1GB"}},
      {"[*1GB*", {"[*1GB*"}},
      {"[", {"["}},
      {"a[", {"a["}},
      {"[*a*b*]", {"a*b"}},                          // the body ends at "*]"
  };
  for (const auto& c : cases) EXPECT_EQ(ItemTexts(c.text), c.items) << c.text;
}

// Texts a description could be made of by a hostile hand: many tokens, many openings without an
// end, a marker run. Every character stays accounted for.
TEST(ExpressionParserTest, HostileTextsParseWhole) {
  std::string many;
  for (int i = 0; i < 50000; ++i) many += "[*1GB*]";
  EXPECT_EQ(ExpressionParser::Parse(many)->size(), 50000u);
  std::string openings;
  for (int i = 0; i < 50000; ++i) openings += "[*[%[$";
  const auto items = ExpressionParser::Parse(openings);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ(items->front()->GetText(), openings);
  const std::string markers(100000, '[');
  EXPECT_EQ(ExpressionParser::Parse(markers)->front()->GetText(), markers);
  EXPECT_EQ(ItemTexts(std::string("a\0b", 3)), (std::vector<std::string>{std::string("a\0b", 3)}));
}

TEST(ExpressionParserTest, TokenizerReportsKindsBodiesAndPositions) {
  const std::string text = "a[%K%][$n$][#c?x:y#][=f(1)=][*1MB*][:c:]['t']";
  const struct {
    ExpressionTokenKind kind;
    const char* body;
  } expected[] = {{kTokenText, "a"},          {kTokenLocalizedText, "K"}, {kTokenFieldValue, "n"},
                  {kTokenTernary, "c?x:y"},   {kTokenFunction, "f(1)"},   {kTokenSize, "1MB"},
                  {kTokenComment, "c"},       {kTokenText, "t"}};
  std::size_t position = 0;
  std::string body;
  for (const auto& token : expected) {
    EXPECT_EQ(ExpressionParser::NextToken(text, position, body), token.kind) << token.body;
    EXPECT_EQ(body, token.body);
  }
  EXPECT_EQ(position, text.size());
  EXPECT_EQ(ExpressionParser::NextToken(text, position, body), kTokenEnd);
  for (char marker : std::string("'%$#=*:")) EXPECT_TRUE(ExpressionParser::IsMarker(marker)) << marker;
  EXPECT_FALSE(ExpressionParser::IsMarker('^'));
  EXPECT_FALSE(ExpressionParser::IsMarker('\0'));
  EXPECT_EQ(ExpressionParser::TokenKind('\0'), kTokenText);
  EXPECT_EQ(ExpressionParser::TokenKind('x'), kTokenNone);
}

TEST(ExpressionParserTest, WithoutTheWizardEngineItsTokensStayAsWritten) {
  InstallExpressionItemFactory(nullptr);
  Expression expression("a[%IDS_PRESENTATION_YES%]b[$n$]");
  EXPECT_EQ(expression.GetItems().size(), 4u);
  EXPECT_EQ(expression.Evaluate(nullptr), "a[%IDS_PRESENTATION_YES%]b[$n$]");
  const DeviceExpression device("x[^a^]y");
  EXPECT_EQ(device.GetItems().size(), 3u);
  EXPECT_EQ(device.Evaluate(nullptr), "x[^a^]y");
}

TEST(ExpressionTest, SizesNeedAContextAndAnUpperCaseUnitAndFit64Bits) {
  WizardExecutionContext context;
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"[*2048MB*]", "2147483648"},
      {"[*1TB*]", "1099511627776"},
      {"[*10GB*]", "10737418240"},
      {"[*10mb*]", ""},
      {"[*10KB*]", ""},
      {"[*MB*]", "0"},
      {"[*-1MB*]", "-1048576"},
      {"[* 3MB*]", "3145728"},
      {"[*2147483647MB*]", "2251799812636672"},
      {"[*2147483648MB*]", ""},                 // beyond the 32-bit number of an MB size
      {"[*8388607TB*]", "9223370937343148032"},
      {"[*8388608TB*]", ""},                    // 2^63 bytes: beyond 64 bits
      {"[*99999999999999999999999GB*]", ""},
      {"[*B*]", ""},
  };
  for (const auto& c : cases) {
    Expression expression(c.text);
    EXPECT_EQ(expression.Evaluate(&context), c.value) << c.text;
    EXPECT_EQ(expression.GetLastValue(), c.value) << c.text;
  }
  Expression size("[*1TB*]");
  EXPECT_EQ(size.Evaluate(nullptr), "") << "no context: no size";
}

TEST(ExpressionTest, ConstantAndEmptyFollowTheItems) {
  const struct {
    const char* text;
    bool constant;
    bool empty;
  } cases[] = {
      {"plain", true, false}, {"", true, false},       {"[*1GB*]", true, false},
      {"a[*1GB*]", false, false}, {"[:c:]", false, true}, {"[%%]", false, true},
  };
  for (const auto& c : cases) {
    Expression expression(c.text);
    EXPECT_EQ(expression.IsConstant(), c.constant) << c.text;
    EXPECT_EQ(expression.IsEmpty(), c.empty) << c.text;
  }
  Expression comment("[:c:]");
  EXPECT_EQ(comment.Evaluate(nullptr), "");
  EXPECT_TRUE(Expression().IsEmpty());
}

TEST(ConditionNamesTest, OperatorsAndActionsByNameIgnoringCase) {
  const struct {
    const char* name;
    int code;
  } operators[] = {{"Equal", 1},        {"equal", 1},        {"NotEqual", 2},
                   {"More", 3},         {"MoreAndEqual", 4}, {"Less", 5},
                   {"Between", 6},      {"Empty", 7},        {"NotEmpty", 8},
                   {"IsAtLeastOneObjectNotEqual", 9},        {"IsAtLeastOneObjectEqual", 10},
                   {"IsESXGuestMachine", 11},                {"IsAllObjectsEqual", 12},
                   {"Contain", 13},     {"CONTAINNOCASE", 14}, {"NotContain", 15},
                   {"", 0},             {"Equals", 0}};
  for (const auto& c : operators) EXPECT_EQ(ParseConditionOperator(c.name), c.code) << c.name;
  const struct {
    const char* name;
    int code;
  } actions[] = {{"UpdateData", 8}, {"dorefresh", 11}, {"DoReset", 12}, {"Other", 0}, {"", 0}};
  for (const auto& c : actions) EXPECT_EQ(ParseConditionAction(c.name), c.code) << c.name;
}

}  // namespace
