#include "provider_config/configuration_manager.h"

#include <mxml.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/os/file_system.h"
#include "platform/os/registry.h"
#include "provider_config/element_text.h"

namespace {

constexpr std::size_t kExpansionCapacity = 32767;

std::unique_ptr<ConfigurationManager>& Instance() {
  static std::unique_ptr<ConfigurationManager> instance;
  return instance;
}

struct XmlTreeDeleter {
  void operator()(mxml_node_t* tree) const { mxmlDelete(tree); }
};
using XmlTree = std::unique_ptr<mxml_node_t, XmlTreeDeleter>;

}  // namespace

bool ExpandHomePath(const std::string& name, std::string* path) {
  std::string expanded = os::ExpandEnvironmentReferences("%PEGASUS_HOME%/" + name);
  if (expanded.empty() || expanded.size() > kExpansionCapacity) return false;
  *path = std::move(expanded);
  return true;
}

ConfigurationManager* ConfigurationManager::GetInstance() {
  std::unique_ptr<ConfigurationManager>& instance = Instance();
  if (!instance) instance.reset(new ConfigurationManager());
  return instance.get();
}

void ConfigurationManager::DestroyInstance() { Instance().reset(); }

void ConfigurationManager::Init(const char* config_file_path) {
  if (m_initialized) return;
  if (config_file_path != nullptr) {
    m_configFilePath = config_file_path;
  } else if (!ExpandHomePath(kConfigFileName, &m_configFilePath)) {
    return;
  }
  if (ExpandHomePath(kPlannedConfigFileName, &m_plannedConfigPath)) m_initialized = true;
}

bool ConfigurationManager::LoadConfigFile(std::string* why) {
  std::string ignored;
  std::string& reason = why != nullptr ? *why : ignored;
  std::ifstream file(m_configFilePath, std::ios::binary);
  if (!file) {
    reason = std::strerror(errno);
    return false;
  }
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) {
    reason = "it cannot be read";
    return false;
  }
  // A document that does not parse is the caller's to report, not the library's, whose
  // message may quote the file's text (a password among it).
  mxmlSetErrorCallback([](const char*) {});
  const XmlTree tree(mxmlLoadString(nullptr, content.str().c_str(), [](mxml_node_t* element) {
    return static_cast<mxml_type_t>(ConfigurationContentType(element));
  }));
  if (!tree) {
    reason = "it is no well-formed XML document";
    return false;
  }
  if (mxml_node_t* level = mxmlFindElement(tree.get(), tree.get(), "LogLevel", nullptr, nullptr, MXML_DESCEND)) {
    if (const std::string word = FirstWord(level); !word.empty()) LogLevel = DecimalValue(word.c_str());
  }
  mxml_node_t* storage = mxmlFindElement(tree.get(), tree.get(), "storage", nullptr, nullptr, MXML_DESCEND);
  if (storage == nullptr) {
    reason = "it has no storage section";
    return false;
  }
  return m_settings.LoadFromXml(storage);
}

bool ConfigurationManager::SaveConfigFile() {
  // A file that its owner made read-only is kept as it is, as the read-only attribute keeps it
  // on the original platform (the replacement below would otherwise rename over it).
  struct stat existing {};
  if (stat(m_configFilePath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    os::SetThreadError(os::kErrorAccessDenied);
    return false;
  }
  const XmlTree tree(mxmlNewXML("1.0"));
  mxml_node_t* configuration = mxmlNewElement(tree.get(), "configuration");
  mxmlNewOpaque(mxmlNewElement(configuration, "LogLevel"), std::to_string(LogLevel).c_str());
  m_settings.SaveToXml(configuration);

  mxmlSetWrapMargin(0);
  char* text = mxmlSaveAllocString(tree.get(), MXML_NO_CALLBACK);
  if (text == nullptr) return false;
  std::string document(text);
  std::free(text);
  // The library ends the document with a line end; the file has none.
  if (!document.empty()) document.pop_back();
  return os::ReplaceFileContent(m_configFilePath, document, os::ReplacementAccess::kOwnerOnly) ==
         os::kErrorSuccess;
}
