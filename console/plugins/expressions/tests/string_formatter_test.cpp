// The string formatter: parameters read from a description's "params", placeholders filled in
// order, and a template without parameters left as it is.
#include <gtest/gtest.h>

#include <string>

#include "console/wizards/context/wizard_execution_context.h"
#include "console/plugins/expressions/string_formatter.h"
#include "foundation/xml/document.h"

namespace {

StringFormatter Loaded(const std::string& xml) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(xml)) << xml;
  StringFormatter formatter;
  EXPECT_TRUE(formatter.Load(document.GetRoot()));
  return formatter;
}

TEST(StringFormatterTest, FillsPlaceholdersInOrder) {
  WizardExecutionContext context;
  const StringFormatter formatter =
      Loaded("<messageFormatter><params><param>A</param><param>B</param></params></messageFormatter>");
  EXPECT_FALSE(formatter.IsEmpty());
  EXPECT_EQ(formatter.Format("%2-%1-%2", &context), "B-A-B");
  EXPECT_EQ(formatter.Format("none", &context), "none");
  const StringFormatter copy(formatter);
  EXPECT_EQ(copy.Format("%1%1", nullptr), "AA");
}

TEST(StringFormatterTest, WithoutParametersTheTemplateStays) {
  const StringFormatter none = Loaded("<messageFormatter/>");
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(none.Format("%2-%1-%2", nullptr), "%2-%1-%2");
  const StringFormatter emptyParams = Loaded("<f><params/></f>");
  EXPECT_TRUE(emptyParams.IsEmpty());
  StringFormatter unloaded;
  EXPECT_TRUE(unloaded.Load(xml::XmlElement()));
  EXPECT_TRUE(unloaded.IsEmpty());
}

TEST(StringFormatterTest, PlaceholdersArePlainTextsReplacedInTurn) {
  std::string xml = "<f><params>";
  for (int i = 1; i <= 10; ++i) xml.append("<param>v").append(std::to_string(i)).append("</param>");
  xml += "</params></f>";
  const StringFormatter ten = Loaded(xml);
  // "%1" eats the start of "%10"; a value that holds a later placeholder is filled again.
  EXPECT_EQ(ten.Format("%10|%1", nullptr), "v10|v1");
  const StringFormatter chained = Loaded("<f><params><param>%2</param><param>x</param></params></f>");
  EXPECT_EQ(chained.Format("[%1]", nullptr), "[x]");
}

TEST(StringFormatterTest, LoadingTwiceAppends) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml("<f><params><param>A</param></params></f>"));
  StringFormatter formatter;
  formatter.Load(document.GetRoot());
  formatter.Load(document.GetRoot());
  EXPECT_EQ(formatter.Format("%1%2", nullptr), "AA");
}

}  // namespace
