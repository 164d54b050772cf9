#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/controller/operations/partners/device_info_document.h"
#include "console/pages/controls/markup_static.h"
#include "console/pages/storage/clustered_storage_partners_page_controller.h"
#include "console/pages/storage/storage_tile_ctrl.h"
#include "console/shell/panes/console_header_pane.h"
#include "console/shell/panes/console_properties_pane.h"
#include "console/shell/panes/titled_page.h"
#include "platform/ui/window/scroll_view.h"

// The "Servers" tab of a clustered storage (page 4087): a tile per node and, below, the
// selected node's device properties (as its plug-in declares them) and its synchronisation and
// heartbeat channels, each address with an icon for up or down. The channels come from the
// nodes' servers ("GetDeviceInfoInXML", asked at every SetItem node by node behind the
// console's wait for a slow server, whose dialog serves the window meanwhile; a server whose
// exchange breaks off is reported lost to the controller, as every command does). The replies are
// read in node order, so for a target that several partners report the last reply read wins;
// an item set while the wait runs is asked for once it is over, and only its channels are kept.
// Partners' CHAP values in the replies are never kept. A tile's task icon selects its server
// and opens that task on the server's configuration page. UI thread; the details view owns it.
class ClusteredStoragePartnersPage : public TitledPage<ui::ScrollView, 4087>, public IClusteredStoragePartnersPageController {
 public:
  static constexpr int kTilesId = 4101;
  static constexpr int kPropertiesHeaderId = 34115;
  static constexpr int kPropertiesId = 34114;
  static constexpr int kChannelsId = 34116;
  static constexpr int kConfigurationPageId = 1144;
  static constexpr unsigned kValidIcon = 33398;
  static constexpr unsigned kInvalidIcon = 33399;

  // The channels reported for one target: addresses, ports and the up flag's text.
  struct NodeInterfaces {
    std::vector<DeviceInfoChannel> sync;
    std::vector<DeviceInfoChannel> heartbeat;
  };
  using Channels = std::map<std::string, NodeInterfaces>;

  ClusteredStoragePartnersPage();
  ~ClusteredStoragePartnersPage() override;

  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>&) override {}
  void Localize() override;

  // IClusteredStoragePartnersPageController.
  void OnSelectedNodeChanged() override;
  void OnNodeLinkClicked(int tag) override;

  // Reads the replies in order into `channels` (a later reply's target replaces an earlier one).
  static void ReadChannels(const std::vector<std::string>& replies, Channels& channels);
  // The markup of the channel rows of `interfaces` in a block `width` pixels wide.
  static std::string ChannelsMarkup(const NodeInterfaces& interfaces, int width);

  StorageTileCtrl& tiles() { return tiles_; }
  ConsolePropertiesPane& properties() { return properties_; }
  MarkupStatic& channelRows() { return channels_; }
  const Channels& channels() const { return channelMap_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  // Asks every node's server of `item`'s storage for its partners' channels.
  Channels CollectChannels(SharedPtr<SnapinItem> item);
  void ShowProperties();
  void RecalcLayout();

  SharedPtr<SnapinItem> item_;
  StorageTileCtrl tiles_;
  ConsoleHeaderPane propertiesHeader_;
  ConsolePropertiesPane properties_;
  MarkupStatic channels_;
  Channels channelMap_;
  bool collecting_ = false;   // a SetItem waits for the servers
  bool itemChanged_ = false;  // another item was set meanwhile
};
