#include "console/plugins/loader/plugin_descriptions.h"

#include <optional>

#include "console/plugins/generic/generic_plugin.h"
#include "console/services/log_manager.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/schema_cache.h"
#include "foundation/xml/xml_error.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/resources.h"

namespace {

constexpr const char* kRootName = "lumiVanePlugin";

// Parses a description (a text, or a file when `fromFile`) validating against the schema; false
// with the parse error when it does not load. Resolving external references stays off: a description
// never makes the console read another file or reach the network.
bool ParseDescription(const std::string& source, bool fromFile, const xml::XmlDocument* schema,
                        xml::XmlDocument& document, xml::XmlParseError* error) {
  document.Create();
  if (schema != nullptr && schema->IsValid()) {
    try {
      xml::XmlSchemaCache schemas;
      schemas.Create();
      schemas.Add("", schema->GetXml());
      document.SetSchemas(schemas);
      document.SetValidateOnParse(true);
      document.SetResolveExternals(false);
    } catch (const xml::XmlError& failure) {
      error->reason = failure.what();
      return false;
    }
  }
  const bool loaded = fromFile ? document.Load(source) : document.LoadXml(source);
  if (!loaded) {
    *error = document.GetParseError();
    return false;
  }
  return true;
}

// The plug-in of a parsed description; null when its root is not the description's.
GenericPlugin* MakePlugin(const xml::XmlDocument& document, const std::string& folder,
                          const os::DynamicLibrary* module) {
  const xml::XmlElement root = document.GetRoot();
  if (!root.IsValid() || root.GetName() != kRootName) return nullptr;
  auto* plugin = new GenericPlugin();
  plugin->SetIdentity(root.GetAttributeInt("uid", 0), root.GetAttribute("version", ""),
                      root.GetAttribute("name", ""), root.GetAttribute("description", ""));
  plugin->LoadLanguageFiles(folder);
  if (module != nullptr) {
    if (const auto table = os::FindLibraryResource(*module, "LOCALIZATIONS", "IDR_LOCALIZATIONS_EN")) {
      plugin->LoadLanguageText(std::string(*table));
    }
  }
  plugin->LoadDescription(root, folder, module);
  return plugin;
}

void LogFailure(const char* format, const xml::XmlParseError& error, const std::string& file) {
  GetLogManager().LogError(0, format, error.reason.c_str(), std::to_string(error.line).c_str(),
                           file.c_str());
}

}  // namespace

GenericPlugin* LoadPluginFromDllResource(const std::string& folder, const os::DynamicLibrary& module,
                                         const xml::XmlDocument* schema) {
  const std::optional<std::string_view> text = os::FindLibraryResource(module, "PLG", "IDR_PLUGIN");
  if (!text) return nullptr;
  xml::XmlDocument document;
  xml::XmlParseError error;
  if (!ParseDescription(std::string(*text), false, schema, document, &error)) {
    LogFailure("LoadPluginFromDllResource FAILED! Reason=%s, line=%s, file=%s", error, module.path());
    return nullptr;
  }
  return MakePlugin(document, folder, &module);
}

GenericPlugin* LoadPluginFromXmlFile(const std::string& folder, const std::string& fileName,
                                     const xml::XmlDocument* schema) {
  const std::string path = folder + fileName;
  xml::XmlDocument document;
  xml::XmlParseError error;
  if (!ParseDescription(path, true, schema, document, &error)) {
    LogFailure("Load plugin was FAILED! Reason=%s, line=%s, file=%s", error, path);
    return nullptr;
  }
  return MakePlugin(document, folder, nullptr);
}
