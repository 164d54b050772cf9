#pragma once

// The network-boot section of a server's configuration page: three panes one above the other,
// the subnets (with the server's global boot path), the selected subnet's address ranges and
// the reservations, over the server's DHCP configuration, which the page owns. The page loads
// the configuration whenever it is shown or given a server while shown. A configuration that
// cannot be had (a server not connected, a refusal, a reply that does not read) is told in the
// configuration page's information bar, with the reason, while the panes' links are hidden;
// hiding the page hides the bar and shows the links again. UI thread; the configuration page
// owns the page and its information bar, which must outlive it.

#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "console/dialogs/network_boot/hosts_view.h"
#include "console/dialogs/network_boot/ip_ranges_view.h"
#include "console/dialogs/network_boot/subnets_view.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/docking/splitter.h"
#include "platform/ui/window/window.h"

class ConsolePageInfoBar;
class SnapinItem;

class CiSCSIBootPage : public ui::Window, public ILocalizable {
 public:
  static constexpr int kSplitterId = 0xE900;
  // The panes' first heights in pixels, top to bottom (the bottom one takes what is left).
  static constexpr int kSubnetsHeight = 200;
  static constexpr int kRangesHeight = 200;

  explicit CiSCSIBootPage(ConsolePageInfoBar* infoBar);
  ~CiSCSIBootPage() override;

  // Creates the page as a child of `parent` at `position`, with no size (the configuration
  // page lays it out), hidden, with its panes; false when a window cannot be made.
  bool CreateInParent(ui::Window* parent, ui::Point position);
  // Keeps the server; when the page is shown, loads its configuration. The panes show the
  // configuration the page holds either way.
  void SetServerItem(const SharedPtr<SnapinItem>& server);
  // The panes' texts in the current language, then SetServerItem with the page's server.
  void Localize() override;

  DhcpConfiguration& configuration() { return configuration_; }
  SubnetsView& subnets() { return subnets_; }
  IPRangesView& ranges() { return ranges_; }
  HostsView& hosts() { return hosts_; }

 protected:
  void OnShowWindow(bool shown) override;
  void OnSize(int width, int height) override;

 private:
  // Loads the configuration and tells the outcome in the information bar and the links.
  void Load();
  void ShowUnavailable(const std::string& reason);
  void ShowAvailable();
  // Sends the enabling message to every window below the panes' splitter.
  void EnableLinks(bool enable);

  SharedPtr<SnapinItem> server_;
  ConsolePageInfoBar* infoBar_;
  DhcpConfiguration configuration_;
  ui::Splitter splitter_;
  ui::Splitter lowerSplitter_;
  SubnetsView subnets_;
  IPRangesView ranges_;
  HostsView hosts_;
};
