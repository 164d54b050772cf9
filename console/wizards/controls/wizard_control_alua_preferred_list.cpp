/*
 * Shows the hosts of a mirrored device as report rows with a check box and turns the marks into a
 * value. Load keeps only names of context parameters; FillRows looks up their contents on a
 * forward arrival, so the names stay fixed while the rows follow the context. AddRow attaches
 * priority and node type to each record, and GetRows reads them back together with the current
 * marks. StoreWindowValue passes those rows to AccessStates and Summary. The report must have been
 * placed by PlaceOnPage before rows can be filled or read.
 */
#include "console/wizards/controls/wizard_control_alua_preferred_list.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "console/model/configuration_manager.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "foundation/text/text_lists.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_record.h"

namespace {

// Node types are compared as exact text. "02" is not asynchronous: such a row reads "Unknown" and
// keeps an active, checked box.
constexpr char kAsynchronous[] = "2";
constexpr char kSynchronous[] = "1";
constexpr ui::Color kAsynchronousText{128, 128, 128};

// The position in the array below becomes the item index, so it must agree with kHostColumn,
// kOptimizedColumn and kTypeColumn and with the order in which AddRow adds its items.
struct Column {
  const char* caption;
  int width;
  ui::ReportAlign align;
};
// Literal English titles, as the control has always shown them.
constexpr Column kAluaColumns[] = {{"Host Name", 200, ui::ReportAlign::kLeft},
                                   {"ALUA Optimized", 100, ui::ReportAlign::kCenter},
                                   {"Node Type", 150, ui::ReportAlign::kLeft}};

std::string NodeTypeText(const std::string& type) {
  if (type == kSynchronous) return GetLocalizationManager().GetText("IDS_HA_DEVICE_NODE_TYPE_SYNCHRONOUS");
  if (type == kAsynchronous) return GetLocalizationManager().GetText("IDS_HA_DEVICE_NODE_TYPE_ASYNCHRONOUS");
  return "Unknown";
}

// One row: the shown items, and the priority and node type it was made from.
class ALUAPreferredReportRecord : public ui::ReportRecord {
 public:
  // The columns show neither the priority nor the raw type code, so the record carries both for
  // GetRows to find again.
  ALUAPreferredReportRecord(uint32_t priority, std::string nodeType)
      : priority_(priority), nodeType_(std::move(nodeType)) {}
  uint32_t GetPriority() const { return priority_; }
  const std::string& GetNodeType() const { return nodeType_; }

 private:
  uint32_t priority_;
  std::string nodeType_;
};

}  // namespace

// value_ is the one field left out. Any new field that Load fills must be added to this list, or
// clones would lose it without an error.
WizardControlALUAPreferredList::WizardControlALUAPreferredList(const WizardControlALUAPreferredList& other)
    : WizardPageControl(other),
      keepListParameter_(other.keepListParameter_),
      hostsValue_(other.hostsValue_),
      hostsPriority_(other.hostsPriority_),
      hostsNodeType_(other.hostsNodeType_),
      hostsSeparator_(other.hostsSeparator_),
      remoteValue_(other.remoteValue_),
      remotePriority_(other.remotePriority_),
      remoteNodeType_(other.remoteNodeType_) {}

WizardPageControl* WizardControlALUAPreferredList::Clone() const { return new WizardControlALUAPreferredList(*this); }

bool WizardControlALUAPreferredList::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element) || !element.IsValid()) return false;
  // If this stays empty, StoreWindowValue writes no summary.
  keepListParameter_ = element.GetAttribute("keepPreferredListInParam", "");
  // The attributes are names of parameters, not host data. A missing child is no error: its names
  // are set to empty, which also clears those of an earlier Load.
  const xml::XmlElement hosts = FirstChildNamed(element, "hosts", false);
  hostsValue_ = hosts.IsValid() ? hosts.GetAttribute("value", "") : "";
  hostsPriority_ = hosts.IsValid() ? hosts.GetAttribute("priority", "") : "";
  hostsNodeType_ = hosts.IsValid() ? hosts.GetAttribute("nodeType", "") : "";
  hostsSeparator_ = hosts.IsValid() ? hosts.GetAttribute("separator", "") : "";
  const xml::XmlElement remote = FirstChildNamed(element, "remoteHost", false);
  remoteValue_ = remote.IsValid() ? remote.GetAttribute("value", "") : "";
  remotePriority_ = remote.IsValid() ? remote.GetAttribute("priority", "") : "";
  remoteNodeType_ = remote.IsValid() ? remote.GetAttribute("nodeType", "") : "";
  return true;
}

bool WizardControlALUAPreferredList::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild(GetElementName()).IsValid();
}

// Null before the control has a window and also if the window is of another type; FillRows and
// GetRows both test for it.
ui::ReportControl* WizardControlALUAPreferredList::GetReport() const {
  return dynamic_cast<ui::ReportControl*>(GetControlWindow());
}

bool WizardControlALUAPreferredList::PlaceOnPage(ControlRenderContext* context) {
  // Having nothing to do counts as success, so a second call neither creates another report nor
  // moves the layout.
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto report = std::make_unique<ui::ReportControl>();
  PlaceBelowCaption place;
  // Without a place the control still counts as rendered, but has no report: filling then does
  // nothing and GetRows returns no rows.
  if (!PlaceBelowItsCaption(*context, report.get(), kListBaseId, kLastListId, place)) {
    SetRendered();
    return true;
  }
  report->Create(context->GetParent(), place.id, "", place.rect,
                 ControlWindowStyle(GetDescriptor(), false) | ui::cs::kBorder);
  for (size_t i = 0; i < std::size(kAluaColumns); ++i) {
    ui::ReportColumn column;
    column.item_index = static_cast<int>(i);
    column.caption = kAluaColumns[i].caption;
    column.width = kAluaColumns[i].width;
    column.align = kAluaColumns[i].align;
    report->AddColumn(column);
  }
  report->SetBackgroundColor(FromColorRef(GetConfigurationManager().GetViewOptions().GetListBackgroundColor()));
  // The report is handed over here and the local pointer is empty afterwards, so the layout step
  // below works from "place" instead.
  SetControlWindow(std::move(report), place.id);
  AdvancePastControl(*context, GetPosition(), place.rect.Width(), place.advance);
  SetRendered();
  return true;
}

// Coming back to the page leaves the rows alone, since a rebuild would reset the user's marks to
// their defaults.
void WizardControlALUAPreferredList::OnPageUpdate(IWizardExecutionContext*, bool returning) {
  if (!returning) FillRows();
}

uint32_t WizardControlALUAPreferredList::ParsePriority(const std::string& text) {
  // Parsing stops at the first character that does not fit, so "12abc" gives 12. A minus sign is
  // accepted and wraps: "-1" gives 4294967295.
  return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

void WizardControlALUAPreferredList::AddRow(ui::ReportControl& report, const std::string& host,
                                            const std::string& priority, const std::string& nodeType) const {
  auto record = std::make_unique<ALUAPreferredReportRecord>(ParsePriority(priority), nodeType);
  const bool asynchronous = nodeType == kAsynchronous;
  record->AddItem(host);
  ui::ReportRecordItem& box = record->AddItem();
  box.has_check_box = true;
  // An asynchronous node is never an optimised path: its box stays clear and takes no clicks.
  box.checked = !asynchronous;
  box.check_box_inactive = asynchronous;
  record->AddItem(NodeTypeText(nodeType));
  if (asynchronous) record->text_color = kAsynchronousText;
  report.AddRecord(std::move(record));
}

// Example: separator ";", hosts "a;b", priorities "0;1" and types "1;2" give a checked row for a,
// a grey clear row for b, and then the remote row. Without a context the parameters read as empty
// texts, and the remote row is still added.
void WizardControlALUAPreferredList::FillRows() {
  ui::ReportControl* report = GetReport();
  const WizardExecutionContext* context = GetExecutionContext();
  if (report == nullptr) return;
  // Old rows go first, or each forward arrival would add the hosts once more.
  report->records().RemoveAll();
  const auto parameter = [context](const std::string& name) {
    return context != nullptr ? context->GetParameterValue(name) : std::string();
  };
  // The attribute names a parameter and the separator is that parameter's content. Of ", " only
  // the comma is used to split.
  const std::string separator = parameter(hostsSeparator_);
  std::vector<std::string> hosts, priorities, types;
  SplitString(parameter(hostsValue_), hosts, separator.substr(0, 1));
  SplitString(parameter(hostsPriority_), priorities, separator.substr(0, 1));
  SplitString(parameter(hostsNodeType_), types, separator.substr(0, 1));
  // Lists of unequal lengths describe no host: only the remote row is shown.
  if (!hosts.empty() && hosts.size() == priorities.size() && hosts.size() == types.size()) {
    for (size_t i = 0; i < hosts.size(); ++i) AddRow(*report, hosts[i], priorities[i], types[i]);
  }
  // The remote row comes last, so if it shares a priority with a listed host, its mark is the one
  // AccessStates keeps.
  AddRow(*report, parameter(remoteValue_), parameter(remotePriority_), parameter(remoteNodeType_));
  report->Populate();
}

std::vector<WizardControlALUAPreferredList::Row> WizardControlALUAPreferredList::GetRows() const {
  std::vector<Row> rows;
  const ui::ReportControl* report = GetReport();
  if (report == nullptr) return rows;
  for (const auto& record : report->records().all()) {
    // A record of another type would still give a row, with priority 0 and an empty node type.
    const auto* data = dynamic_cast<const ALUAPreferredReportRecord*>(record.get());
    const ui::ReportRecordItem* host = record->GetItem(kHostColumn);
    const ui::ReportRecordItem* box = record->GetItem(kOptimizedColumn);
    rows.push_back(Row{host != nullptr ? host->text : std::string(), data != nullptr ? data->GetPriority() : 0,
                       data != nullptr ? data->GetNodeType() : std::string(), box != nullptr && box->checked});
  }
  return rows;
}

// The map sorts by priority, whatever the row order. Rows with priority 2 checked, 0 clear and 1
// checked become "1,0,0". The position in the result is a rank, not the priority itself:
// priorities 5 and 9 give two states, not ten.
std::string WizardControlALUAPreferredList::AccessStates(const std::vector<Row>& rows) {
  std::map<uint32_t, bool> byPriority;
  for (const Row& row : rows) byPriority[row.priority] = row.optimized;
  std::string states;
  for (const auto& [priority, optimized] : byPriority) states.append(optimized ? "0" : "1").append(",");
  // Drops the comma after the last state. The test is needed because pop_back on an empty string
  // is undefined.
  if (!states.empty()) states.pop_back();
  return states;
}

std::string WizardControlALUAPreferredList::Summary(const std::vector<Row>& rows) {
  const LocalizationManager& texts = GetLocalizationManager();
  // The states consist of "0", "1" and commas, so a "0" means that some priority is optimised.
  // Asking the states and not the rows keeps this message in step with the stored value.
  if (AccessStates(rows).find('0') == std::string::npos) {
    return texts.GetText("IDS_REPLICATION_WIZARD_ALUA_PREFERRED_NO_PREFERENCES");
  }
  std::string summary = texts.GetText("IDS_REPLICATION_WIZARD_ALUA_PREFERRED_LIST") + " ";
  for (const Row& row : rows) {
    if (row.optimized) summary.append(row.host).append(", ");
  }
  // At least one host was appended if this point is reached, so the two characters cut are the
  // last ", ": "a, b, " becomes "a, b".
  if (summary.size() > 1) summary.resize(summary.size() - 2);
  return summary;
}

void WizardControlALUAPreferredList::StoreWindowValue() {
  // Value and summary are made from one reading of the marks, so they cannot disagree. Without
  // rows the value becomes empty.
  const std::vector<Row> rows = GetRows();
  value_.SetValue(AccessStates(rows));
  WizardExecutionContext* context = GetExecutionContext();
  if (context != nullptr && !keepListParameter_.empty()) context->SetParameterValue(keepListParameter_, Summary(rows));
}
