/*
 * Checks the phrase tables on their own: which texts a table accepts, how it stores and merges
 * phrases, and how a set of tables chooses the one that answers. A manager is built solely to
 * borrow the language schema, which the tests then hand to the loaders. Sources come from
 * LanguageFile or raw literals, and those read from disk are first written into the fixture's
 * folder. The loaders' numeric codes are compared exactly, so a missing schema is told apart from
 * a text that does not validate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/services/localization/localization_manager.h"
#include "console/services/localization/xml_language.h"
#include "console/services/localization/xml_language_set.h"
#include "foundation/xml/document.h"
#include "localization_test_support.h"

namespace {

using localization_testing::LanguageFile;
using localization_testing::LocalizationFolderTest;

class LanguageTablesTest : public LocalizationFolderTest {
 protected:
  // The manager stays in manager_ after the call because the tests go on using the schema it
  // returned. A second call replaces that manager, so a test fetches the schema once and keeps the
  // pointer.
  const xml::XmlDocument* Schema() {
    manager_ = std::make_unique<LocalizationManager>(Environment());
    return manager_->GetLanguageSchema();
  }
  // Destroyed before the base fixture's language set and options, to which the manager's
  // environment points.
  std::unique_ptr<LocalizationManager> manager_;
};

TEST_F(LanguageTablesTest, LanguagesLoadOnlyWhenTheyFitTheSchema) {
  const xml::XmlDocument* schema = Schema();
  ASSERT_NE(schema, nullptr) << "the console carries the language schema";
  xml::XmlDocument notASchema;
  // A document that is no schema: it passes the null check and is refused later, yet gives the
  // same kNoSchema.
  notASchema.Create("nothing");
  // The four kNotLoaded texts fail in the parse, where validation takes place too. The empty name
  // passes the schema and is turned down afterwards by ReadDocument, hence its own code.
  const struct {
    const char* label;
    std::string text;
    const xml::XmlDocument* schema;
    int code;
  } cases[] = {
      {"a language", LanguageFile("de-de", "Deutsch", {{"IDS_A", "A"}}), schema,
       CXMLLanguage::kLoaded},
      {"no schema", LanguageFile("de-de", "Deutsch", {{"IDS_A", "A"}}), nullptr,
       CXMLLanguage::kNoSchema},
      {"a schema the cache refuses", LanguageFile("de-de", "D", {{"IDS_A", "A"}}), &notASchema,
       CXMLLanguage::kNoSchema},
      {"no phrase", LanguageFile("de-de", "Deutsch", {}), schema, CXMLLanguage::kNotLoaded},
      {"no display name", R"(<Language name="de-de"><Phrase ID="IDS_A">A</Phrase></Language>)",
       schema, CXMLLanguage::kNotLoaded},
      {"a phrase without key", R"(<Language name="x" write="X"><Phrase>A</Phrase></Language>)",
       schema, CXMLLanguage::kNotLoaded},
      {"not well-formed", "<Language name=", schema, CXMLLanguage::kNotLoaded},
      {"an empty name", LanguageFile("", "Nameless", {{"IDS_A", "A"}}), schema,
       CXMLLanguage::kUnnamed},
  };
  // Each text is loaded from memory and then from a file into the same table. Repeating a good
  // text changes nothing, since its keys are already held.
  for (const auto& c : cases) {
    CXMLLanguage table;
    EXPECT_EQ(table.LoadLanguageFromString(c.text, c.schema), c.code) << c.label;
    EXPECT_EQ(table.LoadFile(Write("file.xml", c.text), c.schema), c.code) << c.label;
  }
}

TEST_F(LanguageTablesTest, PhrasesAreKeptVerbatimAndTheFirstOfAKeyWins) {
  CXMLLanguage table;
  // In the raw literal \n is a backslash and an n, and both characters must come back. The parser
  // does decode &amp; to a plain ampersand, and a phrase inside an XML comment is no element, so
  // it leaves no key.
  ASSERT_EQ(table.LoadLanguageFromString(
                R"(<Language name="en-us" write="English">)"
                R"(<Phrase ID="IDS_ERR">Error #%d %s\n</Phrase>)"
                R"(<Phrase ID="IDS_NEXT">&amp;Next</Phrase>)"
                R"(<!-- <Phrase ID="IDS_GONE">commented out</Phrase> -->)"
                R"(<Phrase ID="IDS_ERR">second</Phrase></Language>)",
                Schema()),
            CXMLLanguage::kLoaded);
  EXPECT_EQ(table.GetName(), "en-us");
  const struct {
    const char* key;
    bool found;
    const char* text;
  } cases[] = {{"IDS_ERR", true, "Error #%d %s\\n"},
               {"IDS_NEXT", true, "&Next"},
               {"IDS_GONE", false, ""},
               {"ids_next", false, ""}};
  for (const auto& c : cases) {
    // The non-empty start value shows that a miss clears the text.
    std::string text = "old";
    EXPECT_EQ(table.Lookup(c.key, text), c.found) << c.key;
    EXPECT_EQ(text, c.text) << c.key;
  }

  CXMLLanguage other;
  other.AddPhrase("IDS_ERR", "other");
  other.AddPhrase("IDS_NEW", "new");
  table.Merge(other);
  std::string text;
  EXPECT_TRUE(table.Lookup("IDS_ERR", text) && text == "Error #%d %s\\n");
  EXPECT_TRUE(table.Lookup("IDS_NEW", text) && text == "new");
}

TEST_F(LanguageTablesTest, ASetAddsMergesAndSelectsLanguages) {
  const xml::XmlDocument* schema = Schema();
  CXMLLanguageSet set;
  std::string text;
  EXPECT_FALSE(set.Lookup("IDS_A", text)) << "no current language";
  EXPECT_EQ(set.LoadFile(Write("de.xml", LanguageFile("de-de", "Deutsch", {{"IDS_A", "A-de"}})),
                         schema),
            0);
  EXPECT_EQ(set.GetCurrentName(), "de-de") << "the first language becomes current";
  EXPECT_EQ(set.LoadLanguageFromString(
                LanguageFile("fr-fr", "Francais", {{"IDS_A", "A-fr"}, {"IDS_B", "B-fr"}}), schema),
            0);
  EXPECT_EQ(set.GetPhrase("IDS_A"), "A-de");
  // The set already holds de-de, so this table is merged into the held one. That one is current,
  // so IDS_B can be looked up at once.
  EXPECT_EQ(set.LoadLanguageFromString(
                LanguageFile("de-de", "Deutsch", {{"IDS_A", "replaced?"}, {"IDS_B", "B-de"}}),
                schema),
            0);
  EXPECT_EQ(set.GetPhrase("IDS_A"), "A-de") << "a second file only adds keys";
  EXPECT_EQ(set.GetPhrase("IDS_B"), "B-de");
  EXPECT_FALSE(set.SelectLanguage("FR-FR")) << "selection counts case";
  EXPECT_TRUE(set.SelectLanguage("fr-fr"));
  EXPECT_EQ(set.GetPhrase("IDS_A"), "A-fr");
  // The set gives an empty text for a missing key; the " * " mark is added by the manager.
  EXPECT_EQ(set.GetPhrase("IDS_C"), "");
  EXPECT_EQ(set.LoadLanguageFromString("<broken", schema), CXMLLanguage::kNotLoaded);
  std::vector<std::string> names = {"stale"};
  set.GetLanguageNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"fr-fr", "de-de"}));
}

TEST_F(LanguageTablesTest, AFolderLoadsEveryXmlFile) {
  const xml::XmlDocument* schema = Schema();
  // The text <x/> is well-formed but does not fit the schema. Beside a good file it gives 1; alone
  // it gives -1, as does a folder in which nothing matches.
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    int code;
  } cases[] = {
      {"all load", {{"a.xml", LanguageFile("a", "A", {{"K", "1"}})},
                    {"b.XML", LanguageFile("b", "B", {{"K", "2"}})}}, 0},
      {"some load", {{"a.xml", LanguageFile("a", "A", {{"K", "1"}})}, {"c.xml", "<x/>"}}, 1},
      {"none loads", {{"c.xml", "<x/>"}}, -1},
      {"no file matches", {{"a.txt", LanguageFile("a", "A", {{"K", "1"}})}}, -1},
  };
  for (const auto& c : cases) {
    // A folder for each case keeps the files of one out of the next. It is passed without a final
    // slash, so LoadFolder has to add the separator.
    const std::string folder = "set-" + std::string(c.label);
    for (const auto& [name, content] : c.files) Write(folder + "/" + name, content);
    CXMLLanguageSet set;
    EXPECT_EQ(set.LoadFolder(Folder() + folder, schema), c.code) << c.label;
  }
}

}  // namespace
