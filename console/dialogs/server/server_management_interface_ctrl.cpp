#include "console/dialogs/server/server_management_interface_ctrl.h"

#include "console/model/connection.h"
#include "console/model/server_control_interface.h"
#include "console/tree/snapin_item.h"

void ServerManagementInterfaceCtrl::AddLayout() {
  AddLinkGroup("IDS_HOST_CFG_PAGE_CTRLINTERFACE_GRP_LOCATION", "IDS_HOST_CFG_PAGE_CTRLINTERFACE_ACTION_MODIFY_LOCATION",
               kModifyInterface);
  AddProperty(0, "IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_IP", "", true);
  AddProperty(1, "IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_PORT", "", true);
  AddLinkGroup("IDS_HOST_CFG_PAGE_CTRLINTERFACE_GRP_AUTHENTICATION", "IDS_HOST_CFG_PAGE_CTRLINTERFACE_ACTION_MODIFY_AUTH",
               kModifyAuthentication);
  AddProperty(2, "IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_TYPE", "", true);
  AddProperty(3, "IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_USER", "", true);
  AddProperty(4, "IDS_HOST_CFG_PAGE_CTRLINTERFACE_AUTH_CHAP_SRV_USER_NAME", "", true);
  AddProperty(5, "IDS_HOST_CFG_PAGE_CLIENT_AUTH_CHAP_CLI_USER_NAME", "", true);
  TranslateTexts();
}

void ServerManagementInterfaceCtrl::TranslateTexts() {
  basic_ = Text("IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_BASIC");
  anonymous_ = Text("IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_AN");
  chap_ = Text("IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_CHAP");
  mutualChap_ = Text("IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_M_CHAP");
}

void ServerManagementInterfaceCtrl::Fill(const SnapinItem& serverItem) {
  const SharedPtr<Connection>& connection = serverItem.GetConnection();
  if (connection.Get() == nullptr) return;
  const ServerControlInterface& control = *connection->GetControlInterface();
  SetPropertyValue(0, control.GetAddress().GetValueText());
  SetPropertyValue(1, control.GetPort().GetValueText());
  const int mode = control.GetAuthMode();
  SetPropertyVisible(3, mode == 1);
  SetPropertyVisible(4, mode > 1);
  SetPropertyVisible(5, mode == 3);
  if (mode == 1) {
    SetPropertyValue(2, basic_);
    SetPropertyValue(3, control.GetLogin());
  } else if (mode == 0) {
    SetPropertyValue(2, anonymous_);
  } else {
    SetPropertyValue(4, control.GetCHAPDescriptor().GetLocalName());
    if (mode == 3) SetPropertyValue(5, control.GetCHAPDescriptor().GetPeerName());
    SetPropertyValue(2, mode == 3 ? mutualChap_ : chap_);
  }
}
