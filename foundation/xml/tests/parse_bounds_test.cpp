// Outside text is refused before the XML library reads it when it is longer, or holds an element
// with more attributes, than any document of the suite; the error names the bound.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>

#include "foundation/xml/document.h"
#include "platform/wire/xml/parsing.h"

namespace xml {
namespace {

using detail::kMaxAttributesPerElement;
using detail::kMaxTextBytes;

// "<e a0='' a1='' ...>" with `count` attributes; `quote` is the value's delimiter.
std::string Element(std::size_t count, char quote = '"') {
  std::string text = "<e";
  for (std::size_t i = 0; i < count; ++i) {
    text += " a" + std::to_string(i) + "=" + quote + "x=y" + quote;
  }
  return text + "/>";
}

// "<e xmlns:p0='u:0' ...>" with `count` namespace declarations.
std::string Declarations(std::size_t count) {
  std::string text = "<e";
  for (std::size_t i = 0; i < count; ++i) {
    text += " xmlns:p" + std::to_string(i) + "='u:" + std::to_string(i) + "'";
  }
  return text + "/>";
}

TEST(XmlParseBounds, AnElementOverTheAttributeBoundIsRefusedWithItsLine) {
  struct Case {
    std::string what;
    std::string text;
    bool parses;
    int line;  // of a refusal
  } cases[] = {
      {"at the bound", "<r>" + Element(kMaxAttributesPerElement) + "</r>", true, 0},
      {"at the bound in single quotes", Element(kMaxAttributesPerElement, '\''), true, 0},
      {"one over the bound", "<r>\n\n" + Element(kMaxAttributesPerElement + 1) + "</r>", false, 3},
      {"one over, in single quotes", Element(kMaxAttributesPerElement + 1, '\''), false, 1},
      {"as namespace declarations", Declarations(kMaxAttributesPerElement + 1), false, 1},
      {"several elements at the bound",
       "<r>" + Element(kMaxAttributesPerElement) + Element(kMaxAttributesPerElement) + "</r>", true, 0},
      // '=' inside comments, CDATA, instructions and text are no attributes.
      {"markup that holds '='", "<?xml version=\"1.0\"?><?pi " + std::string(2000, '=') + "?><r>" +
                                    std::string(2000, '=') + "<!-- " + std::string(2000, '=') +
                                    " --><![CDATA[" + std::string(2000, '=') + "]]></r>", true, 0},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    doc.Create();
    EXPECT_EQ(doc.LoadXml(c.text), c.parses) << c.what << ": " << doc.GetParseError().reason;
    if (c.parses) continue;
    EXPECT_NE(doc.GetParseError().reason.find("more than " + std::to_string(kMaxAttributesPerElement) + " attributes"),
              std::string::npos) << c.what << ": " << doc.GetParseError().reason;
    EXPECT_EQ(doc.GetParseError().line, c.line) << c.what;
  }
}

TEST(XmlParseBounds, ATextOverTheLengthBoundIsRefusedNamingTheBound) {
  std::string text = "<r>" + std::string(kMaxTextBytes, ' ') + "</r>";
  XmlDocument doc;
  doc.Create();
  EXPECT_FALSE(doc.LoadXml(text));
  EXPECT_NE(doc.GetParseError().reason.find(std::to_string(kMaxTextBytes) + " bytes a document may have"),
            std::string::npos) << doc.GetParseError().reason;
  const detail::ParseOutcome outcome = detail::ParseText(text, detail::TextEncoding::kUtf8, nullptr);
  EXPECT_EQ(outcome.doc, nullptr);
  EXPECT_EQ(outcome.fault, detail::ParseFault::kRefused);
  // A text of the bound's length parses (in pieces of text the XML library takes).
  const std::string piece = "<a>" + std::string((1 << 20) - 7, 'x') + "</a>";
  text = "<r>";
  while (text.size() + piece.size() + 4 <= kMaxTextBytes) text += piece;
  text += std::string(kMaxTextBytes - 4 - text.size(), ' ') + "</r>";
  ASSERT_EQ(text.size(), kMaxTextBytes);
  EXPECT_TRUE(doc.LoadXml(text)) << doc.GetParseError().reason;
}

TEST(XmlParseBounds, FaultsTellRefusedFromMalformed) {
  struct Case {
    const char* text;
    detail::ParseFault fault;
  } cases[] = {
      {"<r/>", detail::ParseFault::kNone},
      {"<r>", detail::ParseFault::kMalformed},
      {"<!DOCTYPE r [<!ENTITY a 'b'>]><r>&a;</r>", detail::ParseFault::kRefused},
  };
  for (const Case& c : cases) {
    const detail::ParseOutcome outcome = detail::ParseText(c.text, detail::TextEncoding::kUtf8, nullptr);
    EXPECT_EQ(outcome.fault, c.fault) << c.text;
    if (outcome.doc != nullptr) xmlFreeDoc(outcome.doc);
  }
}

}  // namespace
}  // namespace xml
