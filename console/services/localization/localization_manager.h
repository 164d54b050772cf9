#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "console/services/localization/language_registry_card.h"
#include "foundation/text/phrase_format.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/language_data_provider.h"

namespace xml {
class XmlDocument;
}

namespace ui {
class Menu;
}

class CXMLLanguageSet;
class OptionsApplication;

// The console's translation of message keys into the user's language. It knows the languages
// of the "Language_*.xml" files in the localisations folder (and their event texts in its
// "Event Localization/" sub-folder) and the built-in English carried as a resource, loads a
// language when it is first chosen, and answers the text of a key: a valid co-branding
// product's phrase first, else the current language's, else " * " followed by the key. There is
// no fall-back to English from another language.
//
// A language change also installs the UI kit's translated resources of that language (the file
// "Language_sysdlg_<language>.xml" of the localisations folder, or the English one).
//
// The manager takes no lock for its tables: it is created, and its language changed, on the
// user-interface thread, which is the only one to read it while it changes. The language schema
// is made under a lock by whichever thread first asks for it.
class LocalizationManager : public ILanguageDataProvider {
 public:
  // Where a manager finds and keeps its languages.
  struct Environment {
    // The localisations folder, ending with a separator.
    std::string localizationsFolder;
    // The language set it loads into and looks up in; outlives the manager.
    CXMLLanguageSet* languageSet = nullptr;
    // Where the chosen language is stored; may be null.
    OptionsApplication* applicationOptions = nullptr;
  };
  using Languages = std::map<std::string, SharedPtr<LanguageRegistryCard>>;

  static constexpr std::size_t kMaxFormattedLength = 1023;

  // Scans the localisations folder; "en-us" is current (not yet loaded) afterwards.
  explicit LocalizationManager(Environment environment);
  ~LocalizationManager() override;
  LocalizationManager(const LocalizationManager&) = delete;
  LocalizationManager& operator=(const LocalizationManager&) = delete;

  // The translation of `key`, or " * " followed by the key.
  std::string GetText(const std::string& key) const override;
  // True and the text when a translation exists; false and " * " followed by the key otherwise.
  bool Translate(const std::string& key, std::string& text) const;
  // The translation of `key` with its placeholders filled from `arguments`. The phrase is never
  // trusted as a format: when its placeholders do not fit the arguments, or the result would be
  // longer than 1023 bytes, the phrase is answered unfilled. " * " and the key when the key has
  // no translation.
  template <class... Arguments>
  std::string FormatText(const std::string& key, const Arguments&... arguments) const {
    const PhraseArgument filled[] = {PhraseArgument(arguments)..., PhraseArgument("")};
    return FormatTextWith(key, std::span<const PhraseArgument>(filled, sizeof...(Arguments)));
  }
  std::string FormatTextWith(const std::string& key,
                             std::span<const PhraseArgument> arguments) const;
  // Replaces the captions of the menu's items, which are message keys, by their texts. When the
  // menu's first item opens a sub-menu (a context menu's one pop-up), that sub-menu's items are
  // translated instead; sub-menus are translated with their items. Separators and empty
  // captions stay as they are, and every item keeps its command id or sub-menu. Items are read
  // and written by position, so a command that appears twice is translated once in each place.
  // Nothing happens without a menu.
  void LocalizeMenu(ui::Menu* menu) const;

  // Makes the language named `languageName` (case ignored) current, reading its files on its
  // first use, and stores its name as the application options' language. False, and nothing
  // changes, when no language has that name or its file no longer loads.
  bool SetLanguage(const std::string& languageName);
  SharedPtr<LanguageRegistryCard> GetCurrentLanguage() const { return current_; }
  // The known languages by name; the language menu lists them in this order.
  const Languages& GetLanguages() const { return languages_; }
  // The card at `index` of GetLanguages' order; empty outside it.
  SharedPtr<LanguageRegistryCard> GetLanguageByIndex(int index) const;
  // The first card whose language name (display name) equals the text ignoring case; empty when
  // none.
  SharedPtr<LanguageRegistryCard> FindLanguageByName(const std::string& languageName) const;
  SharedPtr<LanguageRegistryCard> FindLanguageByDisplayName(const std::string& displayName) const;
  // The schema of language files, made from the console's resource on first use; null when the
  // resource is missing or does not parse (the next call tries again). Plug-ins load their own
  // language files with it.
  const xml::XmlDocument* GetLanguageSchema() const;

 private:
  enum class RegisterMode { kAdd, kAttach };

  void ScanLanguageFiles();
  void ScanFolder(const std::string& folder, RegisterMode mode);
  void EnsureBuiltInCardIsCurrent();
  bool RegisterLanguageFile(const std::string& path, RegisterMode mode);
  bool SelectBuiltInLanguage();
  void InstallToolkitResources(const LanguageRegistryCard& card) const;

  Environment environment_;
  bool builtInLoaded_ = false;
  Languages languages_;
  SharedPtr<LanguageRegistryCard> current_;
  mutable std::mutex schemaLock_;
  mutable std::unique_ptr<xml::XmlDocument> schema_;
  std::map<std::string, std::string> toolkitResourceNames_;
};

// The console's language set, one for the whole run.
CXMLLanguageSet& GetConsoleLanguageSet();

// The console's manager, created on first use over the localisations folder, the console's
// language set and the application options of the configuration manager; it then gives typed
// values their display texts. First called on the user-interface thread at start-up.
LocalizationManager& GetLocalizationManager();

// Replaces the console's manager by a new one over the localisations folder `folder` (ending
// with a separator), for a console whose languages lie elsewhere than installed (a test's).
LocalizationManager& UseLocalizationsFolder(const std::string& folder);

// Destroys the console's manager (a later GetLocalizationManager makes a new one) and closes
// the UI kit's resource manager. Called once at exit.
void DestroyLocalizationManager();
