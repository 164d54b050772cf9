/*
 * Shows a server's general properties: address, name, port, authentication, login status and, for
 * an appliance, its product version. SetItem keeps the server's id, and UpdateProperties looks the
 * connection up by that id each time and rebuilds the header, the actions and the rows from it.
 * Localize reloads the texts and then refills the rows in the same way.
 */
#include "console/pages/server/host_general_page.h"

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/server_authentication.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/images/image_manager.h"

namespace {

// Where the page places its panes before the links' height is known.
constexpr ui::Rect kHeaderRect{10, 20, 710, 70};
// Written as left and top plus width and height: 950 wide and 350 high.
constexpr ui::Rect kPropertiesRect{40, 126, 40 + 950, 126 + 350};
constexpr ui::Size kScrollSize{760, 530};

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

// server_ is still empty here, so Localize loads the texts and UpdateProperties adds no rows.
HostGeneralPage::HostGeneralPage() { Localize(); }

HostGeneralPage::~HostGeneralPage() { Destroy(); }

bool HostGeneralPage::Create(ui::Window* parent) {
  return CreatePanes(parent, kPageId, "HostGeneralPage", kScrollSize, kHeaderRect, kPropertiesId, kPropertiesRect);
}

void HostGeneralPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  // The id is kept beside the item because UpdateProperties finds the connection by it. With an
  // empty id the method stops before refilling; a later UpdateItem or Localize then clears the
  // rows.
  server_ = item.Get() != nullptr ? item->GetHostID() : HostID();
  item_ = item;
  if (server_.IsEmpty()) return;
  UpdateProperties();
  RecalcLayout();
}

// The argument is not used: the rows are read again for the server given to SetItem.
void HostGeneralPage::UpdateItem(const SharedPtr<SnapinItem>&) { UpdateProperties(); }

void HostGeneralPage::Localize() {
  caption_ = Text("IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION");
  // The texts are matched by position, so a line moved or added here shifts the captions after it
  // unless Texts changes alike.
  texts_ = Texts{Text("IDS_CONSOLE_PAGE_HOST_GENERAL_SERVER_ADDRESS"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_SERVER_NAME"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_SERVER_PORT"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_SERVER_AUTHENTICATION"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_SERVER_STATUS"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_VSA_SERVER_PROPERTY"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_STATUS_LOGGED_IN"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_STATUS_LOGGED_OUT"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_AUTH_BASIC"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_AUTH_CHAP"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_AUTH_ANONYMOUS"),
                 Text("IDS_CONSOLE_PAGE_HOST_GENERAL_AUTH_CHAPMUTUAL")};
  // The rows were given the former texts, so they have to be built again.
  UpdateProperties();
}

std::string HostGeneralPage::AuthenticationText(int type) const {
  switch (type) {
    case ServerAuthentication::kAnonymous: return texts_.anonymous;
    case ServerAuthentication::kBasic: return texts_.basic;
    case ServerAuthentication::kChap: return texts_.chap;
    // The mutual text goes in brackets after the CHAP one: texts "A" and "B" give "A ( B )".
    case ServerAuthentication::kMutualChap: return std::string(texts_.chap).append(" ( ").append(texts_.mutualChap).append(" )");
    default: return {};
  }
}

// Starts from no rows, so repeated calls do not add them twice. When no connection is found, the
// emptied list is rendered and the header and actions stay as they are.
void HostGeneralPage::UpdateProperties() {
  properties_.RemoveAllProperties();
  const SharedPtr<Connection> connection =
      server_.IsEmpty() ? SharedPtr<Connection>() : GetConnectionsStorage().FindConnection(server_);
  if (connection.Get() == nullptr) {
    properties_.Render();
    return;
  }
  const HostID server = connection->GetHostID();
  // Any state other than kConnected counts as logged out, for the icon and the status row alike.
  const bool loggedIn = connection->GetState() == Connection::kConnected;
  header_.SetHeaderText(server.GetValueText(), "");
  header_.SetIcon(ui::ResourceIcons().Get(loggedIn ? kLoggedInIcon : kLoggedOutIcon));
  header_.Render();
  actions_.SetItem(item_);
  actions_.Render();

  // The address and the name have rows only when the id holds them; the port row is there in
  // either case.
  if (!server.GetIPAddress().IsEmpty()) properties_.AddProperty(kAddressRow, texts_.address, server.GetIPAddressText(), false);
  if (!server.GetHostName().empty()) properties_.AddProperty(kNameRow, texts_.name, server.GetHostName(), false);
  properties_.AddProperty(kPortRow, texts_.port, server.GetPort().GetValueText(), false);
  const SharedPtr<ServerAuthentication> authentication = connection->GetAuthentication();
  // Without authentication data, or with a type not known to AuthenticationText, the row stays
  // with an empty value.
  properties_.AddProperty(kAuthenticationRow, texts_.authentication,
                          authentication.Get() != nullptr ? AuthenticationText(authentication->GetType()) : std::string(),
                          false);
  properties_.AddProperty(kStatusRow, texts_.status, loggedIn ? texts_.loggedIn : texts_.loggedOut, false);
  const SharedPtr<LumivaneProductDescriptor> product = connection->GetProductDescriptor();
  // Both are needed: the first marks an appliance, the second supplies the version. Major 8, minor
  // 2 and build "B" read "v.8.2. B".
  if (connection->GetVSAServer().Get() != nullptr && product.Get() != nullptr) {
    properties_.AddProperty(kApplianceRow, texts_.appliance,
                            std::string("v.")
                                .append(std::to_string(static_cast<unsigned>(product->GetVersionMajor())))
                                .append(".")
                                .append(std::to_string(static_cast<unsigned>(product->GetVersionMinor())))
                                .append(". ")
                                .append(product->GetBuild()),
                            false);
  }
  properties_.Render();
}

// Places the panes again using the width and height the properties pane has now.
void HostGeneralPage::RecalcLayout() {
  const ui::Rect rows = properties_.GetRect();
  PlacePanes(rows.Width(), rows.Height());
}
