/*
 * Lists the server's interfaces with their networks and turns the user's marks into the cluster's
 * network sets. Each activation reads the interfaces again through the wizard's connection and
 * rebuilds the rows. Next gathers the marked rows into two joined strings, saves them in the
 * wizard state, and then replaces the cluster's channels and adds the server as a node. The
 * separator from the wizard state has to be the same for joining and for the cluster's calls.
 */
#include "console/wizards/coded/add_server/wizard_page_cluster_networks.h"

#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/network_interface_address.h"
#include "console/wizards/coded/add_server/add_server_templates.h"
#include "console/wizards/coded/add_server/add_server_wizard_state.h"
#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "foundation/network/address_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

using Record = CInterfacesListReportRecord;

// The starting place and size of the list; OnSetActive keeps the top left corner and fits the rest
// to the page.
constexpr int kLeft = 20, kTop = 42, kWidth = 500, kHeight = 350;
constexpr int kHiddenWidth = 1;
constexpr int kColumnWidth = 150;
constexpr int kWidthMargin = 30, kHeightMargin = 55;

// One list column: the record item it shows, its caption, its width and whether the user sees it.
struct Column {
  int item;
  const char* caption;
  int width;
  bool visible;
};
// The host column is hidden but still needed, as the list is grouped by it.
constexpr Column kColumns[] = {
    {Record::kHostItem, "Host Name", kHiddenWidth, false},
    {Record::kAddressItem, "Interfaces", kColumnWidth, true},
    {Record::kNetworkItem, "Networks", kColumnWidth, true},
    {Record::kFirstGroupItem, "Sync and heartbeat", kColumnWidth, true},
    {Record::kSecondGroupItem, "Heartbeat only", kColumnWidth, true},
    {Record::kThirdGroupItem, "Sync", kColumnWidth, true},
    {Record::kTypeItem, "empty", kHiddenWidth, false},
};

// Appends the network to the list unless it is an entry already (compared whole, so 10.0.0.0
// is not taken for part of 110.0.0.0).
void AppendOnce(std::string& list, const std::string& network, const std::string& separator) {
  std::vector<std::string> entries;
  SplitString(list, entries, separator);
  for (const std::string& entry : entries) {
    if (entry == network) return;
  }
  // Every entry is followed by a separator, so the finished list ends with one that
  // CollectNetworks cuts off.
  list.append(network).append(separator);
}

}  // namespace

WizardPageClusterNetworks::WizardPageClusterNetworks()
    : AddServerPage(add_server_template::kNetworks, "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_ADDRESS_PAGE_HEADER") {}

// Defined here, where the list control's type is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
WizardPageClusterNetworks::~WizardPageClusterNetworks() = default;

bool WizardPageClusterNetworks::OnInitDialog() {
  if (!AddServerPage::OnInitDialog()) return false;
  list_ = std::make_unique<CInterfacesListReportControl>();
  list_->Create(this, add_server_id::kNetworksList, "", ui::Rect::FromSize(kLeft, kTop, kWidth, kHeight),
                ui::cs::kTabStop | ui::cs::kBorder);
  for (const Column& c : kColumns) {
    ui::ReportColumn column;
    column.item_index = c.item;
    column.caption = c.caption;
    column.width = c.width;
    column.visible = c.visible;
    // Centres the three mark columns; the test relies on the second group's item lying between the
    // first and the third.
    if (c.item >= Record::kFirstGroupItem && c.item <= Record::kThirdGroupItem) column.align = ui::ReportAlign::kCenter;
    list_->AddColumn(column);
  }
  list_->SetGroupOrder({{Record::kHostItem, true}});
  return true;
}

bool WizardPageClusterNetworks::OnSetActive() {
  Activate(ui::pswizb::kBack | ui::pswizb::kNext, true);
  if (list_ != nullptr) {
    const ui::Rect page = GetRect();
    ui::Rect rect = list_->GetRect();
    // Width and height follow the page less the margins: a page of 560 by 420 gives a list of 530
    // by 365.
    rect.right = rect.left + page.Width() - kWidthMargin;
    rect.bottom = rect.top + page.Height() - kHeightMargin;
    list_->Move(rect);
  }
  FillInterfaces();
  return AddServerPage::OnSetActive();
}

void WizardPageClusterNetworks::FillInterfaces() {
  if (list_ == nullptr) return;
  list_->BeginUpdate();
  // The old rows go together with their marks, so coming back to this page means marking the
  // networks again.
  list_->records().RemoveAll();
  const SharedPtr<Connection> connection = State().GetConnection();
  NetworkInterfaceAddresses interfaces;
  ConsoleFrontController* controller = GetFrontController();
  if (connection.Get() != nullptr && controller != nullptr) {
    controller->GetHostNetworkInterfaces(connection->GetHostID(), nullptr, interfaces);
  }
  // With no connection the host text is empty and the loop below has no interfaces to add.
  const std::string host = connection.Get() != nullptr ? connection->GetHostID().GetIPAddressText() : std::string();
  for (const auto& [address, entry] : interfaces) {
    if (IsLoopbackAddress(entry.address)) continue;
    list_->AddRecord(std::make_unique<Record>(host, entry.address, GetNetworkAddress(entry.address, entry.mask), "", 1,
                                              0u, 1, 0u, 1, 0u, false));
  }
  list_->SetSortOrder({{Record::kAddressItem, true}});
  list_->Populate();
  list_->EndUpdate();
  list_->RedrawInterfaces();
}

void WizardPageClusterNetworks::CollectNetworks(std::string& sync, std::string& heartbeat,
                                                const std::string& separator) const {
  sync.clear();
  heartbeat.clear();
  if (list_ == nullptr) return;
  for (const auto& record : list_->records().all()) {
    const auto* row = static_cast<const Record*>(record.get());
    const std::string& network = row->GetText(Record::kNetworkItem);
    if (row->Group(Record::kFirstGroupItem).IsChecked(0)) AppendOnce(sync, network, separator);
    if (row->Group(Record::kSecondGroupItem).IsChecked(0)) AppendOnce(heartbeat, network, separator);
  }
  if (!sync.empty()) sync.pop_back();
  if (!heartbeat.empty()) heartbeat.pop_back();
}

int WizardPageClusterNetworks::OnWizardNext() {
  const std::string separator = State().GetNetworkSeparator();
  std::string sync, heartbeat;
  CollectNetworks(sync, heartbeat, separator);
  // At least one network must be marked in the first column; marks for heartbeat alone do not let
  // the user go on.
  if (sync.empty()) return Refuse(Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_ERR_MSG_SYNC_NETWORKS_EMPTY"));
  // A "Sync and heartbeat" network carries the heartbeat too: without a network for heartbeat
  // alone (a server of one network has none), those networks are the cluster's heartbeat ones.
  if (heartbeat.empty()) heartbeat = sync;
  State().SetNetworks(sync, heartbeat);
  const SharedPtr<Cluster> cluster = State().GetCluster();
  // The choice is already in the wizard state at this point, but without a cluster there is
  // nothing to apply it to and the page stays.
  if (cluster.Get() == nullptr) return -1;
  // A second pass chooses the networks anew: the marks of this pass replace the earlier sets.
  cluster->ClearChannels();
  cluster->AddSyncChannels(sync, separator);
  cluster->AddHeartbeatChannels(heartbeat, separator);
  cluster->AddNode(State().GetConnection());
  return 0;
}

// The login page is the way back only while the server is not connected, or when there is no
// connection at all.
int WizardPageClusterNetworks::OnWizardBack() {
  const SharedPtr<Connection> connection = State().GetConnection();
  if (connection.Get() != nullptr && connection->GetState() == Connection::kConnected) {
    return add_server_template::kSelectCluster;
  }
  return add_server_template::kAuthSettings;
}
