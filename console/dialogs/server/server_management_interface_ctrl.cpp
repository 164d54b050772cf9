/*
 * Lays out a server's control interface in two link groups, the address and port in rows 0 and 1
 * and the login in rows 2 to 5. The authentication mode then decides which of the login rows are
 * visible and filled.
 */
#include "console/dialogs/server/server_management_interface_ctrl.h"

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/server_control_interface.h"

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
  // Fill takes the authentication type from kinds_, so its texts are loaded together with the
  // layout.
  TranslateTexts();
}

void ServerManagementInterfaceCtrl::TranslateTexts() { kinds_.Translate(); }

void ServerManagementInterfaceCtrl::Fill(const SnapinItem& serverItem) {
  const SharedPtr<Connection>& connection = serverItem.GetConnection();
  // Returning here leaves the rows as they were, both in text and in visibility.
  if (connection.Get() == nullptr) return;
  const ServerControlInterface& control = *connection->GetControlInterface();
  SetPropertyValue(0, control.GetAddress().GetValueText());
  SetPropertyValue(1, control.GetPort().GetValueText());
  const int mode = control.GetAuthMode();
  // Every mode but anonymous and basic demands a CHAP login.
  const bool chap = mode != 0 && mode != 1;
  SetPropertyVisible(3, mode == 1);
  SetPropertyVisible(4, chap);
  SetPropertyVisible(5, mode == 3);
  if (mode == 1) SetPropertyValue(3, control.GetLogin());
  if (chap) SetPropertyValue(4, control.GetCHAPDescriptor().GetLocalName());
  if (mode == 3) SetPropertyValue(5, control.GetCHAPDescriptor().GetPeerName());
  // Modes 0, 1 and 3 pick the text of their own number. Other modes are CHAP without a peer name
  // and share text 2, so a mode 4 would be shown like mode 2.
  SetPropertyValue(2, kinds_.Of(chap && mode != 3 ? 2 : mode));
}
