#pragma once

#include <string>

#include "console/shell/panes/general_page.h"
#include "foundation/values/host_id/host_id.h"

// The "General" tab of a server (page 1142): a header with the server's text and its login
// icon, the server item's menu commands as task links, and rows of address, server name, port,
// authentication, login status and, for an appliance, its version with the build text of its
// identification ("v.2.1. Build 4"). Every fill reads the server's
// connection from the connection store anew; a server the store no longer holds leaves the rows
// empty and the header as it was. UI thread; the details view owns it.
class HostGeneralPage : public GeneralPage {
 public:
  static constexpr int kPageId = 1142;
  static constexpr int kPropertiesId = 1166;
  static constexpr int kLoggedInIcon = 33922;
  static constexpr int kLoggedOutIcon = 33923;
  // Row ids of the properties pane.
  static constexpr int kNameRow = 0;
  static constexpr int kAddressRow = 1;
  static constexpr int kPortRow = 2;
  static constexpr int kAuthenticationRow = 3;
  static constexpr int kStatusRow = 10;
  static constexpr int kApplianceRow = 11;

  HostGeneralPage();
  ~HostGeneralPage() override;

  // Creates the page's window (hidden, id 1142) and its three panes as children of `parent`;
  // false when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem takes the server of `item` and fills the page (an item without
  // a server leaves it as it was); UpdateItem and activating the tab fill it again.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override { UpdateProperties(); }
  std::string GetPageTitle() const override { return caption_; }
  int GetPageId() const override { return kPageId; }

  // The caption, the row captions and the fixed values in the current language; fills again.
  void Localize() override;

  // The server item last given to SetItem; empty before.
  const SharedPtr<SnapinItem>& item() const { return item_; }

 protected:
  // The link pane takes the height its links need; the rows follow 3 pixels below it.
  void RecalcLayout() override;

 private:
  struct Texts {
    std::string address, name, port, authentication, status, appliance;
    std::string loggedIn, loggedOut, basic, chap, anonymous, mutualChap;
  };

  void UpdateProperties();
  std::string AuthenticationText(int type) const;

  HostID server_;
  SharedPtr<SnapinItem> item_;
  std::string caption_;
  Texts texts_;
};
