// The wizard engine's items: localised texts and field values with and without a context and a
// provider, choices and their conditions, how a function item reads its name and arguments,
// and the device parameter references of device expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/plugins/expressions/device_expression.h"
#include "console/plugins/expressions/expression_item.h"
#include "console/wizards/expressions/function_item.h"
#include "console/wizards/expressions/tests/expression_test_support.h"
#include "foundation/values/parameters.h"

namespace {

using expressions_testing::Evaluated;
using expressions_testing::TableProvider;
using expressions_testing::TextsPlugin;

class ExpressionItemsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { expressions_testing::PrepareConsole(); }
  void SetUp() override {
    context_.SetParameterValue("a", "YES");
    context_.SetParameterValue("deviceMode", "1");
    context_.SetParameterValue("n", "no");
  }
  WizardExecutionContext context_;
  TableProvider provider_{std::map<std::string, std::string>{
      {"IDS_PRESENTATION_YES", "Yes"}, {"IDS_ON", "on"}, {"IDS_OFF", "off"}}};
};

TEST_F(ExpressionItemsTest, LocalisedTextsAndFieldValuesWithAndWithoutContextAndProvider) {
  TableProvider contextTexts(std::map<std::string, std::string>{{"IDS_X", "from the context"}});
  TextsPlugin plugin(&contextTexts);
  WizardExecutionContext translated;
  translated.SetPlugin(&plugin);
  translated.SetParameterValue("Name", "v");
  const struct {
    const char* text;
    IWizardExecutionContext* context;
    const ILanguageDataProvider* provider;
    const char* value;
  } cases[] = {
      {"a[%IDS_PRESENTATION_YES%]b", nullptr, &provider_, "aYesb"},
      {"a[%IDS_PRESENTATION_YES%]b", nullptr, nullptr, "aIDS_PRESENTATION_YESb"},
      {"[%IDS_X%]", nullptr, nullptr, "IDS_X"},
      {"[%IDS_X%]", &translated, nullptr, "from the context"},
      {"[%IDS_X%]", &translated, &provider_, "?IDS_X"},  // the given provider wins
      {"[$Name$]", nullptr, nullptr, "Name"},
      {"[$Name$]", &translated, nullptr, "v"},
      {"[$Unknown$]", &translated, nullptr, ""},
      {"x[%%]y", nullptr, &provider_, "xy"},
      {"['[%IDS_PRESENTATION_YES%]']", nullptr, &provider_, "[%IDS_PRESENTATION_YES%]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Evaluated(c.text, c.context, c.provider), c.value) << c.text;

  Expression three("a[%IDS_PRESENTATION_YES%]b");
  ASSERT_EQ(three.GetItems().size(), 3u);
  EXPECT_TRUE(three.GetItems()[1]->IsConstant());
  EXPECT_FALSE(Expression("[$Name$]").IsConstant());
  EXPECT_TRUE(Expression("[%IDS_X%]").IsConstant());
  EXPECT_EQ(Expression("x[%%]y").GetItems().size(), 2u);
}

TEST_F(ExpressionItemsTest, ChoicesCompareIgnoringCaseAndEvaluateOnlyTheirBranch) {
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"[#[$deviceMode$]=1?on:off#]", "on"},
      {"[#[$deviceMode$]=2?on:off#]", "off"},
      {"[#[$a$]=yes?[%IDS_ON%]:[%IDS_OFF%]#]", "on"},
      {"[#[$n$]!yes?x:y#]", "x"},
      {"[#[$a$]!yes?x:y#]", "y"},
      {"[#[$a$]!=yes?x:y#]", "x"},      // compares "YES" with "=yes"
      {"[#c?x:#]", ""},                 // an empty second branch: never a choice
      {"[#?x:y#]", ""},
      {"[#c?:y#]", ""},
      {"[#c x y#]", ""},
      {"[#c?x y#]", ""},
      {"[#abc?x:y#]", "y"},             // no operator: never holds
      {"[#=a?x:y#]", "y"},              // operator first
      {"[#a=?x:y#]", "y"},              // operator last: no right side
      {"[#[$deviceMode$]=1?C:\\x:y#]", "C"},
      {"[#[$deviceMode$]=2?C:\\x:y#]", "\\x:y"},
      {"[#[=lowcase(X)=]=x?same:other#]", "other"},  // split at the "=" inside the function
      {"[#['']=['']?e:n#]", "e"},
  };
  for (const auto& c : cases) EXPECT_EQ(Evaluated(c.text, &context_, &provider_), c.value) << c.text;
  EXPECT_EQ(Evaluated("[#[$deviceMode$]=1?on:off#]", nullptr), "off") << "without a context";
}

TEST_F(ExpressionItemsTest, FunctionItemsReadNameAndArguments) {
  const struct {
    const char* text;
    int id;
    std::size_t arguments;
  } cases[] = {
      {"SUM(1,2)", 9, 2},          {"sum(1,2)", 9, 2},      {" SUM(1,2)", 0, 0},
      {"SUM", 0, 0},               {"(1)", 0, 0},           {"unknownName(x)", 0, 0},
      {"SUM(a,,b)", 9, 2},         {"SUM(,)", 9, 0},        {"SUM()", 9, 0},
      {"SUM(1,2", 9, 0},           {"strAppend([$a,b$],['c,d'])", 37, 2},
      {"getDefaultPassword()", 49, 0}, {"lowcase(x)", 1, 1},
      {"generateLinkSecret()", 50, 0},
  };
  for (const auto& c : cases) {
    const ExpressionItemFunction item(c.text);
    EXPECT_EQ(item.GetFunctionId(), c.id) << c.text;
    EXPECT_EQ(item.GetArgumentCount(), c.arguments) << c.text;
  }
  EXPECT_EQ(ExpressionItemFunction::SplitArguments("a, b,['x,y'],[$p,q$],'u,v'"),
            (std::vector<std::string>{"a", " b", "['x,y']", "[$p,q$]", "'u,v'"}));
}

TEST_F(ExpressionItemsTest, FunctionsNeedAContextAndAKnownName) {
  EXPECT_EQ(Evaluated("[=SUM(1,2)=]", nullptr), "SUM(1,2)");
  EXPECT_EQ(Evaluated("[=sum(1,2)=]", &context_), "3");
  EXPECT_EQ(Evaluated("[=unknownName(x)=]", &context_), "unknownName(x)");
  EXPECT_EQ(Evaluated("[= SUM(1,2)=]", &context_), " SUM(1,2)");
  EXPECT_EQ(Evaluated("[=strAppend(a, b)=]", &context_), "a b");
  EXPECT_EQ(Evaluated("[=strAppend(a,,b)=]", &context_), "ab");
  EXPECT_EQ(Evaluated("[=strAppend(['a,b'],[$n$])=]", &context_), "a,bno");
  // A mirror pair's secret: 64 lower-case hexadecimal digits, new at each call.
  const std::string secret = Evaluated("[=generateLinkSecret()=]", &context_);
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
  EXPECT_NE(Evaluated("[=generateLinkSecret()=]", &context_), secret);
}

// A function that reads an argument the call does not give ends the evaluation with the empty
// text instead of an exception; an expression around it still evaluates.
TEST_F(ExpressionItemsTest, AMissingArgumentGivesTheEmptyText) {
  for (const char* text : {"[=PathAppend(,x)=]", "before[=PathAppend(a)=]after", "[=lowcase(x)=][=getFileExtension()=]",
                           "[=cloneParamsName(1)=]", "[=generateALUASettingsStr(a,b,c)=]",
                           "[=makeFileFullPath(a,b)=]"}) {
    Expression expression(text);
    EXPECT_NO_THROW(EXPECT_EQ(expression.Evaluate(&context_), "") << text);
  }
  // A branch is an expression of its own: its value is empty, the rest stays.
  EXPECT_EQ(Evaluated("pre[#a=a?[=PathAppend(a)=]x:y#]post", &context_), "prepost");
}

}  // namespace

namespace {

// A device's parameters by name.
class DeviceParameters : public IParameters {
 public:
  std::string GetParameter(const std::string& name) const override {
    return name == "Size" ? "100" : name == "b" ? "B" : "";
  }
  void GetParameterAt(int, std::string& name, std::string& value) const override {
    name.clear();
    value.clear();
  }
  std::string GetParameterName(int) const override { return {}; }
  int GetParameterCount() const override { return 0; }
};

TEST_F(ExpressionItemsTest, DeviceExpressionsReadTheDevicesParameters) {
  const DeviceParameters device;
  const struct {
    const char* text;
    std::size_t items;
    bool plain;
    const char* value;         // against the device
    const char* withoutDevice;
  } cases[] = {
      {"abc", 1, true, "abc", "abc"},
      {"", 1, true, "", ""},
      {"[^Size^] MB", 2, false, "100 MB", "Size MB"},
      {"[^a^]", 1, false, "", "a"},
      {"x[^a^]y[^b^]z", 5, false, "xyBz", "xaybz"},
      {"[^^]", 0, false, "", ""},
      {"a[b", 1, true, "a[b", "a[b"},
      {"50^", 1, true, "50^", "50^"},
      {"[^a", 1, true, "[^a", "[^a"},
      {"x[^b^][^a", 3, false, "xB[^a", "xb[^a"},
  };
  for (const auto& c : cases) {
    const DeviceExpression expression(c.text);
    EXPECT_EQ(expression.GetItems().size(), c.items) << c.text;
    EXPECT_EQ(expression.IsPlainText(), c.plain) << c.text;
    EXPECT_EQ(expression.Evaluate(&device), c.value) << c.text;
    EXPECT_EQ(expression.Evaluate(nullptr), c.withoutDevice) << c.text;
  }
}

}  // namespace
