#include "console/dialogs/server/client_authentication_ctrl.h"

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/server_authentication.h"

void ClientAuthenticationCtrl::AddLayout() {
  AddLinkGroup("IDS_HOST_CFG_PAGE_CLIENT_GRP_LOCATION", "IDS_HOST_CFG_PAGE_CTRLCLIENTINTERFACE_ACTION_MODIFY_LOCATION",
               kModifyLocation);
  AddProperty(0, "IDS_HOST_CFG_PAGE_CLIENT_CTRLINTERFACE_HOST", "", true);
  AddProperty(1, "IDS_HOST_CFG_PAGE_CLIENT_CTRLINTERFACE_PORT", "", true);
  AddLinkGroup("IDS_HOST_CFG_PAGE_CLIENT_GRP_AUTHENTICATION", "IDS_HOST_CFG_PAGE_CTRLINTERFACE_ACTION_MODIFY_LOCATION",
               kModifyAuthentication);
  AddProperty(2, "IDS_HOST_CFG_PAGE_CLIENT_AUTH_TYPE", "", true);
  AddProperty(3, "IDS_HOST_CFG_PAGE_CLIENT_AUTH_CHAP_SRV_USER_NAME", "", true);
  AddProperty(4, "IDS_HOST_CFG_PAGE_CLIENT_AUTH_CHAP_CLI_USER_NAME", "", true);
  AddLinkGroup("IDS_HOST_CFG_PAGE_CLIENT_GRP_ADVANCED_PARAMETERS", "IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_ENABLE",
               kSwitchAutoConnection);
  AddPropertyEx(5, "IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_PROP_NAME", "", true, nullptr, true, kSwitchAutoConnection);
  TranslateTexts();
}

void ClientAuthenticationCtrl::TranslateTexts() {
  kinds_.Translate();
  enabled_ = Text("IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_ENABLED");
  disabled_ = Text("IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_DISABLED");
  enable_ = Text("IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_ENABLE");
  disable_ = Text("IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_DISABLE");
}

void ClientAuthenticationCtrl::Fill(const SnapinItem& serverItem) {
  const SharedPtr<Connection>& connection = serverItem.GetConnection();
  if (connection.Get() == nullptr) return;
  const HostID server = connection->GetHostID();
  SetPropertyValue(0, HostLocationText(server));
  SetPropertyValue(1, server.GetPort().GetValueText());
  const ServerAuthentication& login = *connection->GetAuthentication();
  const bool chap = login.GetType() == 2 || login.GetType() == 3;
  SetPropertyVisible(3, chap);
  SetPropertyVisible(4, login.GetType() == 3);
  if (chap) SetPropertyValue(3, login.GetCHAPDescriptor().GetLocalName());
  if (login.GetType() == 3) SetPropertyValue(4, login.GetCHAPDescriptor().GetPeerName());
  SetPropertyValue(2, kinds_.Of(login.GetType()));
  // The console's own way to the server changes only while it is not connected.
  const bool connected = connection->GetState() == Connection::kConnected;
  SetGroupLinkVisible(kModifyLocation, !connected);
  SetGroupLinkVisible(kModifyAuthentication, !connected);
  SetPropertyValue(5, connection->IsAutoconnect() ? enabled_ : disabled_);
  SetGroupLinkText(kSwitchAutoConnection, connection->IsAutoconnect() ? disable_ : enable_);
}
