/*
 * Shows a clustered storage's nodes as tiles and, for the selected node, its device properties and
 * channel rows. SetItem drives the page: it asks the nodes' servers for their device XML, reads
 * the replies into a map keyed by target name, then fills the tiles, the properties and the layout
 * in that order. A later selection change reads the same map and asks no server. The wait for the
 * servers can re-enter SetItem, so two flags let the outer call repeat the collection for the
 * newest item. Layout is chained downwards from the tiles' bottom edge.
 */
#include "console/pages/storage/clustered_storage_partners_page.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/pages/storage/device_properties.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/panes/configuration_task_message.h"
#include "console/shell/panes/console_snap_in_view.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/escape.h"

namespace {

// The scroll area is fixed and not derived from the content. Its width covers the widest reach of
// the blocks: the left edge at 45 plus 650 gives 695, within 870.
constexpr ui::Size kPartnersScrollSize{870, 650};
constexpr int kPartnersBlockWidth = 650;
constexpr int kPartnersLabelWidth = 188;
constexpr const char* kPartnersValueColour = "646464";
// Takes the font, the label column width and the value column width. It stops inside the open row
// definitions, so the caller must append the rows and close that element, the grid, the panel and
// the page.
constexpr const char* kChannelsStart =
    "<Page><StackPanel Margin='15,0,10,10' TextBlock.FontFamily='%s' TextBlock.FontSize='12'><Grid Margin = '5,0,0,0' "
    "VerticalAlignment='Center'><Grid.ColumnDefinitions><ColumnDefinition Width='%d'/><ColumnDefinition "
    "Width='%d'/><ColumnDefinition /></Grid.ColumnDefinitions><Grid.RowDefinitions>";
// The row number is passed twice, once for each cell. The last argument is inserted as markup, so
// its text must already be escaped.
constexpr const char* kChannelRow =
    "<Border Grid.Column='0' Grid.Row='%d'><TextBlock Margin = '0,0,30,0' TextWrapping='Wrap' FontWeight='Normal' "
    "Text='%s'/></Border><Border Grid.Column='1' Grid.Row='%d'><TextBlock HorizontalAlignment='Left' MinWidth='200' "
    "Width='%d' TextWrapping='Wrap' Foreground='#%s'>%s</TextBlock></Border>";
constexpr const char* kChannelEntry = "%s<Image Margin = '0,-5,0,0' Source='res://#%u' ToolTip='%s' />";

std::string PartnersText(const char* key) { return GetLocalizationManager().GetText(key); }
std::string PartnersEscaped(const std::string& text) { return ui::markup::EscapeText(text); }

// Joins the entries into one run of inline markup for a value cell. An empty list gives empty
// text, and the row then shows its label alone.
std::string ChannelList(const std::vector<DeviceInfoChannel>& channels) {
  std::string text;
  for (const DeviceInfoChannel& channel : channels) {
    // A channel without a "valid" flag counts as down.
    const bool valid = ParseBool(channel.valid, false);
    // The address comes from a server's reply and the tooltip from the localised texts; both are
    // escaped because they land in markup, the tooltip inside a quoted attribute.
    text += FormatText(kChannelEntry, PartnersEscaped(channel.ip).c_str(),
                       valid ? ClusteredStoragePartnersPage::kValidIcon : ClusteredStoragePartnersPage::kInvalidIcon,
                       PartnersEscaped(PartnersText(valid ? "IDS_HOST_CFG_PAGE_PROP_TOOLTIP_VALID_CONNECTION_ICON_DESCRIPTION"
                                                          : "IDS_HOST_CFG_PAGE_PROP_TOOLTIP_INVALID_CONNECTION_ICON_DESCRIPTION"))
                           .c_str());
  }
  return text;
}

}  // namespace

ClusteredStoragePartnersPage::ClusteredStoragePartnersPage() { Localize(); }

// The window is destroyed here, while the panes and this class's overrides still exist; the base
// destructor runs only after the member panes are gone.
ClusteredStoragePartnersPage::~ClusteredStoragePartnersPage() { Destroy(); }

bool ClusteredStoragePartnersPage::Create(ui::Window* parent) {
  if (!ui::ScrollView::Create(parent, kPageId, "ClusteredStoragePartnersPage", "", ui::Rect{}, 0)) return false;
  tiles_.Create(ui::Rect::FromSize(20, 30, 0, 0), this, kTilesId);
  tiles_.SetController(this);
  propertiesHeader_.Create(this, kPropertiesHeaderId, ui::Rect{});
  propertiesHeader_.SetHeaderText("PROPERTIES", "");
  propertiesHeader_.ShowSeparator(true);
  // The origin and height given here are provisional: RecalcLayout measures the content and moves
  // the pane.
  properties_.Create(this, kPropertiesId, ui::Rect::FromSize(0, 0, kPartnersBlockWidth, 100));
  properties_.SetLabelColumnWidth(kPartnersLabelWidth);
  properties_.SetShowBorder(false);
  channels_.Create(this, kChannelsId, ui::Rect::FromSize(0, 0, kPartnersBlockWidth, 60));
  SetScrollSizes(kPartnersScrollSize);
  return true;
}

void ClusteredStoragePartnersPage::Localize() {
  SetPageTitle(PartnersText("IDS_CONSOLE_PAGE_CLUSTERED_STORAGE_PARTNERS_CAPTION"));
}

void ClusteredStoragePartnersPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  // Stored before the flag is tested, so that a nested call leaves its item for the outer loop to
  // pick up.
  item_ = item;
  // The wait for the servers runs a modal loop, in which the tree may show another item (a
  // lost connection's rebuild, a refresh): the collection under way then asks again for the
  // item shown last, and only that item's channels are kept.
  if (collecting_) {
    itemChanged_ = true;
    return;
  }
  collecting_ = true;
  do {
    itemChanged_ = false;
    // Each pass replaces the whole map, so channels of an earlier item do not linger. With A set
    // first and B set during the wait, A's result is overwritten by a second pass for B.
    channelMap_ = CollectChannels(item_);
  } while (itemChanged_);
  collecting_ = false;
  // The tiles come first because ShowProperties reads their selected node, and the layout last
  // because it measures what the panes then contain.
  tiles_.SetItem(item_);
  tiles_.Rebuild();
  propertiesHeader_.Render();
  ShowProperties();
  RecalcLayout();
}

// The item is taken by value: a nested SetItem can replace item_ during the wait, and this copy
// keeps the item being asked about alive. A null item or one without a storage gives an empty map.
ClusteredStoragePartnersPage::Channels ClusteredStoragePartnersPage::CollectChannels(SharedPtr<SnapinItem> item) {
  Channels channels;
  const SharedPtr<StorageDescriptor> storage = item.Get() != nullptr ? item->GetStorageDescriptor() : SharedPtr<StorageDescriptor>();
  if (storage.Get() == nullptr) return channels;
  // Node after node from this thread, each behind the console's wait for a server that is slow
  // to answer (its dialog serves the window meanwhile); the replies are read in node order.
  std::vector<std::string> replies;
  // Lost servers are gathered and reported after the loop, so the controller's reaction does not
  // run in the middle of the walk over the nodes. SetItem's flag is still set at that point, so an
  // item set by that reaction causes another pass.
  std::vector<HostID> lost;
  for (unsigned i = 0; i < storage->GetNodeCount(); ++i) {
    const SharedPtr<StorageNodeDescriptor> node = storage->GetNode(i);
    if (node.Get() == nullptr || node->GetDevice().Get() == nullptr || node->GetConnection().Get() == nullptr) continue;
    const HostID server = node->GetConnection()->GetHostID();
    CLVResponse response;
    response.SetResultKey("xml");
    const int result = LumivaneFacade::GetDeviceInfoInXML(server, &response, node->GetDevice()->GetDeviceId(), 0);
    if (result == LumivaneFacade::kResponseOk) replies.push_back(response.GetXmlText());
    if (result == LumivaneFacade::kResponseFailed) lost.push_back(server);
  }
  ReadChannels(replies, channels);
  // A server whose exchange broke off is lost to the console, as to every other command: left
  // connected, the model kept showing its last state (its copy in step) and no command told.
  if (ConsoleFrontController* controller = GetFrontController()) {
    for (const HostID& server : lost) controller->OnHostLoseConnection(server, true, 0);
  }
  return channels;
}

void ClusteredStoragePartnersPage::ReadChannels(const std::vector<std::string>& replies, Channels& channels) {
  for (const std::string& reply : replies) {
    if (reply.empty()) continue;
    const DeviceInfoDocument document = ReadDeviceInfoDocument(reply);
    // Replies describing a device of another form add nothing to the map.
    if (document.form != DeviceInfoDocument::Form::kMirrored) continue;
    for (const DeviceInfoNode& partner : document.partners) {
      // Both lists are replaced together, never merged: if one reply gives a target two
      // synchronisation channels and a later one gives it one, one remains.
      channels[partner.Property("target_name")] = NodeInterfaces{partner.syncChannels, partner.heartbeatChannels};
    }
  }
}

std::string ClusteredStoragePartnersPage::ChannelsMarkup(const NodeInterfaces& interfaces, int width) {
  const std::string font = PartnersEscaped(GetConfigurationManager().GetViewOptions().GetFontName());
  // At the page's width of 650 the value column gets 650 - 188 = 462 pixels.
  std::string markup = FormatText(kChannelsStart, font.c_str(), kPartnersLabelWidth, width - kPartnersLabelWidth);
  std::string cells;
  int row = 0;
  // Row definitions and cells grow in the same pass, which keeps their numbers in step; the cells
  // are held apart because they must follow the closed definitions.
  for (const auto& [key, list] : {std::pair{"IDS_HA_DEVICE_PARTNER_SYNCH_CHANEL", &interfaces.sync},
                                  std::pair{"IDS_HA_DEVICE_PARTNER_HEARTBEAT_CHANEL", &interfaces.heartbeat}}) {
    markup += "<RowDefinition MinHeight='20'/>";
    cells += FormatText(kChannelRow, row, PartnersEscaped(PartnersText(key)).c_str(), row, width - kPartnersLabelWidth,
                        kPartnersValueColour, ChannelList(*list).c_str());
    ++row;
  }
  return markup + "</Grid.RowDefinitions>" + cells + "</Grid></StackPanel></Page>";
}

void ClusteredStoragePartnersPage::ShowProperties() {
  const SharedPtr<StorageNodeDescriptor>& node = tiles_.GetSelectedNode();
  if (node.Get() == nullptr || item_.Get() == nullptr) {
    // The cast gives the null pointer the Device type that the call is made with.
    ShowDeviceProperties(properties_, static_cast<const Device*>(nullptr));
    channels_.SetMarkupText("");
    return;
  }
  ShowDeviceProperties(properties_, node->GetDevice().Get());
  const std::string name = node->GetTarget().Get() != nullptr ? node->GetTarget()->GetName() : std::string();
  const auto found = channelMap_.find(name);
  // A node whose target is not in the map gets empty markup, which also clears the rows of the
  // node selected before.
  channels_.SetMarkupText(found != channelMap_.end() ? ChannelsMarkup(found->second, kPartnersBlockWidth) : "");
}

void ClusteredStoragePartnersPage::OnSelectedNodeChanged() {
  ShowProperties();
  RecalcLayout();
}

void ClusteredStoragePartnersPage::OnNodeLinkClicked(int tag) {
  const SharedPtr<StorageNodeDescriptor> node = tiles_.GetSelectedNode();
  ConsoleFrontController* controller = GetFrontController();
  if (node.Get() == nullptr || node->GetConnection().Get() == nullptr || controller == nullptr) return;
  if (IConsoleTreeViewController* tree = controller->GetTreeViewController()) {
    // The server is selected in the tree before the page is requested, so the page is chosen with
    // that server as the selection.
    tree->SelectHostItem(node->GetConnection()->GetHostID());
  }
  IConsoleSnapInsViewController* views = controller->GetSnapInsViewController();
  const SharedPtr<IConsoleSnapInView> page = views != nullptr ? views->SelectPage(kConfigurationPageId) : SharedPtr<IConsoleSnapInView>();
  if (page.Get() == nullptr || page->GetPageId() != kConfigurationPageId || page->GetPageWindow() == nullptr) {
    GetLogManager().LogError(0, "Selected view is not configuration page!");
    return;
  }
  // Posted rather than called, so the page handles it from its message queue after this click
  // handler has gone on. A tag of -1 arrives as the largest uintptr_t value.
  page->GetPageWindow()->Post(kSelectConfigurationTaskMessage, static_cast<uintptr_t>(tag), 0);
}

void ClusteredStoragePartnersPage::OnSize(int width, int height) {
  ScrollView::OnSize(width, height);
  if (width <= 0 || height <= 0) return;
  // The tiles are rebuilt before the layout, which starts from their rectangle.
  tiles_.Rebuild();
  RecalcLayout();
}

void ClusteredStoragePartnersPage::RecalcLayout() {
  const int sx = GetScrollPosition().x;
  const int width = GetRect().Width();
  // Each pane is placed from the bottom of the one above. With the tiles ending at 200, a header
  // 30 high spans 210 to 240, properties 100 high span 250 to 350, and the channels start at 350
  // without a gap.
  ui::Rect last = tiles_.IsCreated() ? tiles_.GetRect() : ui::Rect{};
  if (propertiesHeader_.IsCreated()) {
    // Clamped at zero, since a window narrower than the 15 pixel margin would give a negative
    // width to measure with.
    const int height = propertiesHeader_.MeasureContent(std::max(0, width - 15), MarkupStatic::kUnlimited).height;
    propertiesHeader_.Move(ui::Rect::FromSize(15 - sx, last.bottom + 10, kPartnersBlockWidth, height));
    last = propertiesHeader_.GetRect();
  }
  if (properties_.IsCreated()) {
    const int height = properties_.MeasureContent(kPartnersBlockWidth, MarkupStatic::kUnlimited).height;
    properties_.Move(ui::Rect::FromSize(45 - sx, last.bottom + 10, kPartnersBlockWidth, height));
    last = properties_.GetRect();
  }
  if (channels_.IsCreated()) {
    const int height = channels_.MeasureContent(kPartnersBlockWidth, MarkupStatic::kUnlimited).height;
    channels_.Move(ui::Rect::FromSize(45 - sx, last.bottom, kPartnersBlockWidth, height));
  }
  propertiesHeader_.Render();
}
