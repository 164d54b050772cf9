#include "console/dialogs/server/server_configuration_pane.h"

#include "console/controller/snapin_item.h"
#include "console/dialogs/server/dialog_text.h"
#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/values/host_id/host_id.h"

bool ServerConfigurationPane::Create(ui::Window* parent, int id, ui::Point origin) {
  if (!ConsolePropertiesPane::Create(parent, id, ui::Rect{origin.x, origin.y, origin.x, origin.y})) return false;
  AddLayout();
  ConsolePropertiesPane::Localize();
  SetLabelColumnWidth(GetConfigurationManager().GetViewOptions().GetHostConfigurationPageOptions().GetControlWidth());
  return true;
}

void ServerConfigurationPane::Refresh(const SharedPtr<SnapinItem>& serverItem) {
  item_ = serverItem;
  if (item_.Get() != nullptr) Fill(*item_);
  Render();
}

void ServerConfigurationPane::Localize() {
  ConsolePropertiesPane::Localize();
  TranslateTexts();
  if (item_.Get() != nullptr) Refresh(item_);
}

std::string ServerConfigurationPane::Text(const char* key) { return DialogText(key); }

void AuthenticationKindTexts::Translate() {
  texts_[0] = DialogText("IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_AN");
  texts_[1] = DialogText("IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_BASIC");
  texts_[2] = DialogText("IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_CHAP");
  texts_[3] = DialogText("IDS_CONSOLE_PAGE_HOST_CONFIG_CTRLINTERFACE_AUTH_M_CHAP");
}

std::string AuthenticationKindTexts::Of(int kind) const {
  return kind >= 0 && kind <= 3 ? texts_[kind] : std::string();
}

std::string HostLocationText(const HostID& server) {
  const std::string address = server.GetIPAddress().IsEmpty() ? std::string() : server.GetIPAddressText();
  if (server.GetHostName().empty()) return address;
  if (address.empty()) return server.GetHostName();
  return server.GetHostName() + "( " + address + " )";
}
