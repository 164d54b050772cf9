/*
 * Runs the wizard's choice of servers and its closing list of results. chosen_ is the state the
 * choice turns on: Choose and Unchoose edit it, then Refresh rebuilds both lists from it and the
 * cluster's nodes, so the lists are views and are not edited row by row. Free space is asked for
 * in a modal wait and kept in freeSpace_, which lets a move between the lists reuse it.
 * OnWizardNext hands chosen_ and nodes_ to the creation dialog, whose outcome decides where the
 * wizard goes. The closing page shows the results the controller then holds.
 */
#include "console/wizards/cluster/storage_servers_page.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "console/wizards/cluster/clustered_storage_controller.h"
#include "console/wizards/cluster/create_cluster_dialog.h"
#include "console/wizards/cluster/node_parameters.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/wizard/property_sheet.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

// The most of a server's answer a refusal shows.
constexpr std::size_t kShownAnswer = 64;

// A free space in bytes as the server answers it: decimal digits alone, within 64 bits. A sign,
// a "0x", any other text or a number past 64 bits is no size (read as it stands, -1 would be a
// huge free space and 010 eight bytes).
std::optional<uint64_t> ByteCountOf(const std::string& text) {
  uint64_t bytes = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, bytes, 10);
  // from_chars stops at the first character it cannot use, so "16 GB" parses as 16 and is caught
  // by stop != end; a number past 64 bits is caught by error.
  if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() || stop != end) return std::nullopt;
  return bytes;
}


// A host without an address text is shown by its host name, so the cell still tells the rows
// apart.
std::string ServerText(const Connection& server) {
  const std::string address = server.GetHostID().GetIPAddressText();
  return address.empty() ? server.GetHostID().GetHostName() : address;
}

// The second column takes what the first leaves when `fill` is set.
void AddColumns(ui::ReportControl& list, const char* first, int firstWidth, const char* second, int secondWidth,
                bool fill = false) {
  ui::ReportColumn column;
  column.item_index = 0;
  column.caption = first;
  column.width = firstWidth;
  list.AddColumn(column);
  column.item_index = 1;
  column.caption = second;
  column.width = secondWidth;
  column.fills_width = fill;
  list.AddColumn(column);
}

}  // namespace

// The record keeps its own SharedPtr to the server, which is how a selected row leads back to a
// connection.
ClusterServerReportRecord::ClusterServerReportRecord(const SharedPtr<Connection>& server, uint64_t freeBytes)
    : server_(server) {
  AddItem(ServerText(*server));
  char space[64];
  // The conversion to double comes before the divisions, so the fraction survives: 1610612736
  // bytes shows as 1.5.
  std::snprintf(space, sizeof space, "%.1lf %s", static_cast<double>(freeBytes) / 1024 / 1024 / 1024,
                ClusterWizardPage::Text("IDS_TYPE_PRESENTATION_GB").c_str());
  // The row carries the raw byte count as its sort number, since as text "10.0" would come before
  // "9.0".
  AddItem(space).sort_number = static_cast<double>(freeBytes);
}

WizardPageStorageServers::WizardPageStorageServers()
    : ClusteredStoragePage(cluster_template::kStorageServers,
                           "IDS_WIZARD_CREATE_CLUSTERED_STORAGE_SELECT_SERVERS_PAGE_HEADER") {}

// Prepares the columns, then the choice, then the rows. The initial server has to be in chosen_
// before Refresh, or it would appear among the available servers.
bool WizardPageStorageServers::OnInitDialog() {
  if (!ClusteredStoragePage::OnInitDialog()) return false;
  chosen_.clear();
  freeSpace_.clear();
  for (const int id : {cluster_id::kAvailable, cluster_id::kChosen}) {
    if (auto* list = GetControl<ui::ReportControl>(id)) AddColumns(*list, "Server Name", 150, "Space available", 150);
  }
  if (const SharedPtr<Connection> initial = Controller().GetInitialServer(); initial.Get() != nullptr) {
    chosen_.push_back(initial);
  }
  // A fresh fill asks each listed server for its space, one modal wait after another, so opening
  // the page can take a while.
  Refresh(true);
  return true;
}

// Compares host IDs and not pointers, so two Connection objects for one host count as the same
// server.
bool WizardPageStorageServers::IsChosen(const Connection& server) const {
  for (const SharedPtr<Connection>& each : chosen_) {
    if (each->GetHostID().IsEqual(server.GetHostID())) return true;
  }
  return false;
}

// Asks the server for the free bytes of its storage pool folder and blocks in a modal wait until
// it answers or time runs out. Each failure returns 0, so the server stays listed with 0.0 and the
// caller cannot tell a failed query from a full disk.
uint64_t WizardPageStorageServers::QueryFreeSpace(const Connection& server) {
  LVCommandBuilder command("cmdGetFreeSpace");
  command.AddParam("path", StoragePoolFolder(server));
  CLVResponse reply;
  reply.SetResultKey("FreeSpace");
  // The wait is given the address of reply, a local, so reply has to stay alive until DoModal
  // returns and may be read only after that.
  CWaitForCompletion2 wait(kFreeSpaceSeconds, this, &LumivaneFacade::SendCommandRaw, server.GetHostID(), &reply,
                           command.GetXml(), "Get storage pool free space...", "", true, 0);
  wait.SetEndsByItself(true);
  wait.DoModal();
  // This result is reported to the front controller as a lost connection and gets no refusal here;
  // the other failures below are shown through Refuse.
  if (wait.GetResult() == LumivaneFacade::kResponseFailed) {
    if (ConsoleFrontController* controller = GetFrontController()) {
      controller->OnHostLoseConnection(server.GetHostID(), true, 0);
    }
    return 0;
  }
  if (wait.GetResult() == LumivaneFacade::kResponseOk && reply.IsOK()) {
    if (const std::optional<uint64_t> bytes = ByteCountOf(reply.GetResultValue())) return *bytes;
    // The answer is cut to kShownAnswer characters, so a long or garbled reply cannot swell the
    // message.
    Refuse("Failed to get free space on host " + server.GetHostID().GetIPAddressText() + ". The answer \"" +
           reply.GetResultValue().substr(0, kShownAnswer) + "\" is no size in bytes.");
    return 0;
  }
  Refuse("Failed to get free space on host " + server.GetHostID().GetIPAddressText() + ". " + reply.GetDescription());
  return 0;
}

// Rebuilds one list from scratch. With `fresh` unset, a server is queried only if freeSpace_ has
// no entry for it.
void WizardPageStorageServers::Fill(ui::ReportControl* list, const std::vector<SharedPtr<Connection>>& servers,
                                    bool fresh) {
  if (list == nullptr) return;
  list->records().RemoveAll();
  for (const SharedPtr<Connection>& server : servers) {
    const std::string key = server->GetHostID().GetValueText();
    const auto cached = freeSpace_.find(key);
    // An entry of 0 left by a failed query counts as cached too, so moving servers about does not
    // repeat a failing wait; a fresh fill asks again.
    const uint64_t bytes = !fresh && cached != freeSpace_.end() ? cached->second : QueryFreeSpace(*server);
    freeSpace_[key] = bytes;
    list->AddRecord(std::make_unique<ClusterServerReportRecord>(server, bytes));
  }
  list->Populate();
}

// Derives the available servers as the cluster's nodes, in node order, less the chosen ones; the
// chosen list keeps the order of choosing. Without a cluster the available list is empty.
void WizardPageStorageServers::Refresh(bool fresh) {
  std::vector<SharedPtr<Connection>> available;
  if (const SharedPtr<Cluster> cluster = Controller().GetCluster(); cluster.Get() != nullptr) {
    for (unsigned i = 0; i < cluster->GetNodeCount(); ++i) {
      const SharedPtr<Connection> node = cluster->GetNode(i);
      if (node.Get() != nullptr && !IsChosen(*node)) available.push_back(node);
    }
  }
  Fill(GetControl<ui::ReportControl>(cluster_id::kAvailable), available, fresh);
  Fill(GetControl<ui::ReportControl>(cluster_id::kChosen), chosen_, fresh);
}

SharedPtr<Connection> WizardPageStorageServers::SelectedServer(int listId) const {
  const auto* list = GetControl<ui::ReportControl>(listId);
  if (list == nullptr) return {};
  const std::vector<int> rows = list->GetSelectedRows();
  if (rows.empty()) return {};
  const ui::ReportRow* row = list->GetRow(rows.front());
  // The cast gives null for a row without a record or with one of another type, which then counts
  // as no selection.
  const auto* record = row != nullptr ? dynamic_cast<const ClusterServerReportRecord*>(row->record) : nullptr;
  return record != nullptr ? record->GetConnection() : SharedPtr<Connection>();
}

void WizardPageStorageServers::Choose() {
  const SharedPtr<Connection> server = SelectedServer(cluster_id::kAvailable);
  if (server.Get() == nullptr) return;
  // The limit is tested before the server is added: with three chosen, a fourth is refused and
  // both lists stay as they were.
  if (chosen_.size() >= kMaxServers) {
    Refuse(Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGEE_ERR_MSG_SERVERS_MAX_COUNT_EXCEED"));
    return;
  }
  chosen_.push_back(server);
  Refresh(false);
}

void WizardPageStorageServers::Unchoose() {
  const SharedPtr<Connection> server = SelectedServer(cluster_id::kChosen);
  if (server.Get() == nullptr) return;
  for (auto it = chosen_.begin(); it != chosen_.end(); ++it) {
    if ((*it)->GetHostID().IsEqual(server->GetHostID())) {
      chosen_.erase(it);
      // erase invalidates the iterator, so the loop must end here; Choose takes servers from the
      // available list, which leaves out chosen hosts, so there is no second match to look for.
      break;
    }
  }
  Refresh(false);
}

bool WizardPageStorageServers::OnCommand(int id, int code, ui::Window* control) {
  if (id == cluster_id::kChoose && code == ui::cmd::kButtonClicked) {
    Choose();
    return true;
  }
  if (id == cluster_id::kUnchoose && code == ui::cmd::kButtonClicked) {
    Unchoose();
    return true;
  }
  return ClusteredStoragePage::OnCommand(id, code, control);
}

bool WizardPageStorageServers::OnSetActive() {
  Activate(ui::pswizb::kBack | ui::pswizb::kNext, nullptr);
  return ClusteredStoragePage::OnSetActive();
}

// Returns 0 to go on and -1 to stay. None chosen and one chosen are told apart just to give each
// its own message.
int WizardPageStorageServers::OnWizardNext() {
  if (chosen_.empty()) return Refuse(Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_ERR_MSG_SELECT_SERVER"));
  if (chosen_.size() < 2) return Refuse(Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_ERR_MSG_SELECT_TWO_SERVERS"));
  // The dialog works on this page's own chosen_ and nodes_ through pointers; DoModal returns
  // before either can go away.
  CreateClusterDialog creation(&chosen_, &Controller(), &nodes_, this);
  creation.DoModal();
  switch (creation.GetOutcome()) {
    case CreateClusterDialog::kNothingMade:
      return -1;
    case CreateClusterDialog::kStepFailed:
      // After a failed step the whole sheet is closed as cancelled, so Next cannot be pressed
      // again over a half-made storage; -1 keeps the wizard from advancing meanwhile.
      if (ui::PropertySheet* sheet = GetSheet()) sheet->EndDialog(ui::id::kCancel);
      return -1;
    default:
      return 0;
  }
}

WizardClusteredStorageFinishPage::WizardClusteredStorageFinishPage()
    : ClusteredStoragePage(cluster_template::kStorageFinish, "IDS_WIZARD_CREATE_CLUSTERED_STORAGE_SUMMARY_PAGE_HEADER") {}

// The list is filled once, here and not in OnSetActive, so the controller must hold its results
// before this page's dialog is initialised.
bool WizardClusteredStorageFinishPage::OnInitDialog() {
  if (!ClusteredStoragePage::OnInitDialog()) return false;
  if (auto* list = GetControl<ui::ReportControl>(cluster_id::kTargets)) {
    // Target names are long: the column takes the list's width.
    AddColumns(*list, "Server", 100, "Target Name", 250, true);
    for (int i = 0; i < Controller().GetResultCount(); ++i) {
      SharedPtr<Connection> server;
      std::string target;
      // A result that cannot be read, or that has no server, is skipped and the rest are still
      // listed.
      if (!Controller().GetResult(i, &server, &target) || server.Get() == nullptr) continue;
      auto record = std::make_unique<ui::ReportRecord>();
      record->AddItem(ServerText(*server));
      record->AddItem(target);
      list->AddRecord(std::move(record));
    }
    list->Populate();
  }
  SetDlgItemText(cluster_id::kTargetsHeader, Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_TARGETS_LIST_HEADER"));
  return true;
}

// Finish is the one button asked for: the storage exists by now, so the page offers no way back to
// its settings.
bool WizardClusteredStorageFinishPage::OnSetActive() {
  Activate(ui::pswizb::kFinish, kClusteredStorageTitle, "IDS_WIZARD_FINISH_BUTTON_CAPTION");
  return ClusteredStoragePage::OnSetActive();
}
