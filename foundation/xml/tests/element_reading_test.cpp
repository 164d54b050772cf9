/*
 * Pins down how elements and attributes are read: texts, numbers, booleans, XPath lookups and
 * emptiness. The readers treat a missing value, an empty one and an unreadable one differently,
 * and the tables fix which of them yields the caller's default. Documents are parsed or built in
 * memory, so no test depends on another or on the disk.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/xml/attribute.h"
#include "foundation/xml/document.h"
#include "foundation/xml/node_list.h"
#include "foundation/xml/tests/xml_test_support.h"

namespace xml {
namespace {

using testing::Parsed;

// An empty child counts as present, so its empty text wins over the default. The overload with an
// output argument reports presence by its result and leaves the argument alone when the child is
// missing.
TEST(XmlElementChildValues, DefaultOnlyWhenTheChildIsMissing) {
  XmlDocument doc = Parsed("<r><empty/><full>v</full></r>");
  XmlElement root = doc.GetRoot();
  EXPECT_EQ(root.GetChildText("empty", "dflt"), "");
  EXPECT_EQ(root.GetChildText("full", "dflt"), "v");
  EXPECT_EQ(root.GetChildText("missing", "dflt"), "dflt");

  std::string out = "untouched";
  EXPECT_FALSE(root.GetChildText("missing", out));
  EXPECT_EQ(out, "untouched");
  EXPECT_TRUE(root.GetChildText("empty", out));
  EXPECT_EQ(out, "");
}

// Leading blanks are skipped and trailing characters ignored, so ' -12x' reads as -12. An empty
// child gives 0, not the default 7, and 99999999999 is clamped to the largest 32-bit value. The
// unsigned 64-bit reader takes no default here and answers 0 for a missing child.
TEST(XmlElementChildValues, NumbersOfChildTexts) {
  XmlDocument doc = Parsed("<r><a> -12x</a><e/><big>99999999999</big><u>18446744073709551615</u></r>");
  XmlElement root = doc.GetRoot();
  EXPECT_EQ(root.GetChildInt("a", 7), -12);
  EXPECT_EQ(root.GetChildInt("e", 7), 0);
  EXPECT_EQ(root.GetChildInt("big", 7), INT32_MAX);
  EXPECT_EQ(root.GetChildInt("missing", 7), 7);
  EXPECT_EQ(root.GetChildUInt64("u"), UINT64_MAX);
  EXPECT_EQ(root.GetChildUInt64("e"), 0u);
  EXPECT_EQ(root.GetChildUInt64("missing"), 0u);
}

// One text and what both readers make of it when asked with the default true, so that a false must
// come from the text and not from the default.
struct BoolCase {
  const char* text;  // nullptr: the child or attribute is missing
  bool childBoolWithDefaultTrue;
  bool attributeBoolWithDefaultTrue;
};

// Recognised texts read alike, whatever their case. For an empty text or 'maybe' the child reader
// answers true here, but the attribute reader answers false; only a missing attribute gives it the
// default.
TEST(XmlElementBooleans, ChildAndAttributeReadersDifferOnUnrecognisedTexts) {
  const BoolCase cases[] = {
      {"true", true, true},    {"YES", true, true},   {"1", true, true},
      {"False", false, false}, {"no", false, false},  {"0", false, false},
      {"", true, false},       {"maybe", true, false}, {nullptr, true, true},
  };
  for (const BoolCase& c : cases) {
    XmlDocument doc;
    doc.Create("r");
    XmlElement root = doc.GetRoot();
    if (c.text != nullptr) {
      root.AppendChild("c").SetText(c.text);
      root.SetAttribute("a", c.text);
    }
    const std::string label = c.text != nullptr ? c.text : "(missing)";
    EXPECT_EQ(root.GetChildBool("c", true), c.childBoolWithDefaultTrue) << label;
    EXPECT_EQ(root.GetAttributeBool("a", true), c.attributeBoolWithDefaultTrue) << label;
  }
}

// The result tells whether the text was recognised, and the value comes back through the argument.
// A leading non-zero number such as '2' or '-1x' is true. Zero must be exactly '0': '00' and ' 0'
// are not recognised, nor are the words true and false, which the child and attribute readers
// accept.
TEST(XmlElementBooleans, GetTextBoolRecognisesNumbersYesAndNo) {
  struct Case {
    const char* text;
    bool recognised;
    bool value;
  };
  const Case cases[] = {
      {"2", true, true},      {"-1x", true, true},   {"yes", true, true},  {"NO", true, false},
      {"0", true, false},     {"true", false, false}, {"false", false, false},
      {"00", false, false},   {" 0", false, false},  {"", false, false},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    doc.Create("r");
    XmlElement root = doc.GetRoot();
    root.SetText(c.text);
    // Starting from the opposite value proves that the argument is written in every case; an
    // unrecognised text sets it to false.
    bool value = !c.value;
    EXPECT_EQ(root.GetTextBool(value), c.recognised) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// The default 5 appears only for missing attributes; 'abc' gives 0. Unsigned 32-bit reading clamps
// 4294967296 to 4294967295, but a negative number within range wraps: -1 becomes 4294967295, and
// -4294967295 becomes 1. The signed reader clamps a value one below its minimum to that minimum.
TEST(XmlElementAttributes, NumberConversions) {
  XmlDocument doc = Parsed(
      R"(<r m1="-1" none="abc" big="4294967296" neg="-4294967295" i="-2147483649" i64="-5z"/>)");
  XmlElement root = doc.GetRoot();
  EXPECT_EQ(root.GetAttributeUInt("m1", 5), 4294967295u);
  EXPECT_EQ(root.GetAttributeUInt("none", 5), 0u);
  EXPECT_EQ(root.GetAttributeUInt("big", 5), 4294967295u);
  EXPECT_EQ(root.GetAttributeUInt("neg", 5), 1u);
  EXPECT_EQ(root.GetAttributeUInt("missing", 5), 5u);
  EXPECT_EQ(root.GetAttributeInt("i", 5), INT32_MIN);
  EXPECT_EQ(root.GetAttributeInt("missing", 5), 5);
  EXPECT_EQ(root.GetAttributeInt64("i64", 5), -5);
  EXPECT_EQ(root.GetAttributeInt64("missing", 5), 5);
}

// An empty attribute is present, so its default is not used. A missing one gives an invalid handle
// whose text, boolean and number readers answer empty, false and 0 without raising, so callers who
// must tell the two apart need IsValid.
TEST(XmlElementAttributes, PresenceEmptinessAndNodes) {
  XmlDocument doc = Parsed(R"(<r e="" v="x" xsi:t="p" xmlns:xsi="urn:x"/>)");
  XmlElement root = doc.GetRoot();
  EXPECT_TRUE(root.HasAttribute("e"));
  EXPECT_FALSE(root.HasAttribute("missing"));
  EXPECT_FALSE(root.HasAttribute(""));
  EXPECT_TRUE(root.HasAttribute("xsi:t"));
  EXPECT_EQ(root.GetAttribute("e", "dflt"), "");
  EXPECT_EQ(root.GetAttribute("missing", "dflt"), "dflt");

  XmlAttribute empty = root.GetAttributeNode("e");
  ASSERT_TRUE(empty.IsValid());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.GetLong(), 0);
  XmlAttribute missing = root.GetAttributeNode("missing");
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(missing.GetText(), "");
  EXPECT_FALSE(missing.GetBool());
  EXPECT_EQ(missing.GetLong(), 0);
}

// GetText joins the text of all descendants, CDATA included and the comment left out: a, b, d, e.
// GetOwnText takes only the element's direct text nodes, so both the CDATA b and the child's d are
// missing from it.
TEST(XmlElementText, TextOfDescendantsAndOwnText) {
  XmlDocument doc = Parsed("<r>a<![CDATA[b]]><!--c--><k>d</k>e</r>");
  XmlElement root = doc.GetRoot();
  EXPECT_EQ(root.GetText(), "abde");
  EXPECT_EQ(root.GetOwnText(), "ae");
  EXPECT_EQ(root.GetTextBstr().value_or("none"), "abde");
  int32_t number = 3;
  // A text without digits still succeeds and overwrites the 3 with 0; the result does not tell
  // whether a number was found.
  EXPECT_TRUE(root.GetChild("k").GetTextInt(number));
  EXPECT_EQ(number, 0);
}

// A plain name looks at direct children (two d), './/' at all descendants (three), and a leading
// slash starts from the document's root even when asked of x. A dot is part of a name and no path
// separator, so 'd.n' finds nothing.
TEST(XmlElementQueries, ExpressionsOfXPath) {
  XmlDocument doc = Parsed(
      R"(<r><d id="1"><n>one</n></d><d id="2"><n>two</n></d><x><d id="3"/></x></r>)");
  XmlElement root = doc.GetRoot();
  EXPECT_EQ(root.GetChild("d[@id='2']/n").GetText(), "two");
  EXPECT_EQ(root.GetChildren("d").GetCount(), 2);
  EXPECT_EQ(root.GetChildren(".//d").GetCount(), 3);
  EXPECT_EQ(root.GetChild("x").GetChild("/r/d/n").GetText(), "one");
  EXPECT_EQ(doc.GetChild("//d[@id='3']").GetAttribute("id", ""), "3");
  EXPECT_EQ(root.GetChildText("d.n", "dflt"), "dflt");
  EXPECT_FALSE(root.GetChild("d/n/text()").IsValid()) << "a text node is no element";
  EXPECT_FALSE(root.GetChild("d/@id").IsValid()) << "an attribute is no element";

  // An expression that does not compile raises, and so does 'count(d)', which is valid XPath but
  // yields a number and not nodes.
  for (const char* bad : {"d[", "", "count(d)", "!!"}) {
    EXPECT_THROW(root.GetChild(bad), XmlError) << bad;
    EXPECT_THROW(root.GetChildren(bad), XmlError) << bad;
  }
}

// Looking up a child by a plain name must agree with the first hit of the same name as an XPath
// expression. The document holds the cases where the two could drift apart: repeated names, a name
// nested deeper, names with dots, dashes and underscores, and the same local name in a namespace.
TEST(XmlElementQueries, AChildByNameIsTheOneItsXPathSelects) {
  XmlDocument doc = Parsed(
      "<r xmlns:p='urn:p'><!-- c -->text<a>1</a><a>2</a><p:b>ns</p:b><b xmlns='urn:d'>dflt</b>"
      "<Device.Name>d</Device.Name><x-1_y>z</x-1_y><c><a>deep</a></c></r>");
  XmlElement root = doc.GetRoot();
  for (const char* name : {"a", "b", "Device.Name", "x-1_y", "c", "missing"}) {
    SCOPED_TRACE(name);
    const XmlNodeList byXPath = root.GetChildren(name);
    const XmlElement child = root.GetChild(name);
    ASSERT_EQ(child.IsValid(), byXPath.GetCount() > 0);
    if (child.IsValid()) {
      EXPECT_EQ(child.GetXml(), byXPath.GetItem(0).GetXml());
    }
  }
  EXPECT_EQ(root.GetChildText("a", ""), "1") << "the first of its name";
  // In XPath 1.0 a name without prefix means no namespace, so neither p:b nor the b with a default
  // namespace matches.
  EXPECT_FALSE(root.GetChild("b").IsValid()) << "children in a namespace are not named so";
}

// Any attribute makes an element non-empty, even one with an empty value. An empty handle counts
// as empty too, so IsEmpty alone does not tell it from an element without content.
TEST(XmlElementQueries, IsEmptyLooksAtChildrenAndAttributes) {
  XmlDocument doc = Parsed(R"(<r><a/><b x=""/><c>t</c></r>)");
  XmlElement root = doc.GetRoot();
  EXPECT_TRUE(root.GetChild("a").IsEmpty());
  EXPECT_FALSE(root.GetChild("b").IsEmpty());
  EXPECT_FALSE(root.GetChild("c").IsEmpty());
  EXPECT_TRUE(XmlElement().IsEmpty());
  EXPECT_FALSE(XmlElement().IsValid());
}

}  // namespace
}  // namespace xml
