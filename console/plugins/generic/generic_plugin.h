#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/plugins/loader/plugin.h"
#include "console/plugins/named_commands/server_command.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/language_data_provider.h"
#include "platform/ui/images/image.h"

namespace os {
class DynamicLibrary;
}
namespace xml {
class XmlElement;
class XmlNodeList;
}
class CXMLLanguageSet;
class CommandConfiguration;
class ConsoleCommand;
class IWizardPage;
class DialogDescriptor;
class DeviceContextMenuSpecification;
class DeviceStateSpecification;
class DeviceViewSpecification;
class WizardCommandDescriptor;
class WizardDescriptor;
struct WizardStepResult;

// The plug-in that a plug-in description becomes: it keeps what the description declares (icons,
// device types, creation steps, states, views, context menus, wizards) and answers the console
// from it. Made by the loaders (LoadPluginFromDllResource, LoadPluginFromXmlFile) or filled in
// code (the unknown plug-in); owned by the plug-in manager. User-interface thread (or the
// start-up loader thread while the UI thread waits). Its content does not change after loading
// except the current language and the localised texts.
class GenericPlugin : public IPlugin, public ILanguageDataProvider, public IPluginGenericExtension {
 public:
  // The plug-in number whose devices are mirrored devices.
  static constexpr int kMirroredDevicePluginId = 11121;

  // One `device` of `devices`.
  struct DeviceInfo {
    int deviceGroup = 11;
    std::string deviceType, symName, typeCaption, description;
    std::string smallIconId, smallIconWarning, smallIconError, smallIconNonAttached;
    std::string largeIconId, largeIconWarning, largeIconError, largeIconNonAttached;
    std::string moduleId, contextMenuId;
    bool isPhysical = false;
  };
  // One `parameter` of a creation step.
  struct StepCreationInfoParam {
    std::string name, value;
  };
  // One `stepSpecification` of `deviceCreation`.
  struct StepCreationInfo {
    std::string id, labelId, descriptionId, wizardName;
    int sysGroup = 0;
    int priority = 1;
    std::string commandName;
    std::vector<SharedPtr<StepCreationInfo>> steps;
    std::vector<SharedPtr<StepCreationInfoParam>> parameters;
  };

  GenericPlugin();
  ~GenericPlugin() override;
  GenericPlugin(const GenericPlugin&) = delete;
  GenericPlugin& operator=(const GenericPlugin&) = delete;

  // The root's identity (uid, version, description, name).
  void SetIdentity(int uid, const std::string& version, const std::string& name,
                   const std::string& description);
  // Reads the sections of a description in a fixed order whatever their order in the document;
  // `module` is null for a description file. Never fails: what it cannot use is skipped.
  void LoadDescription(const xml::XmlElement& root, const std::string& folder,
                       const os::DynamicLibrary* module);
  // Appends one step per element to `target`, recursing into groups (steps without a wizard).
  void ReadCreationSteps(const xml::XmlNodeList& elements,
                         std::vector<SharedPtr<StepCreationInfo>>& target) const;
  // Adds the "Localizations/Language_*.xml" files of `folder`; 0.
  int LoadLanguageFiles(const std::string& folder);
  // Adds one language given as XML text; 0.
  int LoadLanguageText(const std::string& text);
  // Puts the icons of the menu's items into the console's menu images under their command ids.
  void RegisterMenuIcons(const DeviceContextMenuSpecification& menu) const;

  // The key's text in the plug-in's current language, else the console's text for it.
  std::string GetText(const std::string& key) const override;

  // IPlugin.
  int Initialize(IConsole* console) override;
  void Uninitialize() override;
  int GetInfo(IPluginInfoRegistrator* registrator) override;
  int RegisterDeviceTypes(IDeviceInfoRegistrator* registrator) override;
  int RegisterCreationSteps(int group, IDeviceSpecificationsRegistrator* registrator,
                            bool wizardStepsOnly) override;
  int RegisterDeviceViews(IDeviceViewSpecificationsRegistrator* registrator) override;
  int GetWizardInfo(const std::string& wizardName,
                    std::pair<std::string, std::string>& info) override;
  int PrepareNewDevice(IWizardExecutionContext* context, std::string& deviceName,
                       std::string& summary, ui::Image& largeIcon) override;
  int GetCreatedDevice(IWizardExecutionContext* context, std::string& deviceName,
                       std::string& targetName, ui::Image& icon) override;
  int BuildContextMenu(const IDevice* device, IContextMenuRegistrator* registrator) override;
  int GetLanguageDataProvider(const ILanguageDataProvider** provider) override;
  // A described dialog over the dialog description of that name, with the plug-in's texts.
  int CreateDialog(const std::string& name, IWizardDialog** dialog) override;
  int GetContextErrorMessage(IWizardExecutionContext* context, std::string& text) override;
  int PrepareAddDeviceCommand(IWizardExecutionContext* context, LVCommandBuilder& command) override;
  int TakeAddDeviceResponse(IWizardExecutionContext* context, const CLVResponse& reply,
                            bool& taken) override;
  int OnMenuCommand(const HostID& server, IDevice* device, int commandId, bool& handled) override;
  // One generic page per page of the named wizard description, in order, but those hidden;
  // the pages built before go. 0, also for a name it does not describe (then no page).
  int RegisterWizardPages(const std::string& wizardName, IWizardExecutionContext* context,
                          IWizardPagesRegistrator* registrator,
                          const std::vector<std::string>* hiddenPages) override;
  // The configuration pages of the named console command, built anew (the previous ones go).
  int AddCommandPages(const std::string& command, IWizardExecutionContext* context,
                      IWizardPagesRegistrator* registrator) override;
  int RunConsoleCommand(const HostID& server, IDevice* device, IConsoleCommand* command,
                        IConsoleCommandParameters* parameters, IConsoleCommandResult* result) override;
  IConsoleCommand* GetConsoleCommand(const std::string& name) override;
  void SetLanguage(const std::string& language) override;
  int GetDeviceState(const std::string& deviceType, const IParameters* device, int& kind,
                     ui::Image& smallIcon, ui::Image& largeIcon, std::string& description) override;
  // The mirrored-device plug-in's built-in functions and permission reactions; the other
  // plug-ins know none.
  int GetFunctionValue(const IParameters* device, const std::string& function, std::string& text) override;
  int EvaluateStateFunction(const IParameters* device, const std::string& function,
                            const std::string& param1, const std::string& param2, bool& holds) override;
  IConsoleNotificationsController* GetNotificationsController() override;
  int GetGenericExtension(IPluginGenericExtension** extension) override;

  // IPluginGenericExtension. For the mirrored-device plug-in both wizard turns also write the
  // partner access rules of the wizard's nodes (GenericPluginExtensions::HA::ConfigureReplicationRules):
  // at the end of the turn before the addition, where a failure of it is the turn's result, and
  // at the start of the finished wizard's, where its result is not used.
  void OnWizardFinished(IWizardExecutionController* controller) override;
  WizardStepResult OnWizardBeforeAddDevice(IWizardExecutionController* controller) override;
  void ReleasePages() override;
  // The handler of the device's module number: RAM disks 11111, image files 11115, REZ 11117,
  // mirrored devices 11121 and 11124, deduplicated disks 11122, 11125 and 11126; other numbers
  // have none.
  void RunNamedCommand(const std::string& name, const HostID& server, IDevice* device, bool& handled) override;
  // The named commands of a device kind by its module number; empty for a kind without any.
  static NamedCommands::Table NamedCommandsOf(unsigned module);
  void OnPartnerChanged(IPlugin* plugin, const std::string& text, const IParameters* source, bool& removed) override;

  // What a menu command id runs: the named callback of its item (or, when no item has the id,
  // sub-item), else the name of its console command. False when no menu holds the id.
  struct MenuAction {
    std::string callbackId;
    std::string command;
  };
  bool FindMenuAction(int commandId, MenuAction& action) const;
  // Whether a menu entry of `device` that names `callback` (null: none) or else the console
  // command `command` has something to run: a named command of the device's kind, or a console
  // command of this plug-in. An entry without one is offered greyed.
  bool RunsMenuEntry(const SharedPtr<std::string>& callback, const std::string& command, const IDevice& device);

  // The icon table, and the icon of an id (null for an empty or unknown id).
  void SetIcon(const std::string& id, const ui::Image& icon);
  ui::Image GetIcon(const std::string& id) const;
  // The first device description of the type, case ignored; null when none.
  const DeviceInfo* FindDeviceInfo(const std::string& deviceType) const;
  void AddDeviceInfo(const DeviceInfo& info);
  void AddViewSpecification(const SharedPtr<DeviceViewSpecification>& view);
  const WizardDescriptor* FindWizard(const std::string& name) const;

  int GetUid() const { return uid_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetVersion() const { return version_; }
  const std::string& GetDescription() const { return description_; }
  IConsole* GetConsole() const { return console_; }
  const std::vector<SharedPtr<DeviceInfo>>& GetDeviceInfos() const { return devices_; }
  const std::vector<SharedPtr<StepCreationInfo>>& GetCreationSteps() const { return steps_; }
  const std::vector<SharedPtr<DeviceViewSpecification>>& GetViews() const { return views_; }
  const std::map<std::string, SharedPtr<DeviceContextMenuSpecification>>& GetMenus() const {
    return menus_;
  }
  // The valid states of a device type (exact text), in document order; null when none.
  const std::vector<SharedPtr<DeviceStateSpecification>>* GetStates(const std::string& deviceType) const;
  const std::string& GetCurrentLanguage() const;

 private:
  void LoadIcons(const xml::XmlElement& root, const std::string& folder,
                 const os::DynamicLibrary* module);
  void LoadDevices(const xml::XmlElement& root);
  void LoadStates(const xml::XmlElement& root);
  void LoadViews(const xml::XmlElement& root);
  void LoadMenus(const xml::XmlElement& root);
  void LoadDialogs(const xml::XmlElement& root);
  void LoadCommands(const xml::XmlElement& root);
  void LocalizeCommands();
  void LoadWizards(const xml::XmlElement& root);
  bool StepFits(const StepCreationInfo& step, int group) const;
  void RegisterSteps(const std::vector<SharedPtr<StepCreationInfo>>& steps,
                     IDeviceSpecificationsRegistrator* registrator, int group, bool testGroup,
                     bool wizardStepsOnly);
  const DeviceInfo* FindDeviceInfoOfWizard(IWizardExecutionContext* context) const;
  // Runs the console command a wizard command names, with its parameters read from the
  // wizard's context, on the context's server and device; false when this plug-in has no such
  // console command (then nothing runs).
  bool RunWizardCommand(const WizardCommandDescriptor& descriptor, IWizardExecutionContext& context,
                        IConsoleCommandResult& result);
  // The mirrored-device plug-in's own turn of either wizard turn; success for every other one.
  WizardStepResult MirrorWizardTurn(IWizardExecutionController& controller);

  IConsole* console_ = nullptr;
  std::map<std::string, ui::Image> icons_;
  std::unique_ptr<CXMLLanguageSet> languages_;
  std::string version_;
  int uid_ = 0;
  std::string firstText_;
  std::string description_;
  std::string name_;
  std::map<std::string, SharedPtr<DeviceContextMenuSpecification>> menus_;
  std::map<std::string, SharedPtr<DialogDescriptor>> dialogs_;
  std::map<std::string, SharedPtr<ConsoleCommand>> commands_;
  // The configuration pages of the commands that have them, by the command's name.
  std::map<std::string, SharedPtr<CommandConfiguration>> configurations_;
  // The pages built last for a described wizard or a command's configuration sheet.
  std::vector<std::unique_ptr<IWizardPage>> pages_;
  std::map<std::string, SharedPtr<WizardDescriptor>> wizards_;
  std::vector<SharedPtr<DeviceInfo>> devices_;
  std::vector<SharedPtr<StepCreationInfo>> steps_;
  std::vector<SharedPtr<DeviceViewSpecification>> views_;
  std::map<std::string, SharedPtr<std::vector<SharedPtr<DeviceStateSpecification>>>> states_;
  std::unique_ptr<IConsoleNotificationsController> mirrorNotifications_;
};

// How the plug-ins find each other by number (a property function of another plug-in, the
// icon of a created device): the plug-in manager installs its lookup. Null: none found.
using PluginLookup = IPlugin* (*)(unsigned uid);
void SetPluginLookup(PluginLookup lookup);
IPlugin* LookupPlugin(unsigned uid);

// The next free name of a prefix: the prefix followed by one more than the largest number that
// follows it in `existing` (leading digits of the rest, 0 when none), or 1.
std::string GenerateDeviceName(const std::string& prefix, const std::vector<std::string>& existing);
// A new "DiskID": a random number from 0 to 32767 as eight upper-case hexadecimal digits.
std::string NewDiskId();
