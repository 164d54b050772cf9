/*
 * Shows the clustered storages of one cluster as a table whose cells are drawn from markup with
 * clickable links. SetItem builds the columns first and the rows second, because a row asks each
 * server column which server it stands for. The links carry no pointers: a tag holds a row index,
 * a row and column pair or a server's text, and the click handler turns it back into a model
 * object through storages_, columnServers_ or the connections storage. Those two containers must
 * therefore change together with the rows and columns they describe. A click that resolves ends in
 * a selection in the console's tree.
 */
#include "console/pages/storage/clusters_report_ctrl.h"

#include <memory>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapin_item_field.h"
#include "console/dialogs/replication/partner_state_texts.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/pages/storage/storage_status.h"
#include "console/services/log_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"

namespace {

// Leaves its Page element open, so it has to be followed by a template that closes it: the server
// header, the alias cell or the node cell. The state and empty node cells hold no link and are
// used without it.
constexpr const char* kLinkStyle =
    "<Page><Page.Resources><Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'><Setter "
    "Property='TextDecorations' Value=''/><Style.Triggers><Trigger Property='IsMouseOver' "
    "Value='True'><Trigger.Setters><Setter Property='TextDecorations' "
    "Value='Underline'/></Trigger.Setters></Trigger></Style.Triggers></Style></Page.Resources>";
constexpr const char* kServerHeader =
    "<StackPanel Height='20' HorizontalAlignment='Center' VerticalAlignment='Bottom'><TextBlock FontFamily='Segoe UI' "
    "FontSize='12'><Hyperlink Tag='%s'>%s</Hyperlink></TextBlock></StackPanel></Page>";
constexpr const char* kAliasCell =
    "<StackPanel Height='%i'><TextBlock Margin='4,2,0,0' FontFamily='%s' FontSize='%d' "
    "HorizontalAlignment='Left'><Hyperlink Tag='%s'>%s</Hyperlink></TextBlock></StackPanel></Page>";
// The number put in as the image source refers to an icon registered with the markup context's
// image manager, or is 0 when the status came without an icon.
constexpr const char* kStateCell =
    "<StackPanel Height='%i' Orientation='Horizontal' HorizontalAlignment='Left'><Image Source='%u' "
    "VerticalAlignment='Center'/><TextBlock Margin='4,2,0,0' FontFamily='%s' FontSize='%d' VerticalAlignment='Center' "
    "TextTrimming='CharacterEllipsis'>%s</TextBlock></StackPanel>";
constexpr const char* kNodeCell =
    "<StackPanel Height='%d' HorizontalAlignment='Center'><TextBlock FontFamily='%s' FontSize='%d'><Hyperlink "
    "Tag='%s'>%s</Hyperlink></TextBlock></StackPanel></Page>";
constexpr const char* kEmptyNodeCell = "<StackPanel Height='%d'></StackPanel>";
constexpr int kReportFontSize = 14;
// The storage's cells are the tallest of a row; every row is as high, whatever the font.
constexpr int kStorageCellHeight = 25;

std::string ReportEscaped(const std::string& text) { return ui::markup::EscapeText(text); }

// The font name lands inside a quoted attribute, so it is escaped like any other text. It is read
// again for each row, so a changed option shows after the next SetItem.
std::string ReportFont() {
  return ReportEscaped(GetConfigurationManager().GetViewOptions().GetFontName());
}

IConsoleTreeViewController* Tree() {
  ConsoleFrontController* controller = GetFrontController();
  return controller != nullptr ? controller->GetTreeViewController() : nullptr;
}

}  // namespace

ClustersReportCtrl::ClustersReportCtrl() = default;

// The click handler captures a bare this, so it is taken out before the window is destroyed.
ClustersReportCtrl::~ClustersReportCtrl() {
  markup_context().RemoveHandlers();
  Destroy();
}

bool ClustersReportCtrl::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!ui::ReportControl::Create(parent, id, "", rect)) return false;
  SetRowHeight(kStorageCellHeight);
  markup_context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick,
                              [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
                                OnHyperlinkClick(sender, args);
                              });
  return true;
}

std::string ClustersReportCtrl::ServerCaption(const Connection& connection) {
  const HostID& host = connection.GetHostID();
  // A server known only by its name has the empty (all-zero) address.
  if (host.GetIPAddress().IsEmpty()) return host.GetHostName();
  std::string caption = host.GetIPAddressText();
  if (!host.GetHostName().empty()) caption += "(" + host.GetHostName() + ")";
  return caption;
}

SharedPtr<Connection> ClustersReportCtrl::ColumnServer(int column) const {
  const auto found = columnServers_.find(column);
  return found != columnServers_.end() ? found->second : SharedPtr<Connection>();
}

// Without the columns, columnServers_ and leadingColumns_ stay as they are, since the columns they
// describe remain. The item is kept in both cases.
void ClustersReportCtrl::Clear(bool withColumns) {
  records().RemoveAll();
  storages_.clear();
  if (withColumns) {
    RemoveAllColumns();
    columnServers_.clear();
    leadingColumns_ = 0;
  }
}

// Lays out the item's own fields first and then one column per server, with leadingColumns_
// marking the border between them. The old state is dropped before the item is tested, so an empty
// item ends with no columns.
void ClustersReportCtrl::BuildColumns() {
  RemoveAllColumns();
  columnServers_.clear();
  leadingColumns_ = 0;
  if (item_.Get() == nullptr) return;
  const SharedPtr<SnapinItemFields> fields = item_->GetFields();
  if (fields.Get() != nullptr) {
    for (const SharedPtr<SnapinItemField>& field : *fields) {
      ui::ReportColumn column;
      column.item_index = GetColumnCount();
      column.caption = field->GetCaption();
      column.width = field->GetWidth();
      AddColumn(column);
    }
  }
  leadingColumns_ = GetColumnCount();
  const SharedPtr<Cluster>& cluster = item_->GetCluster();
  if (cluster.Get() == nullptr) return;
  for (unsigned j = 0; j < cluster->GetNodeCount(); ++j) {
    const SharedPtr<Connection> server = cluster->GetNode(j);
    // A missing node takes no column, so the server columns stay contiguous. With two leading
    // fields and nodes A, none, C, the servers A and C get columns 2 and 3.
    if (server.Get() == nullptr) continue;
    const std::string caption = ServerCaption(*server);
    ui::ReportColumn column;
    column.item_index = GetColumnCount();
    column.caption = caption;
    column.width = kServerColumnWidth;
    // The tag is the host's value text, which SelectServer parses back into a HostID; the visible
    // caption may differ from it and is not used for the lookup.
    column.header_markup = std::string(kLinkStyle) + FormatText(kServerHeader,
                                                                ReportEscaped(server->GetHostID().GetValueText()).c_str(),
                                                                ReportEscaped(caption).c_str());
    // Keyed by the index AddColumn returns. AddStorageRow and SelectNode look servers up by column
    // index, so the two numberings have to agree.
    columnServers_[AddColumn(column)] = server;
  }
}

void ClustersReportCtrl::SetItem(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  storages_.clear();
  records().RemoveAll();
  BuildColumns();
  if (item_.Get() == nullptr || item_->GetCluster().Get() == nullptr) return;
  const SharedPtr<Cluster::Storages> storages = item_->GetCluster()->GetClusteredStorages();
  if (storages.Get() == nullptr) return;
  for (const SharedPtr<StorageDescriptor>& storage : *storages) {
    // Empty entries are skipped before they reach storages_, so a row index counts the storages
    // shown and not their positions in the model's list.
    if (storage.Get() != nullptr) AddStorageRow(storage);
  }
}

// Adds the alias and state cells, then one cell per server column. Cells meet columns by position,
// so the server cells line up with their headers when the item supplies exactly two leading
// fields.
void ClustersReportCtrl::AddStorageRow(const SharedPtr<StorageDescriptor>& storage) {
  // Taken before the push, so it is the index of this storage in storages_. The alias and node
  // tags carry it, which lets a click find the storage without asking the report for a row.
  const size_t row = storages_.size();
  storages_.push_back(storage);
  const std::string font = ReportFont();
  auto record = std::make_unique<ui::ReportRecord>();
  ui::ReportRecordItem& alias = record->AddItem(storage->GetName());
  alias.markup = std::string(kLinkStyle) + FormatText(kAliasCell, kStorageCellHeight, font.c_str(), kReportFontSize,
                                                      (kAliasTag + std::to_string(row)).c_str(),
                                                      ReportEscaped(storage->GetName()).c_str());
  ui::Image icon;
  const std::string status = StorageStatusText(*storage, &icon);
  unsigned image = 0;
  if (!icon.IsNull()) {
    // Each row has its own image number so that one row's icon does not replace another's: row 0
    // uses 1001, row 2 uses 1003. A rebuild starts again at 1001 and overwrites the earlier icons.
    image = static_cast<unsigned>(kStateImage + row);
    markup_context().OwnImageManager().SetIcon(image, icon);
  }
  ui::ReportRecordItem& state = record->AddItem(status);
  state.markup = FormatText(kStateCell, kStorageCellHeight, image, font.c_str(), kReportFontSize, ReportEscaped(status).c_str());
  for (int column = leadingColumns_; column < GetColumnCount(); ++column) {
    // The node is matched by its server and not by its position in the storage, so a storage that
    // lives on some of the servers leaves the other columns with an empty cell.
    const SharedPtr<StorageNodeDescriptor> node = storage->FindNodeByConnection(ColumnServer(column));
    const std::string type =
        node.Get() != nullptr && node->GetDevice().Get() != nullptr
            ? GetNodeTypeText(node->GetDevice()->GetParameter("ha_node_type"))
            : std::string();
    ui::ReportRecordItem& cell = record->AddItem(type);
    cell.markup = node.Get() != nullptr
                      ? std::string(kLinkStyle) +
                            FormatText(kNodeCell, 20, font.c_str(), kReportFontSize,
                                       (kNodeTag + std::to_string(row) + ":" + std::to_string(column)).c_str(),
                                       ReportEscaped(type).c_str())
                      : FormatText(kEmptyNodeCell, 20);
  }
  AddRecord(std::move(record));
}

// Tells the three kinds of link apart by the start of the tag; a tag with neither prefix is taken
// as a server's text. For "#node:2:4" the rest is "2:4", which gives row 2 and column 4. A number
// that does not parse becomes -1 and the click does nothing.
void ClustersReportCtrl::OnHyperlinkClick(ui::markup::Element& sender, ui::markup::EventArgs& args) {
  if (sender.type_name() != "Hyperlink") return;
  args.handled = true;
  const std::string tag = sender.tag();
  const std::string alias = kAliasTag;
  const std::string node = kNodeTag;
  if (tag.rfind(alias, 0) == 0) {
    const int row = StrToInt(tag.substr(alias.size()), -1);
    if (row >= 0) SelectStorage(static_cast<size_t>(row));
  } else if (tag.rfind(node, 0) == 0) {
    const std::string rest = tag.substr(node.size());
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) return;
    const int row = StrToInt(rest.substr(0, colon), -1);
    const int column = StrToInt(rest.substr(colon + 1), -1);
    if (row >= 0 && column >= 0) SelectNode(static_cast<size_t>(row), column);
  } else {
    SelectServer(tag);
  }
}

// Selects the storage through its first node, whose server and device name identify the device
// under the item's cluster. A storage without a first node is ignored.
void ClustersReportCtrl::SelectStorage(size_t row) {
  if (row >= storages_.size() || item_.Get() == nullptr) return;
  const SharedPtr<StorageNodeDescriptor> first = storages_[row]->GetNode(0);
  IConsoleTreeViewController* tree = Tree();
  if (first.Get() == nullptr || tree == nullptr) return;
  tree->SelectClusterDevice(item_->GetCluster(), first->GetConnection()->GetHostID(),
                            first->GetDevice()->GetDeviceName());
}

// Looks up both the connection and its cluster in the model at the time of the click, so a server
// that has since left either one is ignored.
void ClustersReportCtrl::SelectServer(const std::string& hostText) {
  HostID host;
  host.SetValueText(hostText);
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host);
  if (connection.Get() == nullptr) return;
  const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByConnection(connection);
  IConsoleTreeViewController* tree = Tree();
  if (cluster.Get() != nullptr && tree != nullptr) tree->SelectClusterServer(cluster, connection->GetHostID());
}

// Finds the node again from the row's storage and the column's server, the same lookup that filled
// the cell. A node whose server is in no cluster is logged; one without a target is passed over
// silently.
void ClustersReportCtrl::SelectNode(size_t row, int column) {
  if (row >= storages_.size()) return;
  const SharedPtr<StorageNodeDescriptor> node = storages_[row]->FindNodeByConnection(ColumnServer(column));
  if (node.Get() == nullptr) return;
  const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByConnection(node->GetConnection());
  if (cluster.Get() == nullptr) {
    GetLogManager().LogError(0, "ClustersReportCtrlRecordHostItem::OnHyperLinkClick>> Cluster not found!");
    return;
  }
  IConsoleTreeViewController* tree = Tree();
  if (tree != nullptr && node->GetTarget().Get() != nullptr) {
    tree->SelectClusterTarget(cluster, node->GetConnection()->GetHostID(), node->GetTarget()->GetName());
  }
}
