// The mirrored-device plug-in's reactions to CHAP permission changes: a server that carries
// mirrored devices is warned that its partners' authentication must be changed too. The
// reactions never refuse a change. UI thread (the console sends its notifications there).
#pragma once

#include "console/plugins/loader/plugin.h"

class ILanguageDataProvider;

namespace GenericPluginExtensions::HA {

// Whether one device of one of the server's targets is a mirrored device ("DeviceType", case
// ignored); devices without a target are not looked at. False for a null server.
bool HasMirroredDevice(const IConnection* server);

// Each reaction may warn (in the plug-in's own texts, through `plugin`) and then accepts the
// change: it returns what the result's accept gives, true.
bool OnBeforePermissionAdded(const ILanguageDataProvider& plugin, const ConsoleNotificationContext& context,
                             ConsoleNotificationResult& result);
// Warns when the server carries a mirrored device and the console's model lists no CHAP
// permission for the context's target (or, without a target, no server-wide one).
bool OnPermissionAdded(const ILanguageDataProvider& plugin, const ConsoleNotificationContext& context,
                       ConsoleNotificationResult& result);
// Warn whenever the server carries a mirrored device.
bool OnPermissionChanged(const ILanguageDataProvider& plugin, const ConsoleNotificationContext& context,
                         ConsoleNotificationResult& result);
bool OnPermissionRemoved(const ILanguageDataProvider& plugin, const ConsoleNotificationContext& context,
                         ConsoleNotificationResult& result);

// The plug-in's handler of the console's notifications: events 1, 2, 4 and 6 with an object go
// to the reactions above, anything else is let through untouched. Holds `plugin`, which must
// outlive it.
class PermissionNotifications : public IConsoleNotificationsController {
 public:
  explicit PermissionNotifications(const ILanguageDataProvider& plugin) : plugin_(plugin) {}
  void Notify(int eventCode, ConsoleNotificationContext* context, void* object,
              ConsoleNotificationResult* result) override;

 private:
  const ILanguageDataProvider& plugin_;
};

}  // namespace GenericPluginExtensions::HA
