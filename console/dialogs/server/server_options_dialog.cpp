/*
 * Turns a table of option rows into the pages of a property sheet and gathers the edited texts
 * when OK is pressed. The constructor copies the connection's options, or defaults without a
 * connection, into the rows, and the pages create controls from them once their windows are made.
 * OK first validates the created pages, then reads them into values_, from which GetOptionValue
 * answers after the sheet has closed. Rows and connection have to be in place before a page opens,
 * because its controls are built from them at that moment.
 */
#include "console/dialogs/server/server_options_dialog.h"

#include <cstdint>

#include "console/dialogs/server/dialog_text.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/vsa_server.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/text/number_text.h"

namespace {

using Id = ServerOptionId;

constexpr uint32_t kMax32 = 4294967295u;
constexpr uint32_t kMaxSigned32 = 2147483647u;
// The server keeps the rotation period in seconds in 32 bits: longer periods cannot be sent.
constexpr uint32_t kMaxRotationHours = kMax32 / AdvancedServerOptions::kSecondsPerHour;

// One table row: `page` is an index into pages_ and `kind` one of the page's control kinds. The
// range matters for numeric rows alone, as Validate skips the others; check and folder rows
// therefore carry 0 and 0. Entries are positional, so a new field has to be added to each row in
// the same place.
struct OptionRowSpec {
  int page;
  int id;
  const char* captionKey;
  const char* descriptionKey;
  int kind;
  uint32_t minimum;
  uint32_t maximum;
  bool oneLine;
};

constexpr int kNumeric = ServerOptionsPage::kNumeric;
constexpr int kCheck = ServerOptionsPage::kCheckBox;
constexpr int kFolder = ServerOptionsPage::kFolder;

// Indexed by the same page number as OptionRowSpec::page, so moving a title means renumbering its
// rows too, and kPerformancePage if that page moves.
constexpr const char* kPageTitleKeys[ServerOptionsDialog::kPageCount] = {
    "IDS_EDIT_SRV_OPTIONS_COMMON",      "IDS_EDIT_SRV_OPTIONS_TCP",         "IDS_EDIT_SRV_OPTIONS_SCSI",
    "IDS_EDIT_SRV_OPTIONS_SERVICE",     "IDS_EDIT_SRV_OPTIONS_LOGROTATE",   "IDS_EDIT_SRV_OPTIONS_PERFORMANCE",
    "IDS_EDIT_SRV_OPTIONS_FREE_SPACE_MONITOR", "IDS_EDIT_SRV_OPTIONS_STORAGE_POOL",
};

// The rows in page order (pages counted from 0).
constexpr OptionRowSpec kOptionTable[] = {
    {0, Id::kMinBufferSize, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_MIN_BUFFER_SIZE",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_DESC_MIN_BUFFER_SIZE", kNumeric, 1, 65536, false},
    {0, Id::kMaxPendingRequests, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_MAX_PENDING_REQUESTS",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_DESC_MAX_PENDING_REQUESTS", kNumeric, 1, 512, false},
    {1, Id::kTcpKeepAlivePeriod, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_TCP_KEEP_ALIVE",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_DESC_TCP_KEEP_ALIVE", kNumeric, 0, 60, false},
    {2, Id::kIScsiInitialR2T, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_INITIAL_R2T",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_DESC_ISCSI_INITIAL_R2T", kNumeric, 0, 65535, false},
    {2, Id::kIScsiImmediateData, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_IMMEDIATE_DATA",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_DESC_ISCSI_IMMEDIATE_DATA", kNumeric, 0, 65535, false},
    {2, Id::kIScsiDefaultTime2Wait, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_DEF_TIME2WAIT",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_DESC_ISCSI_DEF_TIME2WAIT", kNumeric, 0, 60, false},
    {2, Id::kIScsiFirstBurstLength, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_FIRST_BURST_LENGTH",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_DESC_ISCSI_FIRST_BURST_LENGTH", kNumeric, 0, 65536, false},
    {2, Id::kIScsiMaxBurstLength, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_MAX_BURST_LENGTH",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_DESC_ISCSI_MAX_BURST_LENGTH", kNumeric, 0, kMax32, false},
    {2, Id::kIScsiMaxReceiveDataSegmentLength, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_RECEIVE_DATA_SEG_LENGTH",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_DESC_ISCSI_RECEIVE_DATA_SEG_LENGTH", kNumeric, 512, kMax32, false},
    {2, Id::kIScsiStrictProtocolChecking, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_STRICT_PTOROCOL_PARAMS_CHECKING",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_STRICT_PTOROCOL_PARAMS_CHECKING_DESC", kCheck, 0, 0, false},
    {3, Id::kUpdatePeriod, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_SERVICE_UPDATE_PERIOD",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_SERVICE_UPDATE_PERIOD_DESCRIPTION", kCheck, 0, 0, false},
    {4, Id::kLogRotatePeriod, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOGROTATE_PERIOD",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOGROTATE_DESCRIPTION", kNumeric, 0, kMaxRotationHours, false},
    {4, Id::kLogRotateSize, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOGROTATE_SIZE",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOGROTATE_SIZE_DESCRIPTION", kNumeric, 0, kMaxSigned32, false},
    {4, Id::kLogRotateKeepLastFiles, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOGROTATE_KEEP_LAST_FILES",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOGROTATE_KEEP_LAST_FILES_DESCRIPTION", kNumeric, 0, kMaxSigned32, false},
    {4, Id::kLogLevel, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOG_LEVEL", "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOG_LEVEL_DESCRIPTION",
     kNumeric, 1, 3, false},
    {5, Id::kPerformanceMonitorEnabled, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_PERFORMANCE_VALUE",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_PERFORMANCE_VALUE_DESCRIPTION", kCheck, 0, 0, false},
    {6, Id::kFSMEnabled, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_FSM_ENABLED_VALUE",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_FSM_ENABLED_DESCRIPTION", kCheck, 0, 0, false},
    {6, Id::kFSMThresholdPercent, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_FSM_THRESHOLD_PERCENT_VALUE",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_FSM_THRESHOLD_PERCENT_VALUE_DESC", kNumeric, 0, 100, false},
    {7, Id::kDefaultStoragePoolPath, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_STORAGE_POOL_PATH_CAPTION",
     "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_STORAGE_POOL_PATH_DESC", kFolder, 0, 0, true},
};

// The option's text as a row shows it: the rotation period in whole hours.
std::string ShownValue(const AdvancedServerOptions& options, int id) {
  // The text has to be in the unit of the row's range, which is hours here. With 3600 seconds to
  // the hour, the upper bound 4294967295 / 3600 is cut down to 1193046 hours, which still fits 32
  // bits as seconds.
  if (id == Id::kLogRotatePeriod) return UIntToString(options.GetLogRotatePeriodHours());
  return options.GetOptionValue(id);
}

}  // namespace

// The pages get their titles before BuildOptionTable adds them to the sheet. The caption passed to
// the base is replaced by Localize in OnInitDialog.
ServerOptionsDialog::ServerOptionsDialog(const HostID& server) : ui::PropertySheet("-"), server_(server) {
  HideButton(ui::sheet_id::kApplyNow);
  for (int i = 0; i < kPageCount; ++i) {
    pages_[i].SetTitleKey(kPageTitleKeys[i]);
    pages_[i].Localize();
  }
  BuildOptionTable();
}

ServerOptionsDialog::~ServerOptionsDialog() = default;

// Runs once, from the constructor. Values and texts are copied into the rows, so later changes to
// the connection's options or another Localize do not reach rows that already exist.
void ServerOptionsDialog::BuildOptionTable() {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  // Without a connection the dialog offers the console's defaults.
  const AdvancedServerOptions options =
      connection.Get() != nullptr ? *connection->GetAdvancedServerOptions() : AdvancedServerOptions();
  for (const OptionRowSpec& row : kOptionTable) {
    pages_[row.page].AddOption(row.id, DialogText(row.captionKey), DialogText(row.descriptionKey), row.kind,
                               row.minimum, row.maximum, ShownValue(options, row.id), row.oneLine);
  }
  // The folder row sits on the last page, and its browse box receives the connection when it is
  // created, so it is handed over before the page can open. It may be null.
  pages_[kPageCount - 1].SetConnection(connection);
  const bool appliance = connection.Get() != nullptr && connection->GetVSAServer().Get() != nullptr;
  for (int i = 0; i < kPageCount; ++i) {
    // The skipped page keeps its rows in pages_ but is not in the sheet, so sheet positions after
    // it shift by one: for an appliance, sheet page 5 is pages_[6].
    if (i == kPerformancePage && appliance) continue;
    AddPage(&pages_[i]);
  }
}

bool ServerOptionsDialog::OnInitDialog() {
  const bool result = ui::PropertySheet::OnInitDialog();
  Localize();
  return result;
}

void ServerOptionsDialog::Localize() {
  validationCaption_ = DialogText("IDS_EDIT_SRV_OPTIONS_MSG_TITLE_VALIDATION_ERROR");
  SetText(DialogText("IDS_DLG_EDIT_SRV_OPTIONS_TITLE"));
}

bool ServerOptionsDialog::OnCommand(int id, int code, ui::Window* control) {
  if (id != ui::id::kOk) return ui::PropertySheet::OnCommand(id, code, control);
  // The base class does not get to handle OK: a failed check leaves the sheet open, and the
  // command counts as handled either way.
  if (ValidateAndCollect()) EndDialog(ui::id::kOk);
  return true;
}

bool ServerOptionsDialog::ValidateAndCollect() {
  // An OK that failed may be followed by another, so collecting starts from an empty map.
  values_.clear();
  // Goes by the sheet's own pages, not pages_, so a page left out for an appliance is not visited
  // and SetActivePage gets a matching index. The cast holds because BuildOptionTable adds
  // ServerOptionsPage objects.
  for (int i = 0; i < GetPageCount(); ++i) {
    ServerOptionsPage& page = static_cast<ServerOptionsPage&>(*GetPage(i));
    if (!page.IsCreated()) continue;
    std::string message;
    std::string details;
    int failed = 0;
    if (page.Validate(message, details, failed)) continue;
    // The page is brought to the front before its control takes the focus, as a control on a
    // hidden page would not be seen.
    SetActivePage(i);
    if (ui::Window* control = page.GetDlgItem(failed)) control->SetFocus();
    GetNotificationManager().ShowErrorEx(validationCaption_, message, details, false, this);
    return false;
  }
  // A second pass, so that nothing is collected until the created pages have all passed; a failed
  // check leaves values_ empty.
  for (int i = 0; i < GetPageCount(); ++i) {
    const ServerOptionsPage& page = static_cast<const ServerOptionsPage&>(*GetPage(i));
    if (page.IsCreated()) page.CollectValues(values_);
  }
  return true;
}

std::string ServerOptionsDialog::GetOptionValue(int id) const {
  const auto found = values_.find(id);
  return found != values_.end() ? found->second : std::string();
}
