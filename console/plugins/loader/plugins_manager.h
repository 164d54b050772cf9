#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/model/device_state.h"
#include "foundation/memory/shared_ptr.h"

namespace os {
class DynamicLibrary;
}
namespace xml {
class XmlDocument;
}
class IConsole;
class ConsoleNotificationContext;
class ConsoleNotificationResult;
class Device;
class DeviceInfo;
class IModuleFilter;
class LumivaneProductInfo;
class IPlugin;
class PluginInfo;

// The console's plug-ins: found once at start-up in the sub-folders of the plug-ins folder
// (modules "*.so" that export LoadPlugin or carry a description, else description files
// "*.plg"), each handed the front controller, its device types and views registered, kept by
// module id for the run, and unloaded at exit. The built-in plug-in for unclaimed devices
// (module id 99999) always comes first, so it keeps its id.
//
// The console's manager answers the devices' declared states (IDeviceStateEvaluator) and lets
// plug-ins find each other by number while it exists.
//
// Loading runs on the start-up loader thread while the UI thread waits; afterwards only the UI
// thread uses the manager. Nothing is locked. GetPlugin and GetPluginInfo raise
// std::invalid_argument for an index outside the plug-ins.
class PluginsManager : public IDeviceStateEvaluator {
 public:
  // One loaded plug-in: what it reported, the object, and the module it came from (set only
  // when the module's factory made the object).
  struct PluginData {
    SharedPtr<PluginInfo> info;
    IPlugin* plugin = nullptr;
    std::unique_ptr<os::DynamicLibrary> module;
  };

  PluginsManager();
  PluginsManager(const PluginsManager&) = delete;
  PluginsManager& operator=(const PluginsManager&) = delete;
  ~PluginsManager() override;

  // The controller handed to every plug-in as it is added; the application sets it before the
  // start-up load (null until then).
  void SetFrontController(IConsole* controller) { controller_ = controller; }

  // The start-up load from the console's plug-ins folder.
  void LoadAllPlugins();
  // The same from `pluginsFolder` (ending with a separator): the built-in plug-in, then every
  // sub-folder in name order. Logs "Plugins directory not found: " and the folder when it has
  // nothing at all.
  void LoadAllPluginsFrom(const std::string& pluginsFolder);
  // The plug-ins of one folder (ending with a separator); nothing for an empty folder name.
  void LoadPluginsFromFolder(const std::string& folder);
  // Adds the built-in plug-in for unclaimed devices.
  void AddBuiltInPlugin();
  // Initialises `plugin`, asks its information and keeps it (with its module) under its module
  // id, which it returns. 0, keeping nothing, for a null plug-in, the id 0 or an id already
  // taken: the caller then disposes of the plug-in and the module.
  unsigned AddPlugin(IPlugin* plugin, std::unique_ptr<os::DynamicLibrary>& module);
  // Registers the device types the plug-in declares (with its module id) and attaches its
  // views to them; a plug-in that fails its device types contributes nothing.
  void RegisterPluginDeclarations(IPlugin* plugin);

  int GetPluginCount() const;
  IPlugin* GetPlugin(int index) const;
  SharedPtr<PluginInfo> GetPluginInfo(int index) const;
  // All plug-ins in module-id order, or only those in the plug-in list of `product`.
  std::vector<IPlugin*> GetPlugins(const LumivaneProductInfo* product = nullptr) const;
  IPlugin* Lookup(unsigned moduleId) const;
  IPlugin* FindPluginByModuleID(unsigned moduleId) const { return Lookup(moduleId); }
  IPlugin* FindPluginForDeviceInfo(const SharedPtr<DeviceInfo>& info) const;
  // The plug-in of the device's type (FindTypeForDevice with `filter`); null when the device
  // has no type or no plug-in has the type's module id.
  IPlugin* FindPluginForDevice(const Device& device, const IModuleFilter* filter = nullptr) const;
  bool HasPlugin(unsigned moduleId) const;
  bool HasPlugin(const SharedPtr<PluginInfo>& info) const;
  // The first plug-in in load order whose reported name equals `name` (case-sensitive).
  IPlugin* FindPluginByName(const std::string& name) const;

  void SetLanguage(const std::string& language);
  // The declared state of `device` from the plug-in of `moduleId`; false when none has it.
  bool EvaluateDeviceState(unsigned moduleId, const std::string& deviceType, const Device& device,
                           DeviceStateOverride* state) const override;
  // Hands the notification to every plug-in with a notifications controller, in module-id
  // order; false as soon as one clears the result's go-on flag.
  bool NotifyPlugins(int eventCode, ConsoleNotificationContext* context, void* argument,
                     ConsoleNotificationResult* result);

  // Uninitialises every plug-in, destroys it, then unloads its module; empties the manager.
  void UnloadAll();

 private:
  void LoadModule(const std::string& folder, const std::string& fileName);
  void LoadDescriptionFile(const std::string& folder, const std::string& fileName);
  // AddPlugin, then RegisterPluginDeclarations; a refused plug-in is deleted before its module
  // (when it has one) is unloaded. True when the plug-in was kept.
  bool AdoptPlugin(IPlugin* plugin, std::unique_ptr<os::DynamicLibrary> module);
  const PluginData& At(int index) const;

  std::map<unsigned, SharedPtr<PluginData>> byId_;
  std::unique_ptr<xml::XmlDocument> schema_;  // only while loading
  std::vector<SharedPtr<PluginData>> inLoadOrder_;
  IConsole* controller_ = nullptr;
  // Modules that carry no usable plug-in stay loaded for the run, as a module's load may have
  // registered something process-wide.
  std::vector<std::unique_ptr<os::DynamicLibrary>> keptModules_;
};

// The console's plug-ins manager, created on first use.
PluginsManager& GetPluginsManager();
// Unloads every plug-in and destroys the manager (application exit).
void DestroyPluginsManager();
