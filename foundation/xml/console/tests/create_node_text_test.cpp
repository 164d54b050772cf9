/*
 * Runs CreateNodeText against a real document while the fixture's sink records what is logged. One
 * test compares the XML of good children and expects the log to stay silent; the other provokes
 * two failures and looks for their result codes. The recorded text accumulates within a test, so
 * later checks must tell new entries from old ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/logging/testing/recording_log_sink.h"
#include "foundation/xml/document.h"

namespace xml {
namespace {

// The failures go to the process's log sink (the console log in the console); a recording sink
// stands in for it.
class CreateNodeTextLog : public ::testing::Test {
 protected:
  std::string LogText() const { return log_.All(); }
  InstalledRecordingLogSink log_;
};

TEST_F(CreateNodeTextLog, ChildHoldsTheValueAsOneCDataSection) {
  XmlDocument doc;
  doc.Create("r");
  XmlElement root = doc.GetRoot();
  // The literal needs the const char* overload: without it, the built-in conversion from pointer
  // to bool would beat string_view and the child would hold "1".
  EXPECT_EQ(root.CreateNodeText("a", "x < y & \"z\"").GetXml(), "<a><![CDATA[x < y & \"z\"]]></a>");
  EXPECT_EQ(root.CreateNodeText("e", "").GetXml(), "<e><![CDATA[]]></e>");
  EXPECT_EQ(root.CreateNodeText("t", true).GetText(), "1");
  EXPECT_EQ(root.CreateNodeText("f", false).GetText(), "0");
  EXPECT_EQ(LogText().find("CreateNodeText"), std::string::npos);
}

TEST_F(CreateNodeTextLog, AnInvalidNameWritesOneErrorLine) {
  XmlDocument doc;
  doc.Create("r");
  XmlElement root = doc.GetRoot();
  XmlElement child = root.CreateNodeText("a b", "v");
  EXPECT_FALSE(child.IsValid());
  EXPECT_EQ(root.GetXml(), "<r/>");

  const std::string log = LogText();
  const std::string expected =
      "error: Function \"XmlElement::CreateNodeText\" failed! ResultCode=0x80004005 "
      "Description=XmlElement::AppendChild: 'a b' is not a valid XML name. "
      "(nodeName=\"a b\", nodeText=\"v\") \n";
  const size_t at = log.find(expected);
  ASSERT_NE(at, std::string::npos) << log;
  // Searching on from the end of the match shows that the failure was logged once.
  EXPECT_EQ(log.find("CreateNodeText", at + expected.size()), std::string::npos) << "one line";

  EXPECT_FALSE(XmlElement().CreateNodeText("a", "v").IsValid()) << "an empty handle never raises";
  EXPECT_NE(LogText().find("ResultCode=0x80004003"), std::string::npos);
}

}  // namespace
}  // namespace xml
