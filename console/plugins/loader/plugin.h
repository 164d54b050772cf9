#pragma once

#include <string>
#include <utility>
#include <vector>

class HostID;
class IConsole;
class IConsoleCommand;
class IConsoleCommandParameters;
class IConsoleCommandResult;
class IConnection;
class IContextMenuRegistrator;
class IDevice;
class IDeviceInfoRegistrator;
class IDeviceSpecificationsRegistrator;
class IDeviceViewSpecificationsRegistrator;
class ILanguageDataProvider;
class IParameters;
class IPlugin;
class IPluginInfoRegistrator;
class ITarget;
class IWizardDialog;
class IWizardExecutionContext;
class IWizardExecutionController;
struct OperationRemoteHostParameters;
struct WizardStepResult;
class IWizardPagesRegistrator;
class LVCommandBuilder;
class CLVResponse;
namespace ui {
class Image;
}

// What the console's front controller tells the plug-ins (an event with its context) and the
// answer it collects: a plug-in clears the go-on flag to stop the event. The context
// names the server's connection and the target concerned (null when none); the plug-in does
// not own them, and they live for the notification only.
class ConsoleNotificationContext {
 public:
  ConsoleNotificationContext() = default;
  ConsoleNotificationContext(const IConnection* connection, const ITarget* target)
      : connection_(connection), target_(target) {}
  virtual ~ConsoleNotificationContext() = default;
  const IConnection* GetConnection() const { return connection_; }
  const ITarget* GetTarget() const { return target_; }

 private:
  const IConnection* connection_ = nullptr;
  const ITarget* target_ = nullptr;
};

class ConsoleNotificationResult {
 public:
  virtual ~ConsoleNotificationResult() = default;
  bool GetGoOn() const { return goOn_; }
  void SetGoOn(bool goOn) { goOn_ = goOn; }

 private:
  bool goOn_ = true;
};

// A plug-in's handler of console notifications.
class IConsoleNotificationsController {
 public:
  virtual ~IConsoleNotificationsController() = default;
  virtual void Notify(int eventCode, ConsoleNotificationContext* context, void* argument,
                      ConsoleNotificationResult* result) = 0;
};

// What a plug-in built from a description adds for the wizards that run its descriptions.
class IPluginGenericExtension {
 public:
  virtual ~IPluginGenericExtension() = default;
  // The wizard of `controller` has finished: runs the first console command its
  // "onWizardFinished" section selects (a failure is shown); nothing for a null controller.
  virtual void OnWizardFinished(IWizardExecutionController* controller) = 0;
  // The wizard of `controller` is about to add its device: its "onWizardBeforeAddDevice"
  // validators and commands (a command's result values go into the wizard's parameters), then
  // the plug-in's own check. A failure carries step -1 (stay on the page) or 98 (the error page).
  virtual WizardStepResult OnWizardBeforeAddDevice(IWizardExecutionController* controller) = 0;
  // Destroys the windows of the pages the plug-in built last and forgets them.
  virtual void ReleasePages() = 0;
  // The plug-in's check before a coded wizard sends the creation of its device (the add-DD-device
  // wizard). True goes on, unless `step` is -3: then the wizard goes straight to its finish page.
  // False stops the creation: `step` says where the wizard goes (98 its error page, -1 stays) and
  // `message` and `details` tell why. A plug-in checks nothing by default.
  virtual bool CheckBeforeCreate(IWizardExecutionController* /*controller*/, int& /*step*/,
                                 std::string& /*message*/, std::string& /*details*/) {
    return true;
  }
  // Runs the named command `name` (a context-menu item's callback id) for the device of
  // `server`, by the device's kind; `handled` is set when one ran that asks for the server's
  // refresh. Nothing for an empty name or a null device.
  virtual void RunNamedCommand(const std::string& name, const HostID& server, IDevice* device, bool& handled) = 0;
  // After a wizard of `plugin` switched a mirrored device's partner: with a non-empty `text`,
  // the old partner's target and device named by the source's "partnerOldTarget",
  // "oldPartnerHostName", "oldPartnerPortNumber", "oldPartnerUserName" and "oldPartnerPassword"
  // are removed; `removed` is set when the device went. Nothing for other plug-ins.
  virtual void OnPartnerChanged(IPlugin* plugin, const std::string& text, const IParameters* source,
                                bool& removed) = 0;
};

// A console plug-in: it declares device types, creation steps, property views, states and
// context menus, and answers for the devices of its types. The plug-in loader owns it (or its
// module does) and calls it on the UI thread, or on the start-up loader thread while the UI
// thread waits. Every operation that returns an int returns 0 for success. The operations with
// a body are the answers of a plug-in that declares nothing of that kind.
class IPlugin {
 public:
  // Receives the console, which outlives the plug-in; the result is unused.
  virtual int Initialize(IConsole* console) = 0;
  // Forgets the console.
  virtual void Uninitialize() = 0;
  // Tells the registrator the plug-in's first text, version, number, name and description.
  virtual int GetInfo(IPluginInfoRegistrator* registrator) = 0;
  virtual int RegisterDeviceTypes(IDeviceInfoRegistrator*) { return 0; }
  // The creation steps that fit device group `group` (11: every group); with `wizardStepsOnly`
  // a group of steps is not registered itself, its wizard steps go to its parent.
  virtual int RegisterCreationSteps(int, IDeviceSpecificationsRegistrator*, bool) { return 0; }
  virtual int RegisterDeviceViews(IDeviceViewSpecificationsRegistrator*) { return 0; }
  // Builds the configuration pages of the named console command and hands them to
  // `registrator`; the plug-in keeps them until it builds pages again.
  virtual int AddCommandPages(const std::string&, IWizardExecutionContext*,
                              IWizardPagesRegistrator*) {
    return 0;
  }
  // Builds the pages of the plug-in's described wizard of that name, leaving out those whose
  // name is in `hiddenPages` (case ignored; null hides none), and hands them to `registrator`
  // in order; the pages it built before go. Not 0 when the plug-in builds no wizard pages at
  // all (the default).
  virtual int RegisterWizardPages(const std::string&, IWizardExecutionContext*, IWizardPagesRegistrator*,
                                  const std::vector<std::string>* /*hiddenPages*/) {
    return 1;
  }
  // A new described dialog of that name in `*dialog`; unchanged for an empty or unknown name.
  virtual int CreateDialog(const std::string&, IWizardDialog**) { return 0; }
  // The device type and default help id of the named wizard; unchanged when it has none.
  virtual int GetWizardInfo(const std::string&, std::pair<std::string, std::string>&) { return 0; }
  // The new device's name (generated and stored as "DeviceName" when the context has none), a
  // summary of the wizard's values and the large icon of its type.
  virtual int PrepareNewDevice(IWizardExecutionContext*, std::string&, std::string&, ui::Image&) {
    return 0;
  }
  // The created device's name, its target and its icon.
  virtual int GetCreatedDevice(IWizardExecutionContext*, std::string&, std::string&, ui::Image&) {
    return 0;
  }
  // What the error page shows of a failed creation: the failure's text, the page's title,
  // label and bottom line, and an icon; each left empty where the plug-in has nothing to add.
  virtual int GetErrorInfo(IWizardExecutionContext*, std::string&, std::string&, std::string&, std::string&,
                           ui::Image&) {
    return 0;
  }
  // Adds the menu of the device's type to `registrator`; nothing when either is null.
  virtual int BuildContextMenu(const IDevice*, IContextMenuRegistrator*) { return 0; }
  // An object of the plug-in's own for the device's tree item; null from most plug-ins.
  virtual int GetDeviceItemObject(void** object) {
    *object = nullptr;
    return 0;
  }
  virtual int GetLanguageDataProvider(const ILanguageDataProvider** provider) {
    *provider = nullptr;
    return 0;
  }
  // The plug-in's extension for described wizards; null from a plug-in that builds no pages.
  virtual int GetGenericExtension(IPluginGenericExtension** extension) {
    *extension = nullptr;
    return 0;
  }
  // The plug-in's handler of the coded wizards' execution: its OnWizardFinished takes the sheet
  // at the execution step, its CheckBeforeCreate comes before a coded wizard creates its device.
  // None by default.
  virtual int GetExecutionHandler(IPluginGenericExtension** handler) {
    *handler = nullptr;
    return 0;
  }
  // The context's "CONTEXT_ERROR_MESSAGE".
  virtual int GetContextErrorMessage(IWizardExecutionContext*, std::string&) { return 0; }
  // Runs the plug-in's named page check `command` for a wizard page being left (with the host
  // part of the validator, null without one); 0 passes, anything else refuses, with the
  // plug-in's text in `message` when it gives one. A plug-in offers no checks by default.
  virtual int RunCallbackValidator(const std::string& /*command*/, IWizardExecutionController*,
                                   const OperationRemoteHostParameters*, std::string& /*message*/) {
    return 1;
  }
  // Whether the device may be removed (true unless the plug-in objects), with a text saying why.
  virtual int CanRemoveDevice(const std::string&, const std::string&, const std::string&,
                              const std::string&, bool& permitted, std::string&) {
    permitted = true;
    return 0;
  }
  // Fills the add command of the wizard's device: its name, the wizard's generated parameters,
  // a fresh "DiskID" and, for "add", the module id of the wizard's device type.
  virtual int PrepareAddDeviceCommand(IWizardExecutionContext*, LVCommandBuilder&) { return 0; }
  // Completes a device that a coded wizard created (the add-DD-device wizard) and says whether it
  // is ready for use; a plug-in that has nothing to complete leaves `ready` true.
  virtual int CompleteDevice(IWizardExecutionContext*, IDevice*, bool& ready) {
    ready = true;
    return 0;
  }
  // Stores the reply's target, device name and id into the context; `taken` is set.
  virtual int TakeAddDeviceResponse(IWizardExecutionContext*, const CLVResponse&, bool& taken) {
    taken = true;
    return 0;
  }
  // A number the plug-in reports for its devices in `value`; 0 from a plug-in that reports none.
  virtual int QueryDeviceValue(int& value) {
    value = 0;
    return 0;
  }
  // Runs the menu command `commandId` for the device; `handled` when the plug-in ran it.
  virtual int OnMenuCommand(const HostID&, IDevice*, int, bool& handled) {
    handled = false;
    return 0;
  }
  // Runs a console command for the server and, when given, the device (its type as
  // "CtxDeviceType") through the console, with a progress dialog; null parameters or result are
  // made for the run. 0, or -1 after the failure of state 3 or 4 was shown.
  virtual int RunConsoleCommand(const HostID&, IDevice*, IConsoleCommand*, IConsoleCommandParameters*,
                                IConsoleCommandResult*) {
    return 0;
  }
  // The console command of that name; null when the plug-in declares none.
  virtual IConsoleCommand* GetConsoleCommand(const std::string&) { return nullptr; }
  // A property value the plug-in computes itself; `text` unchanged when it computes none.
  virtual int GetFunctionValue(const IParameters*, const std::string&, std::string&) { return 0; }
  // A state function of the plug-in's descriptions; `holds` false when it knows none.
  virtual int EvaluateStateFunction(const IParameters*, const std::string&, const std::string&,
                                    const std::string&, bool& holds) {
    holds = false;
    return 0;
  }
  virtual void SetLanguage(const std::string& language) = 0;
  // The first declared state of `deviceType` that `device` is in: its kind, icons and
  // description; kind 0, null small icon and empty description when none matches (the large
  // icon is then left as it was).
  virtual int GetDeviceState(const std::string&, const IParameters*, int& kind, ui::Image&,
                             ui::Image&, std::string& description) {
    kind = 0;
    description.clear();
    return 0;
  }
  // The plug-in's handler of console notifications, or null.
  virtual IConsoleNotificationsController* GetNotificationsController() { return nullptr; }
  virtual ~IPlugin() = default;
};

// The factory a plug-in module exports under the name "LoadPlugin": stores a new plug-in in
// `*plugin` (set to null before the call). Its return value is not used.
using LoadPluginFunction = int (*)(IPlugin** plugin);
inline constexpr const char* kLoadPluginExport = "LoadPlugin";
