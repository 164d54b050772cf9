#include "console/dialogs/server/dialog_select_host.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <system_error>

#include "console/controller/wait_dialog_thread.h"
#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/server_dialog_templates.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "console/model/lumivane_products_registry.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_connections.h"
#include "platform/os/net.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notifications.h"

namespace {

std::atomic<int> discoveryMode{0};

// The scan's wait window: template, text, picture, animation, cancel label and button.
constexpr int kWaitTemplate = 170, kWaitText = 1022, kWaitPicture = 2006, kWaitCancelLabel = 2004,
              kWaitCancelButton = 2;
constexpr unsigned kWaitAnimation = 402;
constexpr int kPrompt = 1018, kFromLabel = 1153, kToLabel = 1155;
constexpr int kRowCount = 5;
const ui::Color kKnownText{180, 180, 180};
const ui::Color kKnownBackground{255, 255, 255};
// What the rows keep of a page's width.
constexpr int kListMargin = 24;

// An inet_addr-style reading: anything that is no address gives the all-ones failure value.
std::uint32_t RangeAddress(const std::string& text) {
  const std::optional<os::Ipv4Address> parsed = os::ParseIpv4(text);
  return parsed ? *parsed : 0xFFFFFFFFu;
}

std::string ProductText(const std::string& identification) {
  if (identification.empty()) return "";
  const SharedPtr<LumivaneProductDescriptor> descriptor = LumivaneProductDescriptor::ParseIdentification(identification);
  if (descriptor.Get() == nullptr || !descriptor->IsValid()) return "";
  const SharedPtr<LumivaneProductInfo> product = GetLumivaneProductsRegistry().FindProduct(descriptor);
  return product.Get() != nullptr ? product->GetDescription() : "";
}

HostID RowServer(const ui::ListView& list, int item) {
  HostID server(std::string_view(), list.GetItemText(item, CDialogSelectHost::kColumnAddress),
                list.GetItemText(item, CDialogSelectHost::kColumnPort));
  server.SetHostName(list.GetItemText(item, CDialogSelectHost::kColumnName));
  return server;
}

}  // namespace

// One row as the list shows it, for sorting.
struct CDialogSelectHost::Row {
  std::string texts[kRowCount];
  bool checked = false;
  bool known = false;
};

CDialogSelectHost::CDialogSelectHost()
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), nullptr),
      sources_(DiscoveryScanSources::Defaults()),
      results_(std::make_unique<std::vector<DiscoveredServer>>()) {}

CDialogSelectHost::~CDialogSelectHost() {
  StopScan();
  scanWait_.reset();
}

void CDialogSelectHost::SetDiscoveryMode(int mode) { discoveryMode = mode; }
int CDialogSelectHost::GetDiscoveryMode() { return discoveryMode; }

bool CDialogSelectHost::Create(ui::Window* parent, ui::Point origin) { return CreateAsChild(parent, origin); }

ui::ListView* CDialogSelectHost::GetList() const { return GetControl<ui::ListView>(kList); }

bool CDialogSelectHost::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  if (ui::ListView* list = GetList()) {
    list->InsertColumn(kColumnCheck, "", 20);
    list->InsertColumn(kColumnAddress, DialogText("IDS_COL_IP"), 100);
    list->InsertColumn(kColumnName, DialogText("IDS_COL_PCNAME"), 100);
    list->InsertColumn(kColumnPort, DialogText("IDS_COL_PORT"), 45);
    list->InsertColumn(kColumnProduct, DialogText("IDS_COL_SERVER_PRODUCT_NAME"), 100);
  }
  OnMessage(kScanFinished, [this](uintptr_t, intptr_t) {
    OnScanFinished();
    return 0;
  });
  ResetRange();
  Localize();
  return true;
}

void CDialogSelectHost::ResetRange() {
  CheckDlgButton(kRangeCheck, 0);
  const std::string address = GetConfigurationManager().GetConnectionsOptions().GetDefaultServerAddress().GetValueText();
  SetDlgItemText(kRangeFrom, address);
  SetDlgItemText(kRangeTo, address);
  EnableRange(false);
}

void CDialogSelectHost::EnableRange(bool on) {
  EnableDlgItem(kRangeFrom, on);
  EnableDlgItem(kRangeTo, on);
}

void CDialogSelectHost::Localize() {
  SetDlgItemText(kPrompt, DialogText("IDS_WIZARD_REMOTE_LOCATION"));
  SetDlgItemText(kFromLabel, DialogText("IDS_ADD_HOST_DIALOG_RANGE_FROM"));
  SetDlgItemText(kToLabel, DialogText("IDS_ADD_HOST_DIALOG_RANGE_TO"));
  SetDlgItemText(kRangeCheck, DialogText("IDS_ADD_HOST_DIALOG_RANGE_ADVANCED"));
  if (GetDiscoveryMode() == 0) {
    SetDlgItemText(kScanButton, DialogText("IDS_WIZARD_REFRESH_HOSTS"));
    return;
  }
  const std::string caption = DialogText("IDS_SELECT_HOSTS_START_SCAN");
  SetDlgItemText(kScanButton, caption);
  // Backup servers are not scanned for: the button, disabled, is sized by its caption's line.
  if (ui::Window* button = GetDlgItem(kScanButton)) {
    const ui::Rect place = button->GetRect();
    button->Move(ui::Rect::FromSize(place.left, place.top, button->GetTextExtent(caption).width - kBackupScanWidthCut,
                                    kBackupScanHeight));
  }
  EnableDlgItem(kScanButton, false);
}

bool CDialogSelectHost::StartScan() {
  if (scanning_) return false;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  const auto* from = GetControl<ui::IpAddress>(kRangeFrom);
  const auto* to = GetControl<ui::IpAddress>(kRangeTo);
  if (IsDlgButtonChecked(kRangeCheck) == 1 && from != nullptr && to != nullptr && !from->IsBlank() &&
      !to->IsBlank()) {
    start = RangeAddress(from->GetText());
    end = RangeAddress(to->GetText());
  }
  if (ntohl(end) < ntohl(start)) {
    GetNotificationManager().ShowError("Error", DialogText("IDS_MSG_ERR_RANGE_SCAN_IP"), this);
    return false;
  }
  rangeStart_ = start;
  rangeEnd_ = end;
  JoinScan();
  results_ = std::make_unique<std::vector<DiscoveredServer>>();
  scanWait_.reset();
  scanWait_ = std::make_unique<WaitDialogThread>(kWaitTemplate, kWaitText, kWaitPicture, kWaitAnimation,
                                                 kWaitCancelLabel, kWaitCancelButton,
                                                 DialogText("IDS_ADD_HOST_DIALOG_WAIT_CAPTION"),
                                                 DialogText("IDS_ADD_HOST_DIALOG_SCANNING_HOSTS_TEXT"), false, this);
  scanWait_->Start();
  Enable(false);
  scanning_ = true;
  std::vector<DiscoveredServer>* results = results_.get();
  const ui::WindowHandle page = handle();
  const DiscoveryScanSources sources = sources_;
  const int mode = GetDiscoveryMode();
  stopScan_ = false;
  const std::atomic<bool>* stop = &stopScan_;
  try {
    scanThread_ = std::thread([results, page, sources, mode, start, end, stop] {
      *results = RunDiscoveryScan(sources, mode, start, end, stop);
      ui::Window::Post(page, kScanFinished);
    });
  } catch (const std::system_error& failure) {
    GetLogManager().LogError(0, "CDialogSelectHost::StartScan>>the scan thread cannot be started: %s",
                             failure.what());
    Post(kScanFinished);
  }
  return true;
}

void CDialogSelectHost::JoinScan() {
  if (scanThread_.joinable()) scanThread_.join();
}

void CDialogSelectHost::StopScan() {
  stopScan_ = true;
  JoinScan();
}

void CDialogSelectHost::OnScanFinished() {
  JoinScan();
  scanning_ = false;
  FillHostList();
  if (scanWait_) scanWait_->Stop();
  Enable(true);
}

void CDialogSelectHost::InsertRow(const Row& row) {
  ui::ListView* list = GetList();
  const int item = list->InsertItem(-1, row.texts[kColumnCheck]);
  for (int column = kColumnAddress; column < kRowCount; ++column) list->SetItemText(item, column, row.texts[column]);
  list->SetItemData(item, row.known ? 1 : 0);
  if (row.known) list->SetRowColors(item, kKnownText, kKnownBackground);
  list->SetCheck(item, row.checked);
}

void CDialogSelectHost::FillHostList() {
  ui::ListView* list = GetList();
  if (list == nullptr) return;
  list->DeleteAllItems();
  for (const DiscoveredServer& server : *results_) {
    Row row;
    row.texts[kColumnAddress] = os::FormatIpv4(server.address);
    row.texts[kColumnName] = server.hostName;
    row.texts[kColumnPort] = std::to_string(server.port);
    row.texts[kColumnProduct] = ProductText(server.identification);
    row.known = GetConnectionsStorage().IsConnectionExist(
        HostID(row.texts[kColumnName], row.texts[kColumnAddress], row.texts[kColumnPort]));
    InsertRow(row);
  }
  if (list->GetItemCount() > 0) {
    list->SetItemState(0, ui::lvis::kSelected | ui::lvis::kFocused, ui::lvis::kSelected | ui::lvis::kFocused);
  }
  list->SetFocus();
}

bool CDialogSelectHost::IsKnownRow(int item) const {
  const ui::ListView* list = GetList();
  return list != nullptr && item >= 0 && list->GetItemData(item) == 1;
}

std::vector<HostID> CDialogSelectHost::GetCheckedHosts() const {
  std::vector<HostID> checked;
  const ui::ListView* list = GetList();
  if (list == nullptr) return checked;
  for (int item = 0; item < list->GetItemCount(); ++item) {
    if (list->GetCheck(item)) checked.push_back(RowServer(*list, item));
  }
  return checked;
}

void CDialogSelectHost::OnRowSelected(int item) {
  const HostID row = RowServer(*GetList(), item);
  if (!selected_.IsEqual(row)) selected_ = row;
  ui::Window* tabs = parent();
  ui::Window* dialog = tabs != nullptr ? tabs->parent() : nullptr;
  if (dialog != nullptr) dialog->Post(kServerSelected);
}

void CDialogSelectHost::SortBy(int column, bool ascending) {
  ui::ListView* list = GetList();
  std::vector<Row> rows(static_cast<std::size_t>(list->GetItemCount()));
  for (int item = 0; item < list->GetItemCount(); ++item) {
    Row& row = rows[static_cast<std::size_t>(item)];
    for (int c = 0; c < kRowCount; ++c) row.texts[c] = list->GetItemText(item, c);
    row.checked = list->GetCheck(item);
    row.known = IsKnownRow(item);
  }
  std::stable_sort(rows.begin(), rows.end(), [column, ascending](const Row& a, const Row& b) {
    return ascending ? a.texts[column] < b.texts[column] : b.texts[column] < a.texts[column];
  });
  list->DeleteAllItems();
  for (const Row& row : rows) InsertRow(row);
  list->SetSortArrow(column, ascending);
}

void CDialogSelectHost::OnHeaderClick(int column) {
  ui::ListView* list = GetList();
  if (list == nullptr) return;
  if (column == kColumnCheck) {
    for (int item = 0; item < list->GetItemCount(); ++item) {
      if (!IsKnownRow(item)) list->SetCheck(item, !checkAll_);
    }
    checkAll_ = !checkAll_;
    return;
  }
  // Each click reverses the last direction, so the first sorts descending.
  const bool ascending = column == sortColumn_ ? !sortAscending_ : !list->IsSortArrowAscending();
  sortColumn_ = column;
  sortAscending_ = ascending;
  SortBy(column, ascending);
}

bool CDialogSelectHost::OnCommand(int id, int code, ui::Window* control) {
  if (id == kScanButton && code == ui::cmd::kButtonClicked) {
    StartScan();
    return true;
  }
  if (id == kRangeCheck && code == ui::cmd::kButtonClicked) {
    EnableRange(IsDlgButtonChecked(kRangeCheck) == 1);
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

bool CDialogSelectHost::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from != kList) return ui::Dialog::OnNotify(header, result);
  auto& notice = reinterpret_cast<ui::NotifyListView&>(header);
  switch (header.code) {
    case ui::nm::kListItemChanging:
      // A known row never becomes selected.
      if ((notice.changed & ui::kListChangedState) != 0 && (notice.new_state & ui::lvis::kSelected) != 0 &&
          (notice.old_state & ui::lvis::kSelected) == 0 && IsKnownRow(notice.item)) {
        result = 1;
      }
      return true;
    case ui::nm::kListItemChanged:
      if ((notice.changed & ui::kListChangedState) != 0 && (notice.old_state & ui::lvis::kSelected) == 0 &&
          (notice.new_state & ui::lvis::kSelected) != 0 && notice.item >= 0) {
        OnRowSelected(notice.item);
      }
      return true;
    case ui::nm::kDoubleClick:
      if (notice.item >= 0) GetList()->SetCheck(notice.item, !GetList()->GetCheck(notice.item));
      return true;
    case ui::nm::kListColumnClick:
      OnHeaderClick(notice.sub_item);
      return true;
    default:
      return ui::Dialog::OnNotify(header, result);
  }
}

void CDialogSelectHost::OnSize(int width, int height) {
  ui::Dialog::OnSize(width, height);
  ui::ListView* list = GetList();
  if (list == nullptr || width <= 0) return;
  const ui::Rect rect = list->GetRect();
  list->Move(ui::Rect::FromSize(rect.left, rect.top, width - kListMargin, rect.Height()));
}

void CDialogSelectHost::OnDestroy() {
  // The results stay until the thread that fills them has ended.
  StopScan();
  ui::Dialog::OnDestroy();
}
