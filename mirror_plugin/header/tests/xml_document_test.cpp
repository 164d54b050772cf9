/*
 * Tests how header documents are saved, loaded, parsed and queried. The save tests look at the
 * bytes on disk and at the temporary file beside them, including one left by an interrupted save.
 * The parsing tests feed in texts at and beyond the size and attribute bounds, and texts that are
 * malformed or carry a document type. The last test checks that names reach an XPath query purely
 * as literal values.
 */
#include "mirror_plugin/header/xml_document.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/header/xml_nodes.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

class XmlDocumentTest : public testing::HeaderFixture {
 protected:
  // Gives a small document with one attribute value that needs escaping, so comparing texts after
  // a reload also covers the escaping.
  XmlDocPtr Sample() {
    XmlDocPtr document = NewHeaderXmlDocument();
    XmlNode* root = xmlDocGetRootElement(document.get());
    SetAttributeText(root, "signature", "Lumivane");
    XmlNode* device = AppendChildElement(root, "device");
    SetAttributeText(device, "name", "a & <b>");
    return document;
  }
};

TEST_F(XmlDocumentTest, SavedFilesArePageAlignedAndReadBackToTheDocument) {
  XmlDocPtr document = Sample();
  const long written = SaveXmlDocument(document.get(), "C:\\dev.lvdsk");
  ASSERT_GT(written, 0);
  const std::string bytes = Read("dev.lvdsk");
  // The returned count includes the zero padding, not just the XML text.
  EXPECT_EQ(bytes.size(), static_cast<size_t>(written));
  EXPECT_EQ(bytes.size() % static_cast<size_t>(sysconf(_SC_PAGESIZE)), 0u);
  const std::string text = SerializeXmlDocument(document.get());
  EXPECT_EQ(bytes.substr(0, text.size()), text);
  // Everything behind the text must be zero. If the text happens to fill its last page, the search
  // starts at the end and finds nothing, which passes too.
  EXPECT_EQ(bytes.find_first_not_of('\0', text.size()), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Host("dev.lvdsk.tmp")));

  XmlDocPtr loaded = LoadXmlDocument("C:\\dev.lvdsk");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(SerializeXmlDocument(loaded.get()), text);
  // The names are asked for in capitals although they were written in small letters: element and
  // attribute lookups ignore case.
  XmlNode* device = FirstChildElement(xmlDocGetRootElement(loaded.get()), "DEVICE");
  EXPECT_EQ(AttributeText(device, "NAME"), "a & <b>");
}

TEST_F(XmlDocumentTest, AnInterruptedSaveIsFinishedByTheNextLoadOrSave) {
  XmlDocPtr document = Sample();
  ASSERT_GT(SaveXmlDocument(document.get(), "C:\\dev.lvdsk"), 0);
  // The crash came after the old file was gone and before the new one was moved in.
  std::filesystem::rename(Host("dev.lvdsk"), Host("dev.lvdsk.tmp"));
  XmlDocPtr loaded = LoadXmlDocument("C:\\dev.lvdsk");
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(std::filesystem::exists(Host("dev.lvdsk")));
  EXPECT_FALSE(std::filesystem::exists(Host("dev.lvdsk.tmp")));

  // Recreates the same state for the save path: only the temporary file exists when the save
  // begins.
  std::filesystem::rename(Host("dev.lvdsk"), Host("dev.lvdsk.tmp"));
  ASSERT_GT(SaveXmlDocument(document.get(), "C:\\dev.lvdsk"), 0);
  EXPECT_TRUE(std::filesystem::exists(Host("dev.lvdsk")));
  EXPECT_FALSE(std::filesystem::exists(Host("dev.lvdsk.tmp")));

  // Cleared so that a value left by an earlier call cannot satisfy the check.
  errno = 0;
  EXPECT_FALSE(LoadXmlDocument("C:\\missing.lvdsk"));
  EXPECT_NE(errno, 0);
  EXPECT_EQ(SaveXmlDocument(document.get(), "Q:\\nowhere.lvdsk"), -1);
}

// A document larger than a header can be is refused before it is read, as a text that is no
// header; one within the limit loads.
TEST_F(XmlDocumentTest, DocumentsLargerThanAHeaderAreRefusedUnread) {
  // Builds a text of exactly the given size: 12 bytes of opening, 13 of closing including the
  // newline, blanks between. For 1048576 that is 1048551 blanks. A size below 25 would wrap the
  // unsigned subtraction.
  const auto document = [](size_t size) {
    std::string text = "<header><!--";
    text.append(size - text.size() - 13, ' ');
    return text + "--></header>\n";
  };
  Write("within.lvdsk", document(size_t{1} << 20));
  EXPECT_TRUE(LoadXmlDocument("C:\\within.lvdsk"));
  Write("beyond.lvdsk", document((size_t{16} << 20) + 1));
  errno = 0;
  EXPECT_FALSE(LoadXmlDocument("C:\\beyond.lvdsk"));
  EXPECT_EQ(errno, errno_value::kIllegalSequence);
  // The same text passed straight to the parser must be refused as well, without the file step.
  const std::string beyond = document((size_t{16} << 20) + 1);
  EXPECT_FALSE(ParseXmlDocument(beyond.data(), beyond.size()));
}

// A header is read by the tree's one bounded XML reader: an element crowded with attributes and
// a text longer than the reader takes are refused before the XML library sees them (its own
// length limit would give no reason), and the trace log names the bound.
TEST_F(XmlDocumentTest, TextsBeyondTheXmlReadersBoundsAreRefusedNamingTheBound) {
  const auto crowded = [](size_t attributes) {
    std::string text = "<header>\n<device";
    for (size_t i = 0; i < attributes; ++i) text += " a" + std::to_string(i) + "=\"1\"";
    return text + "/></header>";
  };
  const auto commented = [](size_t size) {
    std::string text = "<header><!--";
    // The closing part is 12 bytes here as there is no newline, so the total again equals the
    // requested size.
    text.append(size - text.size() - 12, ' ');
    return text + "--></header>";
  };
  struct Case {
    const char* name;
    std::string text;
    const char* reason;  // null when the text is read
  };
  const Case cases[] = {
      {"attributes at the bound", crowded(512), nullptr},
      {"attributes over the bound", crowded(513), "(line 2): an element has more than 512 attributes"},
      {"length at the bound", commented(size_t{8} << 20), nullptr},
      {"length over the bound", commented((size_t{8} << 20) + 1),
       "more than the 8388608 bytes a document may have"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    errno = 0;
    XmlDocPtr document = ParseXmlDocument(c.text.data(), c.text.size());
    // The capture ends before the branches below, since the test library allows only one stderr
    // capture at a time and the next round starts another.
    const std::string trace = ::testing::internal::GetCapturedStderr();
    if (c.reason == nullptr) {
      EXPECT_TRUE(document) << c.name;
      continue;
    }
    EXPECT_FALSE(document) << c.name;
    EXPECT_EQ(errno, errno_value::kIllegalSequence) << c.name;
    EXPECT_NE(trace.find("header document refused"), std::string::npos) << c.name << ": " << trace;
    EXPECT_NE(trace.find(c.reason), std::string::npos) << c.name << ": " << trace;
  }
}

TEST_F(XmlDocumentTest, ParsingRefusesWhatIsNotAPlainDocument) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  // Joined from two strings because a literal converted to std::string ends at its first zero
  // byte. The result is 9 bytes of XML and 100 zeros, like a padded file.
  const std::string padded = std::string("<header/>") + std::string(100, '\0');
  // The entries with a document type are refused even where the XML is well-formed, as with the
  // internal entity that would merely expand to "aaaa".
  const Case cases[] = {
      {"plain", "<header version=\"1.0\"><device/></header>", true},
      {"padded with zeros", padded, true},
      {"blank text dropped", "<header>\n  <device/>\n</header>", true},
      {"not well-formed", "<header><device></header>", false},
      {"internal entities", "<!DOCTYPE header [<!ENTITY a \"aaaa\">]><header>&a;</header>", false},
      {"external entity",
       "<!DOCTYPE header [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><header>&x;</header>", false},
      {"external DTD", "<!DOCTYPE header SYSTEM \"http://127.0.0.1/h.dtd\"><header/>", false},
      {"undeclared entity", "<header>&nope;</header>", false},
      {"empty", "", false},
      {"binary", "LVS_DISK\x01\x00\x03\x00", false},
  };
  for (const Case& c : cases) {
    XmlDocPtr document = ParseXmlDocument(c.text.data(), c.text.size());
    EXPECT_EQ(static_cast<bool>(document), c.accepted) << c.name;
  }
  const std::string blanks = "<header>\n  <device/>\n</header>";
  XmlDocPtr document = ParseXmlDocument(blanks.data(), blanks.size());
  ASSERT_TRUE(document);
  // The first child being an element proves that the line break and indentation before it left no
  // text node.
  EXPECT_EQ(xmlDocGetRootElement(document.get())->children->type, XML_ELEMENT_NODE);
}

TEST_F(XmlDocumentTest, QueriesTakeOutsideTextsOnlyAsLiterals) {
  const std::string text =
      "<header><node name=\"plain\"/><node name='say \"hi\"'/><node name=\"it's\"/>"
      "<node name='both &quot;and&apos;'/><node name=\"x\"/></header>";
  XmlDocPtr document = ParseXmlDocument(text.data(), text.size());
  ASSERT_TRUE(document);
  XmlNode* root = xmlDocGetRootElement(document.get());
  struct Case {
    const char* name;
    size_t matches;
  };
  // The last two would change the query if pasted in raw: between double quotes, the first becomes
  // @name="x" or "1"="1", which holds for all five nodes. As a literal it matches none.
  const Case cases[] = {{"plain", 1},       {"say \"hi\"", 1},       {"it's", 1},
                        {"both \"and'", 1}, {"x\" or \"1\"=\"1", 0}, {"x'] | //*['", 0}};
  for (const Case& c : cases) {
    XmlNodeVector found;
    ASSERT_EQ(
        XmlQuery(document.get(), root, found, "./node[@name=%s]", XPathLiteral(c.name).c_str()), 0)
        << c.name;
    EXPECT_EQ(found.size(), c.matches) << c.name;
  }
  XmlNodeVector found;
  // A malformed expression gives -1, which sets it apart from a valid query without matches, which
  // gives 0.
  EXPECT_EQ(XmlQuery(document.get(), root, found, "./node[@name="), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

}  // namespace
}  // namespace duplane
