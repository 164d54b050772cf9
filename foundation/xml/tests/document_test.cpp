/*
 * Exercises whole documents: parsing from text and from files, the reason and line kept after a
 * failure, encodings, the refusal of document types, and saving with or without a stylesheet.
 * Expected failures come in two forms, and the tests pin down which applies: input that cannot be
 * parsed answers false, while misuse of a handle or a failed write raises XmlError. Tests that
 * touch the disk share a fixture that gives each one an empty folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/xml/document.h"
#include "foundation/xml/tests/xml_test_support.h"
#include "platform/os/tests/file_text.h"

namespace xml {
namespace {

namespace fs = std::filesystem;

using os::testing::ReadWholeFile;

// A scratch folder of its own for each test.
class XmlDocumentFiles : public ::testing::Test {
 protected:
  // The process id and the test's name make the folder unique among tests running at once, as in
  // xml-doc-4711-LoadAndSaveIndented. Removing it first clears what an aborted run with the same
  // id may have left.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("xml-doc-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// Each document starts with the root 'old', so an invalid root afterwards shows that the failed
// parse dropped the former content and did not just leave it in place.
TEST(XmlDocumentParsing, MalformedTextAnswersFalseWithReasonAndLine) {
  const char* malformed[] = {"", "<a>", "<a></b>", "not xml", "<a>\n<b>\n</a>", "<a/><b/>"};
  for (const char* text : malformed) {
    XmlDocument doc;
    doc.Create("old");
    EXPECT_FALSE(doc.LoadXml(text)) << text;
    EXPECT_FALSE(doc.GetParseError().reason.empty()) << text;
    EXPECT_FALSE(doc.GetRoot().IsValid()) << "a failed parse leaves an empty document: " << text;
  }
  XmlDocument doc;
  doc.Create();
  ASSERT_FALSE(doc.LoadXml("<a>\n<b>\n</a>"));
  // The open b is only found unclosed at the end tag of a, which stands on the third line. The
  // successful parse that follows must clear the reason again.
  EXPECT_EQ(doc.GetParseError().line, 3);
  ASSERT_TRUE(doc.LoadXml("<a/>"));
  EXPECT_TRUE(doc.GetParseError().reason.empty());
}

// A handle that never saw Create has no document to load into: both loads answer false, while
// asking for the root raises.
TEST(XmlDocumentParsing, NeverCreatedHandle) {
  XmlDocument doc;
  EXPECT_FALSE(doc.LoadXml("<a/>"));
  EXPECT_FALSE(doc.Load("/nonexistent.xml"));
  try {
    doc.GetRoot();
    FAIL() << "GetRoot on an empty document must raise";
  } catch (const XmlError& error) {
    EXPECT_EQ(error.ResultCode(), kResultInvalidPointer);
  }
}

// LoadXml replaces the content of the shared document, so the first handle sees 'b' too. Create
// gives only the handle it is called on a new document, so the first handle keeps 'b' while the
// copy holds 'c'.
TEST(XmlDocumentParsing, CopiesShareTheDocumentCreateStartsAFreshOne) {
  XmlDocument first;
  first.Create("a");
  XmlDocument copy = first;
  ASSERT_TRUE(copy.LoadXml("<b/>"));
  EXPECT_EQ(first.GetRoot().GetName(), "b");
  copy.Create("c");
  EXPECT_EQ(first.GetRoot().GetName(), "b");
  EXPECT_EQ(copy.GetXml(), "<c/>");
  EXPECT_THROW(first.Create("bad name"), XmlError);
}

// The bytes are UTF-8 although the declaration says otherwise. Were it obeyed, each of the
// two-byte characters would be read as two characters and the text would come out longer.
TEST(XmlDocumentParsing, EncodingDeclarationOfATextIsIgnored) {
  XmlDocument doc = testing::Parsed(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>gr\xC3\xBC\xC3\x9F</r>");
  EXPECT_EQ(doc.GetRoot().GetText(), "gr\xC3\xBC\xC3\x9F");
}

// The four texts try an external entity, an external DTD, a parameter entity fetched over the
// network, and nested internal entities that would expand to 8 times 10 characters. Each one is
// tried both as text and as a file.
TEST_F(XmlDocumentFiles, NothingOutsideIsLoadedWhileParsing) {
  const fs::path secret = folder_ / "secret.txt";
  std::ofstream(secret) << "SECRET";
  const std::string path = secret.string();
  const std::string attacks[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + path + "\">]><r>&x;</r>",
      "<!DOCTYPE r SYSTEM \"file://" + path + "\"><r/>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/x.dtd\"> %p;]><r/>",
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>",
  };
  for (const std::string& text : attacks) {
    XmlDocument doc;
    doc.Create();
    EXPECT_FALSE(doc.LoadXml(text)) << text;
    EXPECT_EQ(doc.GetXml().find("SECRET"), std::string::npos);
    const fs::path file = folder_ / "attack.xml";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Load opens the file.
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_FALSE(doc.Load(file.string())) << text;
  }
  XmlDocument doc;
  doc.Create();
  // The reason names the document type itself, so the refusal does not depend on whether the
  // entity's target could be read.
  ASSERT_FALSE(doc.LoadXml(attacks[0]));
  EXPECT_NE(doc.GetParseError().reason.find("document type"), std::string::npos);
}

// Nested elements are indented by two spaces a level, and a load drops that whitespace again: the
// root has one child node, not three. A missing file to load answers false with its name in the
// reason; a missing folder to save into raises.
TEST_F(XmlDocumentFiles, LoadAndSaveIndented) {
  XmlDocument doc;
  doc.Create("configuration");
  doc.GetRoot().GetOrAppendPath("view/width").SetText("10");
  const std::string path = (folder_ / "out.cfg").string();
  ASSERT_TRUE(doc.Save(path));
  EXPECT_EQ(ReadWholeFile(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<configuration>\n  <view>\n    <width>10</width>\n  </view>\n</configuration>\n");

  XmlDocument loaded;
  loaded.Create();
  ASSERT_TRUE(loaded.Load(path));
  EXPECT_EQ(loaded.GetRoot().GetChildInt("view/width", 0), 10);
  EXPECT_EQ(loaded.GetRoot().GetChildNodes().GetCount(), 1) << "indentation is no node";

  EXPECT_FALSE(loaded.Load((folder_ / "missing.xml").string()));
  EXPECT_NE(loaded.GetParseError().reason.find("missing.xml"), std::string::npos);
  EXPECT_THROW(doc.Save((folder_ / "no" / "such" / "folder.xml").string()), XmlError);
}

// Here the bytes FC and DF are single ISO-8859-1 characters and come back as two UTF-8 bytes each.
// Saving and loading again must give the same text, whatever encoding the original file had.
TEST_F(XmlDocumentFiles, AFilesEncodingDeclarationIsHonoured) {
  const fs::path path = folder_ / "latin1.xml";
  std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>gr\xFC\xDF</r>";
  XmlDocument doc;
  doc.Create();
  ASSERT_TRUE(doc.Load(path.string())) << doc.GetParseError().reason;
  EXPECT_EQ(doc.GetRoot().GetText(), "gr\xC3\xBC\xC3\x9F");

  const fs::path saved = folder_ / "saved.xml";
  ASSERT_TRUE(doc.Save(saved.string()));
  XmlDocument again;
  again.Create();
  ASSERT_TRUE(again.Load(saved.string()));
  EXPECT_EQ(again.GetRoot().GetText(), "gr\xC3\xBC\xC3\x9F");
}

// Copies every node and attribute unchanged, with indentation. It asks for UTF-16, which the saved
// file must not follow.
constexpr const char* kIndentingStylesheet = R"xsl(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" indent="yes" encoding="UTF-16"/>
  <xsl:template match="@*|node()"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:template>
</xsl:stylesheet>)xsl";

TEST_F(XmlDocumentFiles, SaveThroughStylesheet) {
  XmlDocument doc;
  doc.Create("configuration");
  doc.GetRoot().AppendChild("view").SetAttribute("a", "1");
  const fs::path path = folder_ / "styled.cfg";

  ASSERT_TRUE(doc.Save(path.string(), kIndentingStylesheet));
  const std::string saved = ReadWholeFile(path);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // file begins with the declaration.
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << saved;
  EXPECT_NE(saved.find("\n  <view a=\"1\"/>"), std::string::npos) << saved;

  const fs::path untouched = folder_ / "untouched.cfg";
  // Text that is not well-formed answers false and creates no file; the well-formed notxslt
  // element further down raises instead.
  EXPECT_FALSE(doc.Save(untouched.string(), "<xsl:stylesheet"));
  EXPECT_FALSE(fs::exists(untouched));

  // The replaced part, the encoding attribute with its quotes, is 17 characters long, so the
  // output element keeps its other attributes and stays well-formed.
  const std::string noDeclaration = std::string(kIndentingStylesheet)
      .replace(std::string(kIndentingStylesheet).find("encoding=\"UTF-16\""), 17,
               "omit-xml-declaration=\"yes\"");
  try {
    doc.Save(untouched.string(), noDeclaration);
    FAIL() << "an output without declaration must raise";
  } catch (const XmlError& error) {
    EXPECT_EQ(error.ResultCode(), kResultInvalidPointer);
  }
  EXPECT_THROW(doc.Save(untouched.string(), "<notxslt/>"), XmlError);

  // This stylesheet tries to copy the file saved above, whose view element would then turn up in
  // the output. The save may raise or may write a result without the copy; both are accepted.
  const std::string reading =
      std::string(R"xsl(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)xsl") +
      R"xsl(<xsl:template match="/"><o><xsl:copy-of select="document('file://)xsl" +
      (folder_ / "styled.cfg").string() + R"xsl(')"/></o></xsl:template></xsl:stylesheet>)xsl";
  const fs::path leaked = folder_ / "leak.cfg";
  try {
    doc.Save(leaked.string(), reading);
  } catch (const XmlError&) {
  }
  EXPECT_EQ(ReadWholeFile(leaked).find("view"), std::string::npos) << "a stylesheet reads no files";
}

}  // namespace
}  // namespace xml
