#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/services/log_manager.h"
#include "foundation/xml/document.h"

namespace xml {
namespace {

namespace fs = std::filesystem;

// A console log of its own in a scratch folder, released at the end of the test.
class CreateNodeTextLog : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("xml-node-text-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    GetLogManager().Open("test.log", folder_.string() + "/", false);
  }
  void TearDown() override {
    ReleaseLogManager();
    fs::remove_all(folder_);
  }
  std::string LogText() const {
    std::ifstream file(folder_ / "test.log", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  fs::path folder_;
};

TEST_F(CreateNodeTextLog, ChildHoldsTheValueAsOneCDataSection) {
  XmlDocument doc;
  doc.Create("r");
  XmlElement root = doc.GetRoot();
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
      "ERROR  : Function \"XmlElement::CreateNodeText\" failed! ResultCode=0x80004005 "
      "Description=XmlElement::AppendChild: 'a b' is not a valid XML name. "
      "(nodeName=\"a b\", nodeText=\"v\") \r\n";
  const size_t at = log.find(expected);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("CreateNodeText", at + expected.size()), std::string::npos) << "one line";

  EXPECT_FALSE(XmlElement().CreateNodeText("a", "v").IsValid()) << "an empty handle never raises";
  EXPECT_NE(LogText().find("ResultCode=0x80004003"), std::string::npos);
}

}  // namespace
}  // namespace xml
