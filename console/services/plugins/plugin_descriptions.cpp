#include "console/services/plugins/plugin_descriptions.h"

#include <optional>

#include "console/services/log_manager.h"
#include "console/services/plugins/plugin.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/schema_cache.h"
#include "foundation/xml/xml_error.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/resources.h"

namespace {

// A plug-in that is its description.
class GenericPlugin : public IPlugin {
 public:
  explicit GenericPlugin(const xml::XmlElement& root)
      : name_(root.GetAttribute("name", "")),
        version_(root.GetAttribute("version", "")),
        description_(root.GetAttribute("description", "")),
        moduleId_(static_cast<int32_t>(root.GetAttributeUInt("uid", 0))) {}

  int Initialize(ConsoleFrontController* controller) override {
    controller_ = controller;
    return 0;
  }
  void Uninitialize() override { controller_ = nullptr; }
  void GetPluginInfo(PluginInfo* info) override {
    info->Register("", version_, &moduleId_, name_, description_);
  }
  int RegisterDeviceInfos(DeviceInfoRegistrator*) override { return 0; }
  int RegisterDeviceViewSpecifications(DeviceViewSpecificationRegistrator*) override { return 0; }
  void SetLanguage(const std::string& language) override { language_ = language; }
  IConsoleNotificationsController* GetNotificationsController() override { return nullptr; }

 private:
  std::string name_;
  std::string version_;
  std::string description_;
  int32_t moduleId_;
  std::string language_;
  ConsoleFrontController* controller_ = nullptr;
};

// Parses a description (a text, or a file when `fromFile`) against the schema; the parse error
// when it does not load.
std::optional<xml::XmlDocument> ParseDescription(const std::string& source, bool fromFile,
                                                 const xml::XmlDocument* schema,
                                                 xml::XmlParseError* error) {
  xml::XmlDocument document;
  document.Create();
  if (schema != nullptr && schema->IsValid()) {
    xml::XmlSchemaCache schemas;
    try {
      schemas.Create();
      schemas.Add("", schema->GetXml());
      document.SetSchemas(schemas);
      document.SetValidateOnParse(true);
    } catch (const xml::XmlError& failure) {
      error->reason = failure.what();
      return std::nullopt;
    }
  }
  const bool loaded = fromFile ? document.Load(source) : document.LoadXml(source);
  if (!loaded) {
    *error = document.GetParseError();
    return std::nullopt;
  }
  if (document.GetRoot().GetName() != "lumiVanePlugin") {
    error->reason = "the root element is not lumiVanePlugin";
    return std::nullopt;
  }
  return document;
}

}  // namespace

IPlugin* LoadPluginFromDllResource(const std::string& folder, const os::DynamicLibrary& module,
                                   const xml::XmlDocument* schema) {
  (void)folder;  // the description is the module's own
  const std::optional<std::string_view> text = os::FindLibraryResource(module, "PLG", "IDR_PLUGIN");
  xml::XmlParseError error;
  std::optional<xml::XmlDocument> description;
  if (text) {
    description = ParseDescription(std::string(*text), false, schema, &error);
  } else {
    error.reason = "the module carries no plug-in description";
  }
  if (!description) {
    GetLogManager().LogError(0, "LoadPluginFromDllResource FAILED! Reason=%s, line=%s, file=%s",
                             error.reason.c_str(), std::to_string(error.line).c_str(),
                             module.path().c_str());
    return nullptr;
  }
  return new GenericPlugin(description->GetRoot());
}

IPlugin* LoadPluginFromXmlBuffer(const std::string& folder, const std::string& fileName,
                                 const xml::XmlDocument* schema) {
  const std::string path = folder + fileName;
  xml::XmlParseError error;
  std::optional<xml::XmlDocument> description = ParseDescription(path, true, schema, &error);
  if (!description) {
    GetLogManager().LogError(0, "Load plugin was FAILED! Reason=%s, line=%s, file=%s",
                             error.reason.c_str(), std::to_string(error.line).c_str(), path.c_str());
    return nullptr;
  }
  return new GenericPlugin(description->GetRoot());
}
