/*
 * Pins down how elements and attributes are changed: setting and removing attributes, building
 * paths, CDATA, cloning, and moving nodes within and between documents. Most tests compare the
 * serialized element, which shows order and escaping as well as content. Running through them is
 * one rule on lifetime: a handle keeps its node usable after the node is replaced, removed or left
 * behind by its document's handle.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/xml/attribute.h"
#include "foundation/xml/document.h"
#include "foundation/xml/tests/xml_test_support.h"

namespace xml {
namespace {

using testing::Parsed;

// Booleans are written as 1 and 0. Setting 'flag' again keeps its place between the others, while
// the handle from the first call still reads the old value.
TEST(XmlElementAttributesWriting, BooleansAsDigitsAndReplacementInPlace) {
  XmlDocument doc;
  doc.Create("cmd");
  XmlElement cmd = doc.GetRoot();
  cmd.SetAttribute("name", "x");
  XmlAttribute first = cmd.SetAttribute("flag", true);
  cmd.SetAttribute("last", false);
  EXPECT_EQ(cmd.GetXml(), R"(<cmd name="x" flag="1" last="0"/>)");

  cmd.SetAttribute("flag", std::string("text"));
  EXPECT_EQ(cmd.GetXml(), R"(<cmd name="x" flag="text" last="0"/>)");
  EXPECT_EQ(first.GetText(), "1") << "a replaced attribute keeps its value for its holders";

  // Creating an attribute that exists empties it, and the returned handle is the one in the
  // element: text set through it shows up in cmd. Parsing the serialized form again proves that
  // the special characters were escaped.
  XmlAttribute created = cmd.CreateAttribute("name");
  EXPECT_TRUE(created.IsEmpty());
  created.SetText("a&b<\"c\"");
  EXPECT_EQ(cmd.GetAttribute("name", ""), "a&b<\"c\"");
  EXPECT_EQ(Parsed(cmd.GetXml()).GetRoot().GetAttribute("name", ""), "a&b<\"c\"");

  for (const char* bad : {"", "a b", "1x", "<"}) {
    EXPECT_THROW(cmd.SetAttribute(bad, "v"), XmlError) << bad;
    EXPECT_THROW(cmd.CreateAttribute(bad), XmlError) << bad;
  }
}

// All four must go in one call, and the held one must still be readable afterwards.
TEST(XmlElementAttributesWriting, RemoveAttributesLeavesNone) {
  XmlDocument doc = Parsed(R"(<r a="1" b="2" c="3" d="4"><k/></r>)");
  XmlElement root = doc.GetRoot();
  XmlAttribute held = root.GetAttributeNode("b");
  root.RemoveAttributes();
  EXPECT_EQ(root.GetXml(), "<r><k/></r>");
  EXPECT_EQ(held.GetText(), "2");
}

// The list follows the document and not the alphabet, resolves entities in the values and keeps
// prefixes in the names. The namespace declaration is not listed, although it is written like an
// attribute.
TEST(XmlElementAttributesWriting, AttributesListInDocumentOrderWithTheirTexts) {
  XmlDocument doc = Parsed(R"(<r z="1" a="x &amp; y" p:m="" xmlns:p="urn:p"><k b="2"/></r>)");
  XmlElement root = doc.GetRoot();
  using List = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(root.GetAttributes(), (List{{"z", "1"}, {"a", "x & y"}, {"p:m", ""}}));
  root.SetAttribute("z", "3");
  EXPECT_EQ(root.GetAttributes().front(), (std::pair<std::string, std::string>{"z", "3"}))
      << "a replaced attribute keeps its place";
  EXPECT_EQ(root.GetChild("k").GetAttributes(), (List{{"b", "2"}}));
  root.RemoveAttributes();
  EXPECT_TRUE(root.GetAttributes().empty());
}

// Missing steps are created once and existing ones reused: the second call, with its doubled
// slash, finds the element that holds 'here' and adds nothing. A path that ends in a slash raises.
TEST(XmlElementStructure, GetOrAppendPathCreatesOnceAndSkipsDoubledSlashes) {
  XmlDocument doc;
  doc.Create("root");
  XmlElement root = doc.GetRoot();
  XmlElement inner = root.GetOrAppendPath("a/b/c");
  EXPECT_EQ(inner.GetName(), "c");
  EXPECT_EQ(root.GetXml(), "<root><a><b><c/></b></a></root>");

  inner.SetText("here");
  EXPECT_EQ(root.GetOrAppendPath("a//b/c").GetText(), "here");
  EXPECT_EQ(root.GetXml(), "<root><a><b><c>here</c></b></a></root>");

  EXPECT_EQ(root.GetOrAppendPath("/root/a").GetName(), "a") << "absolute path as one lookup";
  EXPECT_THROW(root.GetOrAppendPath("a/"), XmlError);
}

// A slash is refused here because the argument is one name, unlike the path of GetOrAppendPath.
// The refused calls leave the element as it was.
TEST(XmlElementStructure, AppendChildRefusesInvalidNames) {
  XmlDocument doc;
  doc.Create("r");
  for (const char* bad : {"", "a b", "-x", "a/b"}) {
    EXPECT_THROW(doc.GetRoot().AppendChild(bad), XmlError) << bad;
  }
  EXPECT_EQ(doc.GetRoot().GetXml(), "<r/>");
}

// The value holds the sequence that ends a CDATA section, so written as it stands it would be cut
// short and the rest read as markup. It must read back whole both from the tree and after a round
// trip. An empty value still yields a section.
TEST(XmlElementStructure, CDataKeepsEveryCharacterAndCannotBeEndedEarly) {
  XmlDocument doc;
  doc.Create("cmd");
  XmlElement cmd = doc.GetRoot();
  const std::string value = "a <b> & \"q\" ]]> <![CDATA[ end";
  cmd.AppendChild("p").AppendCData(value);
  cmd.AppendChild("e").AppendCData("");
  EXPECT_EQ(cmd.GetChildText("p", "dflt"), value);

  XmlDocument again = Parsed(cmd.GetXml());
  EXPECT_EQ(again.GetRoot().GetChildText("p", "dflt"), value);
  EXPECT_EQ(again.GetRoot().GetChildren("p").GetCount(), 1);
  EXPECT_EQ(cmd.GetChild("e").GetXml(), "<e><![CDATA[]]></e>");
}

TEST(XmlElementStructure, TextsWithNulAreRefused) {
  XmlDocument doc;
  doc.Create("r");
  XmlElement root = doc.GetRoot();
  // The explicit length is needed: without it the string would end at the NUL and hold only 'a'.
  const std::string withNul("a\0b", 3);
  EXPECT_THROW(root.SetText(withNul), XmlError);
  EXPECT_THROW(root.SetAttribute("a", std::string_view(withNul)), XmlError);
  EXPECT_THROW(root.AppendCData(withNul), XmlError);
  EXPECT_EQ(root.GetXml(), "<r/>");
}

// The element b is held while its parent a is taken out, so its handle must keep a whole detached
// branch usable. Removing c twice raises, because after the first time it has no parent.
TEST(XmlElementStructure, RemovedNodesStayUsableForTheirHolders) {
  XmlDocument doc = Parsed("<r><a><b>1</b></a><c>2</c><d>3</d></r>");
  XmlElement root = doc.GetRoot();
  XmlElement b = root.GetChild("a/b");
  XmlElement c = root.GetChild("c");

  root.GetChild("a").RemoveFromParent();
  c.RemoveFromParent();
  EXPECT_THROW(c.RemoveFromParent(), XmlError) << "no parent any more";
  EXPECT_EQ(b.GetText(), "1");
  EXPECT_EQ(c.GetText(), "2");

  // SetText replaces all children, here the remaining d. The detached c can then be put back, and
  // it survives being removed once more.
  root.SetText("replaced");
  EXPECT_EQ(root.GetXml(), "<r>replaced</r>");
  root.AppendChild(c);
  EXPECT_EQ(root.GetXml(), "<r>replaced<c>2</c></r>");
  root.RemoveChildren();
  EXPECT_EQ(root.GetXml(), "<r/>");
  EXPECT_EQ(c.GetText(), "2");
}

// A shallow clone keeps the attributes and drops the children. Neither clone has a parent, so the
// count of d stays at 1 and RemoveFromParent raises.
TEST(XmlElementStructure, CloneIsDetachedUntilAppended) {
  XmlDocument doc = Parsed(R"(<r><d id="1"><n>x</n></d></r>)");
  XmlElement root = doc.GetRoot();
  XmlElement d = root.GetChild("d");
  XmlElement deep = d.Clone(true);
  XmlElement shallow = d.Clone(false);
  EXPECT_EQ(deep.GetXml(), R"(<d id="1"><n>x</n></d>)");
  EXPECT_EQ(shallow.GetXml(), R"(<d id="1"/>)");
  EXPECT_EQ(root.GetChildren("d").GetCount(), 1);
  EXPECT_THROW(deep.RemoveFromParent(), XmlError);

  // Once appended, the clone is part of the tree: its new id shows in the root. Putting the root
  // or the clone itself below the clone would close a loop, so both raise.
  root.AppendChild(deep).SetAttribute("id", "2");
  EXPECT_EQ(root.GetXml(), R"(<r><d id="1"><n>x</n></d><d id="2"><n>x</n></d></r>)");
  EXPECT_THROW(deep.AppendChild(root), XmlError) << "an ancestor cannot go below its child";
  EXPECT_THROW(deep.AppendChild(deep), XmlError);
}

// The nodes are moved, not copied: CDATA and text keep their order behind 'first', and the source
// ends up without children.
TEST(XmlElementStructure, ChildNodesMoveBetweenDocuments) {
  XmlDocument params = Parsed("<p><a><![CDATA[1]]></a>text<b>2</b></p>");
  XmlDocument cmd;
  cmd.Create("cmd");
  cmd.GetRoot().AppendChild("first");
  XmlElement source = params.GetRoot();
  cmd.GetRoot().AppendChildNodesOf(source);
  EXPECT_EQ(cmd.GetRoot().GetXml(), "<cmd><first/><a><![CDATA[1]]></a>text<b>2</b></cmd>");
  EXPECT_EQ(source.GetXml(), "<p/>");

  // The document parsed here is a temporary that is gone after this statement, yet the element
  // moved out of it must stay readable.
  XmlElement moved = cmd.GetRoot().AppendChild(Parsed("<z>9</z>").GetRoot());
  EXPECT_EQ(moved.GetText(), "9");
  EXPECT_EQ(cmd.GetRoot().GetChildren("z").GetCount(), 1);
}

// The element outlives both the release of its document and the handle's scope. Release leaves
// that handle invalid.
TEST(XmlElementStructure, HandlesOutliveTheirDocumentHandle) {
  XmlElement kept;
  {
    XmlDocument doc = Parsed("<r><a>v</a></r>");
    kept = doc.GetRoot().GetChild("a");
    doc.Release();
    EXPECT_FALSE(doc.IsValid());
  }
  EXPECT_EQ(kept.GetText(), "v");
  EXPECT_NE(kept.GetNodePtr(), nullptr);
  EXPECT_EQ(XmlElement().GetNodePtr(), nullptr);
}

}  // namespace
}  // namespace xml
