/*
 * Drives a LocalizationManager over a temporary folder of language files and checks the texts it
 * gives out, from plain lookups and formatted messages to menu captions and typed values. Most
 * tests write their files first and then build the manager, which collects the languages as it is
 * made; SetLanguage later loads the chosen one and records the choice in the fixture's options.
 * Some tests also use process-wide objects such as the log, the product registry and the kit's
 * resource manager. These are reset by the test or the fixture, so that one test does not colour
 * the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/model/lumivane_products_registry.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "foundation/values/wwt_scsi_address.h"
#include "foundation/values/ziz_boolean.h"
#include "localization_test_support.h"
#include "platform/ui/menu/menu.h"

namespace {

using localization_testing::LanguageFile;
using localization_testing::LocalizationFolderTest;

// Holds just a few keys on purpose: IDS_CTX_MENU_CONNECT_HOST is absent, which lets a test see how
// an untranslated key is answered. The reference &#228; is decoded by the parser and comes out as
// the UTF-8 bytes C3 A4.
const std::string kGerman = LanguageFile(
    "de-de", "Deutsch",
    {{"IDS_APP_TITLE", "Lumivane Verwaltungskonsole"}, {"IDS_CTX_MENU_REFRESH", "Aktualisieren"},
     {"IDS_BOOL_YES", "Ja"}, {"IDS_MSG_COUNT", "%d Ger&#228;te auf %s"}});

class LocalizationManagerTest : public LocalizationFolderTest {
 protected:
  // Call this after writing the language files, since the list of languages is made during
  // construction. The manager works on the fixture's own options, so a test can read the stored
  // choice from application_.
  std::unique_ptr<LocalizationManager> Manager() {
    return std::make_unique<LocalizationManager>(Environment());
  }
  static std::vector<std::string> Names(const LocalizationManager& manager) {
    std::vector<std::string> names;
    for (const auto& [name, card] : manager.GetLanguages()) names.push_back(name);
    return names;
  }
};

TEST_F(LocalizationManagerTest, WithoutLanguageFilesTheBuiltInEnglishAnswers) {
  // The folder "missing/" is not created, so only the language carried by the console can be
  // listed. Its empty filePath tells it from one that came from a file.
  LocalizationManager manager({Folder() + "missing/", &languageSet_, &application_});
  ASSERT_EQ(Names(manager), (std::vector<std::string>{"en-us"}));
  const auto english = manager.GetCurrentLanguage();
  EXPECT_EQ(english->displayName, "English");
  EXPECT_EQ(english->filePath, "");
  // English is current already, so a different stored value is put in first: the check below
  // passes only if SetLanguage writes the option even then.
  application_.SetLanguage("xx");
  ASSERT_TRUE(manager.SetLanguage("en-us"));
  EXPECT_EQ(application_.GetLanguage(), "en-us") << "the choice is kept in the options";
  // An unknown key is answered by the key itself after " * ". Keys count case, so the lower-case
  // ids_app_title is unknown.
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"IDS_APP_TITLE", "Lumivane Management Console"},
      {"IDS_CTX_MENU_REFRESH", "Refresh"},
      {"IDS_WIZARD_NEXT_BUTTON_CAPTION", "&Next"},
      {"IDS_MESSAGE_ERROR_EXECUTING_SERVER_COMMAND", "Error #%d %s\\n"},
      {"IDS_BOOL_NO", "No"},
      {"IDS_NOT_A_KEY", " * IDS_NOT_A_KEY"},
      {"ids_app_title", " * ids_app_title"},
  };
  for (const auto& c : cases) EXPECT_EQ(manager.GetText(c.key), c.text) << c.key;
  std::string text;
  // Translate reports the miss but still fills in the marked key, whereas the table's Lookup
  // clears the text.
  EXPECT_FALSE(manager.Translate("IDS_NOT_A_KEY", text));
  EXPECT_EQ(text, " * IDS_NOT_A_KEY");
}

TEST_F(LocalizationManagerTest, ALanguageSwitchChangesEveryResolvedText) {
  Write("Language_german.xml", kGerman);
  auto manager = Manager();
  EXPECT_EQ(Names(*manager), (std::vector<std::string>{"de-de", "en-us"}));
  ASSERT_TRUE(manager->SetLanguage("en-us"));
  // The third key exists in the built-in English but not in kGerman, so it shows whether a gap is
  // filled from another language.
  const std::vector<std::string> keys = {"IDS_APP_TITLE", "IDS_CTX_MENU_REFRESH",
                                         "IDS_CTX_MENU_CONNECT_HOST"};
  const std::vector<std::string> english = {"Lumivane Management Console", "Refresh", "Connect"};
  const std::vector<std::string> german = {"Lumivane Verwaltungskonsole", "Aktualisieren",
                                           " * IDS_CTX_MENU_CONNECT_HOST"};
  // Asks the manager again on each call, so the same three keys are resolved in whichever language
  // is current.
  const auto resolved = [&] {
    std::vector<std::string> texts;
    for (const std::string& key : keys) texts.push_back(manager->GetText(key));
    return texts;
  };
  EXPECT_EQ(resolved(), english);
  // The option must end up with the language's own spelling, de-de, and not the caller's DE-DE.
  // The language set below the manager compares names by case.
  ASSERT_TRUE(manager->SetLanguage("DE-DE")) << "names are found ignoring case";
  EXPECT_EQ(manager->GetCurrentLanguage()->languageName, "de-de");
  EXPECT_EQ(application_.GetLanguage(), "de-de");
  EXPECT_EQ(resolved(), german) << "no fall-back to English";
  ASSERT_TRUE(manager->SetLanguage("en-us"));
  EXPECT_EQ(resolved(), english);
  ASSERT_TRUE(manager->SetLanguage("de-de"));
  EXPECT_EQ(resolved(), german) << "a loaded language is selected again";
  EXPECT_FALSE(manager->SetLanguage("it-it"));
  EXPECT_EQ(manager->GetCurrentLanguage()->languageName, "de-de") << "nothing changed";
}

TEST_F(LocalizationManagerTest, LanguageFilesAndEventTextsRegisterAsTheyShould) {
  // Two files claim de-de. The one registered first supplies the display name and the texts, so
  // neither "Zweites Deutsch" nor "ignored" may show up.
  Write("Language_a_german.xml", kGerman);
  Write("Language_b_german.xml",
        LanguageFile("de-de", "Zweites Deutsch", {{"IDS_APP_TITLE", "ignored"}}));
  Write("Language_french.xml", LanguageFile("fr-fr", "Francais", {{"IDS_APP_TITLE", "Console"}}));
  // Without a phrase this does not fit the schema, so xx must be missing from the list.
  Write("Language_broken.xml", "<Language name=\"xx\" write=\"X\"></Language>");
  // Write creates parent folders, so this makes a folder whose name looks like that of a language
  // file.
  Write("Language_folder.xml/inner.txt", "a folder is no file");
  // Event texts extend a language that has a file of its own. The German ones add IDS_EVENT_1 but
  // cannot replace the title, and the Russian ones alone do not make ru a language.
  Write("Event Localization/Language_events_de.xml",
        LanguageFile("de-de", "Deutsch", {{"IDS_EVENT_1", "Ereignis"}, {"IDS_APP_TITLE", "no"}}));
  Write("Event Localization/Language_events_ru.xml",
        LanguageFile("ru", "Russian", {{"IDS_EVENT_1", "event"}}));
  Write("Event Localization/Language_events_en.xml",
        LanguageFile("en-us", "English", {{"IDS_EVENT_1", "Event"}}));
  auto manager = Manager();
  EXPECT_EQ(Names(*manager), (std::vector<std::string>{"de-de", "en-us", "fr-fr"}));
  const auto german = manager->FindLanguageByName("de-de");
  EXPECT_EQ(german->displayName, "Deutsch") << "the first file of a language is its file";
  EXPECT_NE(german->eventFilePath.find("Language_events_de.xml"), std::string::npos);
  EXPECT_EQ(manager->FindLanguageByDisplayName("francais")->languageName, "fr-fr");
  EXPECT_EQ(manager->FindLanguageByName("ru").Get(), nullptr) << "event texts need a language";
  // Indexes start at zero and follow the name order, so 2 is the last of the three languages. Both
  // 3 and -1 are out of range and give a null handle.
  EXPECT_EQ(manager->GetLanguageByIndex(2)->languageName, "fr-fr");
  EXPECT_EQ(manager->GetLanguageByIndex(3).Get(), nullptr);
  EXPECT_EQ(manager->GetLanguageByIndex(-1).Get(), nullptr);

  ASSERT_TRUE(manager->SetLanguage("de-de"));
  EXPECT_EQ(manager->GetText("IDS_EVENT_1"), "Ereignis");
  EXPECT_EQ(manager->GetText("IDS_APP_TITLE"), "Lumivane Verwaltungskonsole")
      << "event texts only add keys";
  ASSERT_TRUE(manager->SetLanguage("en-us"));
  EXPECT_EQ(manager->GetText("IDS_EVENT_1"), " * IDS_EVENT_1")
      << "event texts of the built-in English are not read";
}

TEST_F(LocalizationManagerTest, BrokenFilesAreLoggedAndRefused) {
  LogManager& log = GetLogManager();
  // Opened before the manager is made, because the broken file is refused, and logged, during
  // construction.
  log.Open("lvconsolelog.localization.log", Folder() + "logs/", false);
  // The line break puts <Other/> on the second line, which is where the "line=2" expected in the
  // log comes from.
  Write("Language_broken.xml", "<Language name=\"xx\" write=\"X\">\n<Other/></Language>");
  const std::string changed = Write("Language_changed.xml", kGerman);
  auto manager = Manager();
  EXPECT_EQ(manager->FindLanguageByName("xx").Get(), nullptr);
  // The file was valid when the languages were collected, so only the load within SetLanguage can
  // notice the change. The temporary stream closes at the end of this statement, which puts the
  // new text on disk before the switch reads it.
  std::ofstream(changed) << "<Language>";
  EXPECT_FALSE(manager->SetLanguage("de-de")) << "a file that changed after the scan";
  EXPECT_FALSE(manager->FindLanguageByName("de-de")->loaded);
  log.Stop();
  std::ifstream file(Folder() + "logs/lvconsolelog.localization.log");
  const std::string lines((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(lines.find("Validate localization file was FAILED! Reason="), std::string::npos);
  EXPECT_NE(lines.find(", line=2, file=" + Folder() + "Language_broken.xml"), std::string::npos)
      << lines;
  // This message is written by CXMLLanguage::Load for a file, so it belongs to the failed switch;
  // the one checked above belongs to the scan.
  EXPECT_NE(lines.find("CXMLLanguage::LoadFile FAILED! Reason="), std::string::npos);
  ReleaseLogManager();
}

TEST_F(LocalizationManagerTest, FormattedTextsNeverTrustThePhrase) {
  Write("Language_german.xml", kGerman);
  auto manager = Manager();
  ASSERT_TRUE(manager->SetLanguage("en-us"));
  // The phrase wants a number and then a string. Its final \n stays a backslash and an n, because
  // formatting does not interpret escapes within a phrase.
  EXPECT_EQ(manager->FormatText("IDS_MESSAGE_ERROR_EXECUTING_SERVER_COMMAND", 404, "Not found"),
            "Error #404 Not found\\n");
  // Here the two kinds are swapped, and in the next call the second argument is absent. A plain
  // printf would have undefined behaviour in both cases, so the phrase has to come back untouched.
  EXPECT_EQ(manager->FormatText("IDS_MESSAGE_ERROR_EXECUTING_SERVER_COMMAND", "404", 7),
            "Error #%d %s\\n")
      << "arguments of the wrong kind leave the phrase unformatted";
  EXPECT_EQ(manager->FormatText("IDS_MESSAGE_ERROR_EXECUTING_SERVER_COMMAND", 404),
            "Error #%d %s\\n");
  // The result would have 1113 characters: 11 for "Error #404 ", 1100 for the argument and 2 for
  // the ending. The whole phrase is returned unformatted instead of a result cut short.
  EXPECT_EQ(manager->FormatText("IDS_MESSAGE_ERROR_EXECUTING_SERVER_COMMAND", 404,
                                std::string(1100, 'x')),
            "Error #%d %s\\n")
      << "a result beyond 1023 characters";
  EXPECT_EQ(manager->FormatText("IDS_NOT_A_KEY", 1), " * IDS_NOT_A_KEY");
  EXPECT_EQ(manager->FormatText("IDS_APP_TITLE"), "Lumivane Management Console");
  ASSERT_TRUE(manager->SetLanguage("de-de"));
  EXPECT_EQ(manager->FormatText("IDS_MSG_COUNT", 3, "srv01"), "3 Ger\xC3\xA4te auf srv01");
}

// A co-branding product with one phrase of its own.
class Cobranding : public CobrandingProduct::CobrandingProductInfo {
 public:
  // With `valid` false the product stays registered but must be passed over.
  explicit Cobranding(bool valid) : valid_(valid) {}
  bool IsValid() const override { return valid_; }
  std::string GetSupportAddress() const override { return {}; }
  // For other keys this returns false and leaves `text` alone, so the manager goes on to the
  // current language.
  bool LookupPhrase(const std::string& key, std::string& text) const override {
    if (key != "IDS_APP_TITLE") return false;
    text = "Partner Console";
    return true;
  }

 private:
  bool valid_;
};

TEST_F(LocalizationManagerTest, AValidCobrandingProductOverridesEveryLanguage) {
  Write("Language_german.xml", kGerman);
  auto manager = Manager();
  // Both languages have a title of their own, so "Partner Console" can come only from the product,
  // and an invalid product must let the language's title through again.
  for (const char* language : {"en-us", "de-de"}) {
    ASSERT_TRUE(manager->SetLanguage(language));
    for (bool valid : {true, false}) {
      // The product changes without another SetLanguage, so the next GetText already has to take
      // the new one into account.
      GetLumivaneProductsRegistry().SetCobrandingProduct(
          SharedPtr<CobrandingProduct::CobrandingProductInfo>(new Cobranding(valid)));
      EXPECT_EQ(manager->GetText("IDS_APP_TITLE") == "Partner Console", valid) << language;
      EXPECT_NE(manager->GetText("IDS_CTX_MENU_REFRESH"), " * IDS_CTX_MENU_REFRESH");
    }
  }
  // The registry outlives this test; the empty handle stops the product from answering in later
  // ones.
  GetLumivaneProductsRegistry().SetCobrandingProduct({});
}

// The kit has its own format with a resources root. Its language attribute is what the kit's
// GetLanguage reports once the file is loaded, which is how the test tells the files apart.
const char* const kToolkitGerman =
    R"(<resources language="de-de"><string id="1">Abbrechen</string></resources>)";
const char* const kToolkitEnglish =
    R"(<resources language="en-us"><string id="1">Cancel</string></resources>)";

TEST_F(LocalizationManagerTest, TheKitsResourcesFollowTheLanguage) {
  Write("Language_german.xml", kGerman);
  Write("Language_italian.xml", LanguageFile("it-it", "Italiano", {{"IDS_A", "a"}}));
  Write("Language_russian.xml", LanguageFile("ru", "Russian", {{"IDS_A", "a"}}));
  Write("Language_sysdlg_german.xml", kToolkitGerman);
  auto manager = Manager();
  ASSERT_TRUE(manager->SetLanguage("de-de"));
  EXPECT_EQ(manager->FindLanguageByName("de-de")->toolkitResourcePath,
            Folder() + "Language_sysdlg_german.xml");
  EXPECT_EQ(ui::GetResourceManager()->GetLanguage(), "de-de");

  // No kit file name is found for it-it, so the path is only the folder followed by ".xml", where
  // no file exists. The English kit file is not written yet either, so German stays loaded.
  ASSERT_TRUE(manager->SetLanguage("it-it"));
  EXPECT_EQ(manager->FindLanguageByName("it-it")->toolkitResourcePath, Folder() + ".xml");
  EXPECT_EQ(ui::GetResourceManager()->GetLanguage(), "de-de")
      << "without an English kit file the previous one stays";

  // Written after the manager was made, so it can be found only if the kit's file is looked for at
  // the switch.
  Write("Language_sysdlg_english.xml", kToolkitEnglish);
  ASSERT_TRUE(manager->SetLanguage("ru"));
  EXPECT_EQ(ui::GetResourceManager()->GetLanguage(), "en-us") << "the English kit file stands in";
  // German is loaded again first, so that the last check can tell a kit left alone from one that
  // took the English file now in the folder.
  ASSERT_TRUE(manager->SetLanguage("de-de"));
  EXPECT_EQ(ui::GetResourceManager()->GetLanguage(), "de-de");
  ASSERT_TRUE(manager->SetLanguage("en-us"));
  EXPECT_EQ(ui::GetResourceManager()->GetLanguage(), "de-de")
      << "the built-in English leaves the kit as it is";
}

TEST_F(LocalizationManagerTest, MenuCaptionsThatAreKeysAreTranslated) {
  auto manager = Manager();
  ASSERT_TRUE(manager->SetLanguage("en-us"));
  ui::Menu context;
  // A menu whose only item is a sub-menu is treated as a context menu: translation starts with the
  // items of that pop-up, and the outer caption keeps its key.
  ui::Menu& popup = context.AppendSubMenu("IDS_TOP_LEVEL");
  popup.AppendCommand(32771, "IDS_CTX_MENU_CONNECT_HOST");
  popup.AppendSeparator();
  popup.AppendCommand(32772, "");
  ui::Menu& moveTo = popup.AppendSubMenu("IDS_CTX_MENU_MOVE_TO");
  moveTo.AppendCommand(33366, "IDS_CTX_MENU_GENERAL_GROUP");
  // The same id and key as in the pop-up above, so setting captions by the first match of an id
  // would miss this place.
  moveTo.AppendCommand(32771, "IDS_CTX_MENU_CONNECT_HOST");
  moveTo.AppendCommand(33367, "IDS_UNKNOWN_GROUP");
  manager->LocalizeMenu(&context);
  EXPECT_EQ(context.GetCaption(0), "IDS_TOP_LEVEL") << "a context menu's pop-up item itself stays";
  EXPECT_EQ(popup.GetCaption(0), "Connect");
  EXPECT_TRUE(popup.IsSeparator(1));
  EXPECT_EQ(popup.GetCaption(2), "") << "an empty caption is left alone";
  EXPECT_EQ(popup.GetCaption(3), "Move to") << "a sub-menu item is translated with its items";
  EXPECT_EQ(popup.GetItemId(3), ui::Menu::kSubMenuId) << "the item keeps its sub-menu";
  EXPECT_EQ(moveTo.GetCaption(0), manager->GetText("IDS_CTX_MENU_GENERAL_GROUP"));
  EXPECT_EQ(moveTo.GetCaption(1), "Connect") << "a command that appears twice, in each place";
  EXPECT_EQ(moveTo.GetCaption(2), " * IDS_UNKNOWN_GROUP");
  EXPECT_EQ(popup.GetItemId(0), 32771);

  // A command beside the sub-menu makes this an ordinary menu, so its top-level captions are
  // translated as well.
  ui::Menu plain;
  plain.AppendCommand(1, "IDS_CTX_MENU_REFRESH");
  plain.AppendSubMenu("IDS_CTX_MENU_MOVE_TO").AppendCommand(2, "IDS_CTX_MENU_REFRESH");
  manager->LocalizeMenu(&plain);
  EXPECT_EQ(plain.GetCaption(0), "Refresh");
  EXPECT_EQ(plain.GetCaption(1), "Move to");
  EXPECT_EQ(plain.GetSubMenu(1)->GetCaption(0), "Refresh");
  // A null menu must be accepted without effect.
  manager->LocalizeMenu(nullptr);
}

TEST_F(LocalizationManagerTest, TheConsolesManagerGivesTypedValuesTheirTexts) {
  // The console's manager works in the configuration manager's folders: keep them in the test's.
  setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
  // The variable above has to be set before this call, as the manager's folders depend on it.
  LocalizationManager& manager = GetLocalizationManager();
  EXPECT_EQ(&manager, &GetLocalizationManager());
  ASSERT_TRUE(manager.SetLanguage("en-us"));
  EXPECT_EQ(ZIZBoolean(true).GetValueText(), "Yes");
  EXPECT_EQ(WWTSCSIAddress().GetValueText(), "Unknown");
  EXPECT_EQ(GetConsoleLanguageSet().GetCurrentName(), "en-us");
  // From here on `manager` refers to a destroyed object and must not be used.
  DestroyLocalizationManager();
  EXPECT_EQ(ZIZBoolean(false).GetValueText(), "No") << "the built-in texts answer again";
}

}  // namespace
