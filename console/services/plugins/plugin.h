#pragma once

#include <string>

class ConsoleFrontController;
class DeviceInfoRegistrator;
class DeviceViewSpecificationRegistrator;
class PluginInfo;

// What the console's front controller tells the plug-ins (an event with its context) and the
// answer it collects: a plug-in clears the go-on flag to stop the event.
class ConsoleNotificationContext {
 public:
  virtual ~ConsoleNotificationContext() = default;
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

// A console plug-in: it declares the device types and device views it brings and follows the
// console's language. The plug-in loader owns it (or its module does) and calls it on the UI
// thread, or on the start-up loader thread while the UI thread waits.
class IPlugin {
 public:
  // Receives the console's front controller, which outlives the plug-in; the result is unused.
  virtual int Initialize(ConsoleFrontController* controller) = 0;
  // Forgets the controller.
  virtual void Uninitialize() = 0;
  virtual void GetPluginInfo(PluginInfo* info) = 0;
  // Fills the registrator; 0 on success.
  virtual int RegisterDeviceInfos(DeviceInfoRegistrator* registrator) = 0;
  virtual int RegisterDeviceViewSpecifications(DeviceViewSpecificationRegistrator* registrator) = 0;
  virtual void SetLanguage(const std::string& language) = 0;
  // The plug-in's handler of console notifications, or null.
  virtual IConsoleNotificationsController* GetNotificationsController() = 0;
  virtual ~IPlugin() = default;
};

// The factory a plug-in module exports under the name "LoadPlugin": stores a new plug-in in
// `*plugin` (set to null before the call). Its return value is not used.
using LoadPluginFunction = int (*)(IPlugin** plugin);
inline constexpr const char* kLoadPluginExport = "LoadPlugin";
