#include "console/dialogs/server/server_event_popup_config.h"

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/services/options/options_notification.h"
#include "foundation/values/host_id/host_id.h"

void ServerEventPopUpConfig::AddLayout() {
  AddGroup("IDS_HOST_CFG_PAGE_CLIENT_GRP_OPTIONS", true);
  AddProperty(0, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_SHOW", "", true);
  AddGroup("IDS_HOST_CFG_PAGE_CLIENT_GRP_TYPE", true);
  AddProperty(1, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_INFO", "", true);
  AddProperty(2, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_WARNING", "", true);
  AddProperty(4, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_ERROR", "", true);
}

void ServerEventPopUpConfig::Fill(const SnapinItem& serverItem) {
  const HostID server = serverItem.GetHostID();
  const std::string key = server.GetHostName().empty() ? server.GetIPAddressText() : server.GetHostName();
  const OptionsNotification::PopupSettings settings =
      GetConfigurationManager().GetNotificationOptions().GetPopupSettings(key);
  const bool shown = settings.show == 1;
  const auto yesNo = [&](int32_t flag) {
    return Text(shown && flag == 1 ? "IDS_HOST_CFG_PAGE_EVENT_POPUP_VALUE_YES" : "IDS_HOST_CFG_PAGE_EVENT_POPUP_VALUE_NO");
  };
  SetPropertyValue(0, yesNo(1));
  SetPropertyValue(1, yesNo(settings.info));
  SetPropertyValue(2, yesNo(settings.warning));
  SetPropertyValue(4, yesNo(settings.error));
}
