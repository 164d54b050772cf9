#include "console/services/localization/localization_manager.h"

#include <optional>
#include <string_view>
#include <vector>

#include "console/model/configuration_manager.h"
#include "console/model/lumivane_products_registry.h"
#include "console/services/localization/xml_language.h"
#include "console/services/localization/xml_language_set.h"
#include "console/services/log_manager.h"
#include "console/services/options/options_application.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "platform/os/file_system.h"
#include "platform/os/resources.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/xml_resources/xml_resource_manager.h"

namespace {

constexpr const char* kBuiltInLanguage = "en-us";
constexpr const char* kLanguageFilePattern = "Language_*.xml";
constexpr const char* kEventFolder = "Event Localization/";
constexpr const char* kEnglishToolkitResources = "Language_sysdlg_english";
// The resources the console carries: the language schema and the built-in English.
constexpr const char* kSchemaResourceType = "XML";
constexpr uint32_t kSchemaResourceId = 297;
constexpr const char* kBuiltInResourceType = "LOCALIZATION";
constexpr uint32_t kBuiltInResourceId = 140;

std::string MissingText(const std::string& key) { return " * " + key; }

void TranslateItems(const LocalizationManager& manager, ui::Menu& menu) {
  for (int position = 0; position < menu.GetItemCount(); ++position) {
    if (menu.IsSeparator(position)) continue;
    const std::string caption = menu.GetCaption(position);
    if (!caption.empty()) menu.SetCaption(position, manager.GetText(caption));
    if (ui::Menu* subMenu = menu.GetSubMenu(position)) TranslateItems(manager, *subMenu);
  }
}

LocalizationManager*& ConsoleManager() {
  static LocalizationManager* manager = nullptr;
  return manager;
}

}  // namespace

LocalizationManager::LocalizationManager(Environment environment)
    : environment_(std::move(environment)),
      toolkitResourceNames_{{"en-us", "Language_sysdlg_english"},
                            {"ru", "Language_sysdlg_russian"},
                            {"ja-JP", "Language_sysdlg_japanese"},
                            {"de-de", "Language_sysdlg_german"},
                            {"fr-fr", "Language_sysdlg_french"}} {
  ScanLanguageFiles();
}

LocalizationManager::~LocalizationManager() = default;

void LocalizationManager::ScanLanguageFiles() {
  ScanFolder(environment_.localizationsFolder, RegisterMode::kAdd);
  EnsureBuiltInCardIsCurrent();
  ScanFolder(environment_.localizationsFolder + kEventFolder, RegisterMode::kAttach);
  EnsureBuiltInCardIsCurrent();
}

void LocalizationManager::ScanFolder(const std::string& folder, RegisterMode mode) {
  std::vector<os::DirectoryEntry> entries;
  os::ListFolder(folder, kLanguageFilePattern, &entries);
  for (const os::DirectoryEntry& entry : entries) {
    if (!entry.info.directory) RegisterLanguageFile(folder + entry.name, mode);
  }
}

void LocalizationManager::EnsureBuiltInCardIsCurrent() {
  if (languages_.count(kBuiltInLanguage) == 0) {
    SharedPtr<LanguageRegistryCard> card(new LanguageRegistryCard);
    card->displayName = "English";
    card->languageName = kBuiltInLanguage;
    languages_.emplace(kBuiltInLanguage, card);
  }
  current_ = languages_.at(kBuiltInLanguage);
}

bool LocalizationManager::RegisterLanguageFile(const std::string& path, RegisterMode mode) {
  xml::XmlDocument document;
  if (CXMLLanguage::PrepareValidation(GetLanguageSchema(), document) != CXMLLanguage::kLoaded) {
    return false;
  }
  if (!document.Load(path)) {
    const xml::XmlParseError error = document.GetParseError();
    GetLogManager().LogError(0, "Validate localization file was FAILED! Reason=%s, line=%s, file=%s",
                             error.reason.c_str(), std::to_string(error.line).c_str(),
                             path.c_str());
    return false;
  }
  const xml::XmlElement root = document.GetRoot();
  if (!root.IsValid()) return false;
  const std::string name = root.GetAttribute("name", "");
  const std::string displayName = root.GetAttribute("write", "");
  if (name.empty()) return false;
  const auto found = languages_.find(name);
  if (found != languages_.end()) {
    // The first file of a language is its language file; a later one adds nothing.
    if (mode == RegisterMode::kAttach) found->second->eventFilePath = path;
  } else if (mode == RegisterMode::kAdd) {
    SharedPtr<LanguageRegistryCard> card(new LanguageRegistryCard);
    card->displayName = displayName;
    card->languageName = name;
    card->filePath = path;
    languages_.emplace(name, card);
  }
  return true;
}

const xml::XmlDocument* LocalizationManager::GetLanguageSchema() const {
  std::lock_guard<std::mutex> guard(schemaLock_);
  if (schema_) return schema_.get();
  const std::optional<std::string_view> resource =
      os::FindOwnResource(kSchemaResourceType, kSchemaResourceId);
  if (!resource) return nullptr;
  auto schema = std::make_unique<xml::XmlDocument>();
  schema->Create();
  if (!schema->LoadXml(*resource)) return nullptr;
  schema_ = std::move(schema);
  return schema_.get();
}

bool LocalizationManager::Translate(const std::string& key, std::string& text) const {
  const auto cobranding = GetLumivaneProductsRegistry().GetCobrandingProduct();
  if (cobranding.Get() != nullptr && cobranding->IsValid() && cobranding->LookupPhrase(key, text)) {
    return true;
  }
  if (environment_.languageSet != nullptr && environment_.languageSet->Lookup(key, text)) {
    return true;
  }
  text = MissingText(key);
  return false;
}

std::string LocalizationManager::GetText(const std::string& key) const {
  std::string text;
  Translate(key, text);
  return text;
}

std::string LocalizationManager::FormatTextWith(const std::string& key,
                                                std::span<const PhraseArgument> arguments) const {
  std::string phrase;
  if (!Translate(key, phrase)) return phrase;
  if (phrase.empty()) return phrase;
  return FormatPhrase(phrase, arguments, kMaxFormattedLength).value_or(phrase);
}

void LocalizationManager::LocalizeMenu(ui::Menu* menu) const {
  if (menu == nullptr) return;
  ui::Menu* working = menu;
  if (menu->GetItemCount() > 0) {
    if (ui::Menu* popup = menu->GetSubMenu(0)) working = popup;
  }
  TranslateItems(*this, *working);
}

bool LocalizationManager::SetLanguage(const std::string& languageName) {
  const SharedPtr<LanguageRegistryCard> card = FindLanguageByName(languageName);
  if (card.Get() == nullptr || (card->languageName.empty() && card->displayName.empty())) {
    return false;
  }
  CXMLLanguageSet& set = *environment_.languageSet;
  if (!card->filePath.empty() && !card->loaded) {
    const xml::XmlDocument* schema = GetLanguageSchema();
    if (set.LoadFile(card->filePath, schema) != CXMLLanguage::kLoaded) return false;
    if (!card->eventFilePath.empty()) set.LoadFile(card->eventFilePath, schema);
    card->loaded = true;
    const auto base = toolkitResourceNames_.find(card->languageName);
    card->toolkitResourcePath = environment_.localizationsFolder +
                                (base != toolkitResourceNames_.end() ? base->second : "") +
                                ".xml";
  }
  bool selected = false;
  if (card->loaded && !card->filePath.empty()) {
    selected = set.SelectLanguage(card->languageName);
    InstallToolkitResources(*card);
  } else {
    selected = SelectBuiltInLanguage();
  }
  if (!selected) return false;
  current_ = card;
  if (environment_.applicationOptions != nullptr) {
    environment_.applicationOptions->SetLanguage(card->languageName);
  }
  return true;
}

bool LocalizationManager::SelectBuiltInLanguage() {
  CXMLLanguageSet& set = *environment_.languageSet;
  if (!builtInLoaded_) {
    const std::optional<std::string_view> resource =
        os::FindOwnResource(kBuiltInResourceType, kBuiltInResourceId);
    if (resource) set.LoadLanguageFromString(*resource, GetLanguageSchema());
    builtInLoaded_ = true;
  }
  return set.SelectLanguage(kBuiltInLanguage);
}

void LocalizationManager::InstallToolkitResources(const LanguageRegistryCard& card) const {
  if (ui::SetResourceManager(std::make_unique<ui::XmlResourceManager>(card.toolkitResourcePath))) {
    return;
  }
  ui::SetResourceManager(std::make_unique<ui::XmlResourceManager>(
      environment_.localizationsFolder + kEnglishToolkitResources + ".xml"));
}

SharedPtr<LanguageRegistryCard> LocalizationManager::GetLanguageByIndex(int index) const {
  if (index < 0) return {};
  for (const auto& [name, card] : languages_) {
    if (index-- == 0) return card;
  }
  return {};
}

SharedPtr<LanguageRegistryCard> LocalizationManager::FindLanguageByName(
    const std::string& languageName) const {
  for (const auto& [name, card] : languages_) {
    if (EqualsIgnoringCase(card->languageName, languageName)) return card;
  }
  return {};
}

SharedPtr<LanguageRegistryCard> LocalizationManager::FindLanguageByDisplayName(
    const std::string& displayName) const {
  for (const auto& [name, card] : languages_) {
    if (EqualsIgnoringCase(card->displayName, displayName)) return card;
  }
  return {};
}

CXMLLanguageSet& GetConsoleLanguageSet() {
  static CXMLLanguageSet set;
  return set;
}

namespace {

LocalizationManager& MakeConsoleManager(const std::string& folder) {
  LocalizationManager*& manager = ConsoleManager();
  manager = new LocalizationManager(
      {folder, &GetConsoleLanguageSet(), &GetConfigurationManager().GetApplicationOptions()});
  SetValueLanguageProvider(manager);
  return *manager;
}

}  // namespace

LocalizationManager& GetLocalizationManager() {
  LocalizationManager* manager = ConsoleManager();
  return manager != nullptr ? *manager : MakeConsoleManager(GetConfigurationManager().GetLocalizationsFolder());
}

LocalizationManager& UseLocalizationsFolder(const std::string& folder) {
  DestroyLocalizationManager();
  return MakeConsoleManager(folder);
}

void DestroyLocalizationManager() {
  LocalizationManager*& manager = ConsoleManager();
  SetValueLanguageProvider(nullptr);
  delete manager;
  manager = nullptr;
  ui::CloseResourceManager();
}
