#include "console/plugins/mirror/permission_warnings.h"

#include <string>

#include "console/model/device_interfaces.h"
#include "console/model/iconnection.h"
#include "console/model/permission.h"
#include "console/plugins/mirror/partner_status.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"

namespace GenericPluginExtensions::HA {
namespace {

constexpr char kTargetWarning[] = "IDS_WRN_MSG_TARGET_PERMISSION_CHANGED_PLEASE_CHANGE_PARTHNER_AUTH";
constexpr char kHostWarning[] = "IDS_WRN_MSG_HOST_PERMISSION_CHANGED_PLEASE_CHANGE_PARTHNER_AUTH";

// The event codes the console sends around a CHAP permission.
constexpr int kBeforeAdded = 1;
constexpr int kAdded = 2;
constexpr int kChanged = 4;
constexpr int kRemoved = 6;

template <typename List>
bool HasChapPermission(const List& list, int count, IPermission* (List::*at)(int) const) {
  for (int i = 0; i < count; ++i) {
    const IPermission* permission = (list.*at)(i);
    if (permission != nullptr && permission->GetAuthenticationType() == Permission::kTypeChap) return true;
  }
  return false;
}

bool ListsChapPermission(const ConsoleNotificationContext& context) {
  if (const ITarget* target = context.GetTarget(); target != nullptr) {
    return HasChapPermission(*target, target->GetPermissionCount(), &ITarget::GetPermission);
  }
  const IConnection& server = *context.GetConnection();
  return HasChapPermission(server, server.GetPermissionCount(), &IConnection::GetPermissionAt);
}

void Warn(const ILanguageDataProvider& plugin, const ConsoleNotificationContext& context) {
  const char* key = context.GetTarget() != nullptr ? kTargetWarning : kHostWarning;
  GetNotificationManager().ShowWarning("", plugin.GetText(key), "");
}

bool Accept(ConsoleNotificationResult& result) {
  result.SetGoOn(true);
  return result.GetGoOn();
}

}  // namespace

bool HasMirroredDevice(const IConnection* server) {
  if (server == nullptr) return false;
  for (int t = 0; t < server->GetTargetCount(); ++t) {
    const ITarget* target = server->GetTargetAt(t);
    for (int d = 0; target != nullptr && d < target->GetDeviceCount(); ++d) {
      const IDevice* device = target->GetDevice(d);
      if (device != nullptr && EqualsIgnoringCase(device->GetParameter("DeviceType"), kMirroredDeviceType)) return true;
    }
  }
  return false;
}

bool OnBeforePermissionAdded(const ILanguageDataProvider&, const ConsoleNotificationContext&,
                             ConsoleNotificationResult& result) {
  return Accept(result);
}

bool OnPermissionAdded(const ILanguageDataProvider& plugin, const ConsoleNotificationContext& context,
                       ConsoleNotificationResult& result) {
  if (HasMirroredDevice(context.GetConnection()) && !ListsChapPermission(context)) Warn(plugin, context);
  return Accept(result);
}

bool OnPermissionChanged(const ILanguageDataProvider& plugin, const ConsoleNotificationContext& context,
                         ConsoleNotificationResult& result) {
  if (HasMirroredDevice(context.GetConnection())) Warn(plugin, context);
  return Accept(result);
}

bool OnPermissionRemoved(const ILanguageDataProvider& plugin, const ConsoleNotificationContext& context,
                         ConsoleNotificationResult& result) {
  return OnPermissionChanged(plugin, context, result);
}

void PermissionNotifications::Notify(int eventCode, ConsoleNotificationContext* context, void* object,
                                     ConsoleNotificationResult* result) {
  if (context == nullptr || object == nullptr || result == nullptr) return;
  switch (eventCode) {
    case kBeforeAdded: OnBeforePermissionAdded(plugin_, *context, *result); break;
    case kAdded: OnPermissionAdded(plugin_, *context, *result); break;
    case kChanged: OnPermissionChanged(plugin_, *context, *result); break;
    case kRemoved: OnPermissionRemoved(plugin_, *context, *result); break;
    default: break;
  }
}

}  // namespace GenericPluginExtensions::HA
