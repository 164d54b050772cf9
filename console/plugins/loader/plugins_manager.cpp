#include "console/plugins/loader/plugins_manager.h"

#include <filesystem>
#include <stdexcept>

#include "console/model/configuration_manager.h"
#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/loader/device_registration.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugin_descriptions.h"
#include "console/plugins/loader/unknown_plugin.h"
#include "console/services/log_manager.h"
#include "console/plugins/generic/generic_plugin.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/xml/document.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/file_system.h"
#include "platform/os/resources.h"

namespace {

constexpr unsigned kSchemaResourceId = 286;
constexpr const char* kModulePattern = "*.so";
constexpr const char* kDescriptionPattern = "*.plg";

std::vector<std::string> FilesMatching(const std::string& folder, const char* pattern) {
  std::vector<os::DirectoryEntry> entries;
  os::ListFolder(folder, pattern, &entries);
  std::vector<std::string> names;
  for (const os::DirectoryEntry& entry : entries) {
    if (entry.info.directory) continue;
    // Opening a FIFO or a device would wait for a writer or never end.
    std::error_code error;
    if (std::filesystem::is_regular_file(folder + entry.name, error)) {
      names.push_back(entry.name);
    } else {
      GetLogManager().LogWarning("Not a regular file, not loaded: " + folder + entry.name);
    }
  }
  return names;
}

// The plug-in schema the console carries, or null when it is missing or does not parse.
std::unique_ptr<xml::XmlDocument> LoadSchema() {
  const std::optional<std::string_view> text = os::FindOwnResource("XML", kSchemaResourceId);
  if (!text) return nullptr;
  auto schema = std::make_unique<xml::XmlDocument>();
  schema->Create();
  if (!schema->LoadXml(*text)) return nullptr;
  return schema;
}

PluginsManager* consoleManager = nullptr;

}  // namespace

PluginsManager::PluginsManager() = default;

PluginsManager::~PluginsManager() { UnloadAll(); }

bool PluginsManager::EvaluateDeviceState(unsigned moduleId, const std::string& deviceType,
                                         const Device& device, DeviceStateOverride* state) const {
  IPlugin* plugin = Lookup(moduleId);
  if (plugin == nullptr || state == nullptr) return false;
  plugin->GetDeviceState(deviceType, &device, state->kind, state->smallIcon, state->largeIcon,
                         state->text);
  return true;
}

void PluginsManager::LoadAllPlugins() {
  LoadAllPluginsFrom(GetConfigurationManager().GetPluginsFolder());
}

void PluginsManager::LoadAllPluginsFrom(const std::string& pluginsFolder) {
  AddBuiltInPlugin();
  schema_ = LoadSchema();
  std::vector<os::DirectoryEntry> entries;
  os::ListFolder(pluginsFolder, "*.*", &entries);
  for (const os::DirectoryEntry& entry : entries) {
    if (entry.info.directory) LoadPluginsFromFolder(pluginsFolder + entry.name + "/");
  }
  if (entries.empty()) {
    GetLogManager().LogWarning("Plugins directory not found: " + pluginsFolder);
  }
  schema_.reset();
}

void PluginsManager::LoadPluginsFromFolder(const std::string& folder) {
  if (folder.empty()) return;
  const std::vector<std::string> modules = FilesMatching(folder, kModulePattern);
  if (!modules.empty()) {
    for (const std::string& name : modules) LoadModule(folder, name);
    return;
  }
  for (const std::string& name : FilesMatching(folder, kDescriptionPattern)) {
    LoadDescriptionFile(folder, name);
  }
}

void PluginsManager::LoadModule(const std::string& folder, const std::string& fileName) {
  auto module = std::make_unique<os::DynamicLibrary>();
  if (module->Open(folder + fileName) != os::kErrorSuccess) return;
  if (auto factory = module->FunctionNamed<LoadPluginFunction>(kLoadPluginExport)) {
    IPlugin* plugin = nullptr;
    factory(&plugin);
    AdoptPlugin(plugin, std::move(module));
    return;
  }
  IPlugin* plugin = LoadPluginFromDllResource(folder, *module, schema_.get());
  if (plugin == nullptr) {
    GetLogManager().LogError(0, "Failed to load %s", fileName.c_str());
    keptModules_.push_back(std::move(module));
    return;
  }
  if (AdoptPlugin(plugin, nullptr)) keptModules_.push_back(std::move(module));
}

void PluginsManager::LoadDescriptionFile(const std::string& folder, const std::string& fileName) {
  IPlugin* plugin = LoadPluginFromXmlFile(folder, fileName, schema_.get());
  if (plugin == nullptr) {
    GetLogManager().LogError(0, "Failed to load %s", fileName.c_str());
    return;
  }
  AdoptPlugin(plugin, nullptr);
}

void PluginsManager::AddBuiltInPlugin() { AdoptPlugin(CreateUnknownPlugin(), nullptr); }

bool PluginsManager::AdoptPlugin(IPlugin* plugin, std::unique_ptr<os::DynamicLibrary> module) {
  if (AddPlugin(plugin, module) == 0) {
    // Refused (an id already taken): the object goes while its module's code is still there;
    // the module is unloaded as `module` goes.
    delete plugin;
    return false;
  }
  RegisterPluginDeclarations(plugin);
  return true;
}

unsigned PluginsManager::AddPlugin(IPlugin* plugin, std::unique_ptr<os::DynamicLibrary>& module) {
  if (plugin == nullptr) return 0;
  plugin->Initialize(controller_);
  SharedPtr<PluginInfo> info(new PluginInfo());
  plugin->GetInfo(info.Get());
  const unsigned id = static_cast<unsigned>(info->GetModuleId());
  // 0 is this function's refusal, so a plug-in claiming it could not be told from a refused one.
  if (id == 0 || byId_.count(id) != 0) return 0;
  SharedPtr<PluginData> data(new PluginData());
  data->info = info;
  data->plugin = plugin;
  data->module = std::move(module);
  byId_[id] = data;
  inLoadOrder_.push_back(data);
  return id;
}

void PluginsManager::RegisterPluginDeclarations(IPlugin* plugin) {
  DeviceInfoRegistrator infos;
  if (plugin->RegisterDeviceTypes(&infos) != 0) return;
  unsigned moduleId = 0;
  for (const auto& [id, data] : byId_) {
    if (data->plugin == plugin) moduleId = id;
  }
  for (const SharedPtr<DeviceInfo>& info : infos.GetDeviceInfos()) {
    if (info->IsRegistrable()) GetDeviceTypesRegistry().AddDeviceType(info, moduleId);
  }
  DeviceViewSpecificationRegistrator views;
  if (plugin->RegisterDeviceViews(&views) != 0) return;
  for (const SharedPtr<DeviceViewSpecification>& view : views.GetViews()) {
    SharedPtr<DeviceInfo> info = infos.FindDeviceInfo(view->GetDeviceType());
    if (info.Get() != nullptr) info->SetViewSpecification(view);
  }
}

int PluginsManager::GetPluginCount() const { return static_cast<int>(inLoadOrder_.size()); }

const PluginsManager::PluginData& PluginsManager::At(int index) const {
  if (index < 0 || index >= GetPluginCount()) {
    throw std::invalid_argument("no plug-in at index " + std::to_string(index));
  }
  return *inLoadOrder_[static_cast<std::size_t>(index)];
}

IPlugin* PluginsManager::GetPlugin(int index) const { return At(index).plugin; }

SharedPtr<PluginInfo> PluginsManager::GetPluginInfo(int index) const { return At(index).info; }

std::vector<IPlugin*> PluginsManager::GetPlugins(const LumivaneProductInfo* product) const {
  std::vector<IPlugin*> plugins;
  for (const auto& [id, data] : byId_) {
    if (product == nullptr || product->HasPlugin(static_cast<int32_t>(id))) {
      plugins.push_back(data->plugin);
    }
  }
  return plugins;
}

IPlugin* PluginsManager::Lookup(unsigned moduleId) const {
  auto found = byId_.find(moduleId);
  return found != byId_.end() ? found->second->plugin : nullptr;
}

IPlugin* PluginsManager::FindPluginForDeviceInfo(const SharedPtr<DeviceInfo>& info) const {
  return info.Get() != nullptr ? Lookup(info->GetModuleId()) : nullptr;
}

IPlugin* PluginsManager::FindPluginForDevice(const Device& device, const IModuleFilter* filter) const {
  return FindPluginForDeviceInfo(GetDeviceTypesRegistry().FindTypeForDevice(device, filter));
}

bool PluginsManager::HasPlugin(unsigned moduleId) const { return byId_.count(moduleId) != 0; }

bool PluginsManager::HasPlugin(const SharedPtr<PluginInfo>& info) const {
  return info.Get() != nullptr && HasPlugin(static_cast<unsigned>(info->GetModuleId()));
}

IPlugin* PluginsManager::FindPluginByName(const std::string& name) const {
  for (const SharedPtr<PluginData>& data : inLoadOrder_) {
    if (data->info->GetName() == name) return data->plugin;
  }
  return nullptr;
}

void PluginsManager::SetLanguage(const std::string& language) {
  for (const SharedPtr<PluginData>& data : inLoadOrder_) data->plugin->SetLanguage(language);
}

bool PluginsManager::NotifyPlugins(int eventCode, ConsoleNotificationContext* context,
                                   void* argument, ConsoleNotificationResult* result) {
  for (const auto& [id, data] : byId_) {
    IConsoleNotificationsController* notifications = data->plugin->GetNotificationsController();
    if (notifications == nullptr) continue;
    notifications->Notify(eventCode, context, argument, result);
    if (result != nullptr && !result->GetGoOn()) return false;
  }
  return true;
}

void PluginsManager::UnloadAll() {
  for (auto& [id, data] : byId_) {
    data->plugin->Uninitialize();
    // The object is destroyed before its module goes, while its code is still mapped.
    delete data->plugin;
    data->plugin = nullptr;
    data->module.reset();
  }
  byId_.clear();
  inLoadOrder_.clear();
  keptModules_.clear();
}

PluginsManager& GetPluginsManager() {
  if (consoleManager == nullptr) {
    consoleManager = new PluginsManager();
    SetDeviceStateEvaluator(consoleManager);
    SetPluginLookup([](unsigned uid) { return consoleManager->Lookup(uid); });
  }
  return *consoleManager;
}

void DestroyPluginsManager() {
  if (consoleManager == nullptr) return;
  SetPluginLookup(nullptr);
  if (GetDeviceStateEvaluator() == consoleManager) SetDeviceStateEvaluator(nullptr);
  consoleManager->UnloadAll();
  delete consoleManager;
  consoleManager = nullptr;
}
