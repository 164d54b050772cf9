/*
 * Shows network interfaces as report rows grouped by host and works out which of the three channel
 * boxes may be ticked on each. Load reads the description, PlaceOnPage creates the report, and
 * EvaluateValue then builds nodes_ and picks the visible box columns; without a report it leaves
 * nodes_ empty. FillRows joins nodes_ with interfaces_ by host name, so both must be ready before
 * it runs. CurrentRules, AllowedBoxes, IsIsolated and ChosenEarlier decide each row, and
 * OnCustomEvent applies the same tests again to rows already shown. SelectionState and
 * RestoreSelection carry the ticks through a text in the wizard's context.
 */
#include "console/wizards/controls/partners/wizard_control_interface_list.h"

#include <algorithm>

#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/options/options_view.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/network/address_text.h"
#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/control_style.h"

namespace {

namespace ct = channel_texts;
using Record = CInterfacesListReportRecord;

constexpr int kItemColumnWidth = 150;
// The columns of boxes: narrower, so that an address, its network and both boxes of the
// synchronisation and heartbeat channels fit the page's width with their captions whole.
constexpr int kBoxColumnWidth = 105;
constexpr int kHiddenColumnWidth = 1;

// A witness counts as synchronous: AllowedBoxes denies both the asynchronous box.
bool IsSynchronousType(char type) { return type == ct::kSynchronousNode || type == ct::kWitnessNode; }

}  // namespace

// The containers are allocated at once because the code dereferences them without a null test; the
// two expressions stay null until Load finds their elements.
WizardControlInterfaceList::WizardControlInterfaceList()
    : hosts_(new std::map<int, SharedPtr<OperationRemoteHostParameters>>()),
      interfaces_(new InterfacesByHost()),
      columnItems_(new std::vector<ColumnItem>()),
      returnedValues_(new std::map<std::string, std::string>()),
      sessionCounts_(new std::map<std::string, std::string>()),
      ownInterfaceValues_(new std::map<std::string, std::string>()) {}

// The members are listed by hand, so a new setting read by Load must be added here too, or every
// clone would run with its default. The earlier choices and allowAll_ are left out on purpose of
// the list: a clone starts with them empty and false until its own refresh or event sets them.
// Since interfaces_ is shared, a refresh in one clone changes what the others see.
WizardControlInterfaceList::WizardControlInterfaceList(const WizardControlInterfaceList& other)
    : PartnerPageControl(other),
      hosts_(other.hosts_),
      interfaces_(other.interfaces_),
      columnItems_(other.columnItems_),
      returnedValues_(other.returnedValues_),
      sessionCounts_(other.sessionCounts_),
      ownInterfaceValues_(other.ownInterfaceValues_),
      excludeLocalInterface_(other.excludeLocalInterface_),
      throughXmlDeviceInfo_(other.throughXmlDeviceInfo_),
      keepSyncNetworksInParam_(other.keepSyncNetworksInParam_),
      keepHbNetworksInParam_(other.keepHbNetworksInParam_),
      syncChannelParam_(other.syncChannelParam_),
      asyncChannelParam_(other.asyncChannelParam_),
      heartbeatChannelParam_(other.heartbeatChannelParam_),
      failoverStrategy_(other.failoverStrategy_),
      checkConsistency_(other.checkConsistency_) {}

// Defined here, where the types that the header only forward-declares are complete.
WizardControlInterfaceList::~WizardControlInterfaceList() = default;

bool WizardControlInterfaceList::Load(const xml::XmlElement& element) {
  if (!element.IsValid() || !WizardPageControl::Load(element)) return false;
  throughXmlDeviceInfo_ = element.GetAttributeBool("throughXMLDeviceInfo", false);
  keepSyncNetworksInParam_ = element.GetAttribute("keepSyncNetworksInParam", "");
  keepHbNetworksInParam_ = element.GetAttribute("keepHBNetworksInParam", "");
  // A new map is put in place instead of clearing the old one, so a clone that shares the old map
  // keeps its hosts.
  hosts_ = SharedPtr<std::map<int, SharedPtr<OperationRemoteHostParameters>>>(
      new std::map<int, SharedPtr<OperationRemoteHostParameters>>());
  int position = 0;
  ForEachChildNamed(FirstChildNamed(element, "hosts", false), "host", false, [&](const xml::XmlElement& host) {
    SharedPtr<OperationRemoteHostParameters> parameters(new OperationRemoteHostParameters());
    // The position advances even when a host fails to load, so keys keep the place in the
    // description: if the second of three hosts fails, the map holds keys 0 and 2.
    if (parameters->Load(host)) (*hosts_)[position] = parameters;
    ++position;
  });
  if (const xml::XmlElement filter = FirstChildNamed(element, "filter", false); filter.IsValid()) {
    excludeLocalInterface_ = filter.GetAttributeBool("excludeLocalInterface", false);
  }
  ForEachChildNamed(
      FirstChildNamed(element, "listColumnItems", false), "itemColumn", false, [this](const xml::XmlElement& column) {
        // The order of the columns carries meaning: PlaceOnPage treats the third and later ones as
        // boxes, and EvaluateValue finds them by ItemColumn. The visibility text is only stored
        // here and is evaluated when the page is placed, when a context exists.
        columnItems_->push_back(
            {column.GetText(), SharedPtr<Expression>(new Expression(column.GetAttribute("visible", "")))});
      });
  ForEachChildNamed(FirstChildNamed(element, "ReturnValues", false), "ReturnValue", false,
                    [this](const xml::XmlElement& item) {
                      // Two maps are keyed by the host attribute, but ownInterfaceValues_ is keyed
                      // by the returned value, so reaching it from a host takes a lookup in
                      // returnedValues_ first. A repeated key overwrites the earlier entry.
                      const std::string host = item.GetAttribute("hostName", "");
                      const std::string returned = item.GetAttribute("returnedValue", "");
                      (*returnedValues_)[host] = returned;
                      (*sessionCounts_)[host] = item.GetAttribute("sessionCount", "");
                      (*ownInterfaceValues_)[returned] = item.GetAttribute("myInterfacesForPartner", "");
                    });
  ForEachChildNamed(FirstChildNamed(element, "AutoSelectItems", false), "AutoSelectItem", false,
                    [this](const xml::XmlElement& item) {
                      // These are names of context parameters, not channel values; LoadFromContext
                      // looks the values up. The attribute names must match the description letter
                      // for letter. With several items the last one wins, even where its
                      // attributes are absent.
                      syncChannelParam_ = item.GetAttribute("synchCannel", "");
                      asyncChannelParam_ = item.GetAttribute("asynchCannel", "");
                      heartbeatChannelParam_ = item.GetAttribute("hearbeatCannel", "");
                    });
  // Without the element the expression stays null, and users of it must test for that, as
  // FailoverStrategy does.
  if (const xml::XmlElement check = FirstChildNamed(element, "checkConsistency", false); check.IsValid()) {
    checkConsistency_ = SharedPtr<Expression>(new Expression(check.GetText()));
  }
  if (const xml::XmlElement failover = FirstChildNamed(element, "failoverStrategy", false); failover.IsValid()) {
    failoverStrategy_ = SharedPtr<Expression>(new Expression(failover.GetText()));
  }
  return true;
}

bool WizardControlInterfaceList::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild(GetElementName()).IsValid();
}

// Null until PlaceOnPage has handed over a report, and still null if no window id was left, so
// callers test it. The static cast holds because PlaceOnPage sets no other kind of window.
CInterfacesListReportControl* WizardControlInterfaceList::GetReport() const {
  return static_cast<CInterfacesListReportControl*>(GetControlWindow());
}

// The records belong to the report, so the pointers hold only until FillRows next removes all
// records.
std::vector<CInterfacesListReportRecord*> WizardControlInterfaceList::Rows() const {
  std::vector<Record*> rows;
  CInterfacesListReportControl* report = GetReport();
  if (report == nullptr) return rows;
  // In the order the report shows them (by host, then by address); group rows carry no record.
  for (int k = 0; k < report->GetRowCount(); ++k) {
    if (auto* row = dynamic_cast<Record*>(report->GetRow(k)->record)) rows.push_back(row);
  }
  return rows;
}

bool WizardControlInterfaceList::PlaceOnPage(ControlRenderContext* context) {
  // A second call is harmless: a control already rendered, or one with no parent window, reports
  // success and adds nothing.
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  const ui::Rect box = BoxAtCursor(*context, LayoutMetric(*context, WizardMetric::kListHeight));
  const int width = box.Width(), height = box.Height(), left = box.left;
  auto report = std::make_unique<CInterfacesListReportControl>();
  // A node takes one address as both its synchronisation and its heartbeat channel: servers of
  // one network each are mirrored over that network alone.
  report->SetExclusiveChannels(false);
  const int id = AllocateRoutedWindowId(*this, kListBaseId, kLastListId, report.get());
  // With every id of the range in use the list is not created. It is still marked as rendered, so
  // placing is not tried again, and the methods that need the report return early.
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  // The caption comes first because its height decides where the report starts; the page cursor
  // later moves past both heights together.
  const int captionHeight = PlaceCaption(*context, id, left, box.top, width);
  const int top = box.top + captionHeight;
  report->Create(context->GetParent(), id, "", ui::Rect::FromSize(left, top, width, height),
                 ui::cs::kTabStop | ui::cs::kBorder);
  const WizardExecutionContext* execution = GetExecutionContext();
  const ILanguageDataProvider* texts = execution != nullptr ? execution->GetLanguageDataProvider() : nullptr;
  ui::ReportColumn host;
  host.item_index = Record::kHostItem;
  host.caption = "Host Name";
  // One pixel wide but shown: the rows' groups by host span the row from the first column.
  host.width = kHiddenColumnWidth;
  report->AddColumn(host);
  for (size_t i = 0; i < columnItems_->size(); ++i) {
    ColumnItem& item = (*columnItems_)[i];
    ui::ReportColumn column;
    // Item 0 is the host, so the description's columns start at 1: the address column, at position
    // 0, shows item 1 and the synchronisation column, at position 2, shows item 3.
    column.item_index = static_cast<int>(i) + 1;
    column.caption = texts != nullptr ? texts->GetText(item.caption) : item.caption;
    // Positions 0 and 1 are the address and network texts; from 2 on the columns hold boxes, which
    // are narrower and centred.
    column.width = i >= 2 ? kBoxColumnWidth : kItemColumnWidth;
    column.align = i >= 2 ? ui::ReportAlign::kCenter : ui::ReportAlign::kLeft;
    // A column is shown by default: true is the fallback when the expression gives no usable text.
    column.visible =
        ParseBool(item.visible.Get() != nullptr ? item.visible->Evaluate(GetExecutionContext()) : "", true);
    report->AddColumn(column);
  }
  ui::ReportColumn type;
  type.item_index = Record::kTypeItem;
  type.caption = "type";
  type.width = kHiddenColumnWidth;
  type.visible = false;
  report->AddColumn(type);
  report->SetGroupOrder({{Record::kHostItem, true}});
  // Ownership of the report moves to the control here, so all setup through the local pointer has
  // to come before this line.
  SetControlWindow(std::move(report), id);
  AdvancePastControl(*context, GetPosition(), width, captionHeight + height);
  SetRendered();
  return true;
}

// Gives 0 when the expression is absent or empty, or when its result is not a number.
// EvaluateValue hides the heartbeat column for a result of 1.
int WizardControlInterfaceList::FailoverStrategy(IWizardExecutionContext* context) const {
  if (failoverStrategy_.Get() == nullptr || failoverStrategy_->IsEmpty()) return 0;
  return StrToInt(failoverStrategy_->Evaluate(context), 0);
}

void WizardControlInterfaceList::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  // Cleared before the tests, so that an early return leaves an empty list and not the nodes of an
  // earlier visit.
  nodes_ = InterfacesListNodes();
  CInterfacesListReportControl* report = GetReport();
  if (context == nullptr || context->GetParametersCount() == 0 || report == nullptr) return;
  nodes_ = InterfacesListNodes::Evaluate(context);
  WriteNodeTypeMaps(*context, nodes_);
  // The box columns by position: the host column comes first.
  const int sync = kSyncColumn + 1, heartbeat = kHeartbeatColumn + 1, async = kAsyncColumn + 1;
  // All three are shown first because an earlier evaluation may have hidden some; the tests below
  // only hide. For example, a synchronous node 0 with one asynchronous existing node loses
  // synchronisation and heartbeat and keeps the asynchronous column.
  for (int column : {sync, heartbeat, async}) report->SetColumnVisible(column, true);
  if (nodes_.FirstType() == ct::kAsynchronousNode) {
    report->SetColumnVisible(sync, false);
    report->SetColumnVisible(heartbeat, false);
  } else {
    if (!nodes_.HasExistingOfType(ct::kSynchronousNode, ct::kWitnessNode)) {
      report->SetColumnVisible(sync, false);
      report->SetColumnVisible(heartbeat, false);
    }
    if (!nodes_.HasExistingOfType(ct::kAsynchronousNode)) report->SetColumnVisible(async, false);
  }
  if (FailoverStrategy(context) == 1) report->SetColumnVisible(heartbeat, false);
}

// Reads nodes_ and the earlier choices, so it gives a true picture only after both are set;
// FillRows and OnCustomEvent compute it once and use it for all their rows.
WizardControlInterfaceList::RowRules WizardControlInterfaceList::CurrentRules() const {
  RowRules rules;
  rules.earlierChoices = !earlierSync_.empty() || !earlierAsync_.empty() || !earlierHeartbeat_.empty();
  rules.syncPartner = nodes_.HasExistingOfType(ct::kSynchronousNode, ct::kWitnessNode);
  rules.asyncPartner = nodes_.HasExistingOfType(ct::kAsynchronousNode);
  return rules;
}

bool WizardControlInterfaceList::IsIsolated(const std::string& host, const std::string& network) const {
  for (const auto& [other, interfaces] : *interfaces_) {
    if (EqualsIgnoringCase(other, host)) continue;
    for (const auto& [address, entry] : interfaces) {
      if (EqualsIgnoringCase(GetNetworkAddress(entry.address, entry.mask), network)) return false;
    }
  }
  return true;
}

bool WizardControlInterfaceList::ChosenEarlier(const std::string& host, const std::string& address, bool& sync,
                                               bool& heartbeat, bool& async) const {
  // The empty test must come first, as At(0) follows. Node 0 is the one being added and has no
  // earlier choice, and with fewer than three nodes there is at most one existing node. On this
  // path the marks are left as the caller set them.
  if (nodes_.empty() || EqualsIgnoringCase(host, nodes_.At(0).host) || nodes_.size() < 3) return false;
  sync = ct::IsChosenEarlier(earlierSync_, address, host);
  async = ct::IsChosenEarlier(earlierAsync_, address, host);
  heartbeat = ct::IsChosenEarlier(earlierHeartbeat_, address, host);
  // With an asynchronous node 0 the marks may be set although the result is false: the row then
  // shows its ticks without being locked.
  return nodes_.FirstType() != ct::kAsynchronousNode && (sync || async || heartbeat);
}

// Node 0's type is tested first: when it is asynchronous, only that box is left on every row.
// Otherwise an existing node's row follows its own type, and node 0's row follows the kinds of
// partner present. With a witness as the only partner, node 0 gets synchronisation and heartbeat
// but no asynchronous box.
void WizardControlInterfaceList::AllowedBoxes(const std::string& host, const RowRules& rules, bool& sync,
                                              bool& heartbeat, bool& async) const {
  sync = heartbeat = async = true;
  if (nodes_.FirstType() == ct::kAsynchronousNode) {
    sync = heartbeat = false;
    return;
  }
  if (!EqualsIgnoringCase(host, nodes_.At(0).host)) {
    const char type = nodes_.Find(host).type;
    if (IsSynchronousType(type)) async = false;
    if (type == ct::kAsynchronousNode) sync = heartbeat = false;
    return;
  }
  if (!rules.syncPartner) sync = heartbeat = false;
  if (!rules.asyncPartner) async = false;
}

void WizardControlInterfaceList::FillRows() {
  CInterfacesListReportControl* report = GetReport();
  if (report == nullptr) return;
  report->BeginUpdate();
  report->records().RemoveAll();
  const RowRules rules = CurrentRules();
  for (const InterfacesListNode& node : nodes_.all()) {
    const auto found = interfaces_->find(node.host);
    // A node whose interfaces were never obtained gets no rows.
    if (found == interfaces_->end()) continue;
    for (const auto& [address, entry] : found->second) {
      if (excludeLocalInterface_ && IsLoopbackAddress(entry.address)) continue;
      const std::string network = GetNetworkAddress(entry.address, entry.mask);
      const bool isolated = IsIsolated(node.host, network);
      bool sync = false, heartbeat = false, async = false;
      bool locked = isolated;
      // An isolated row is locked without looking at earlier choices, so it starts with no ticks
      // from them.
      if (rules.earlierChoices && !isolated) locked = ChosenEarlier(node.host, entry.address, sync, heartbeat, async);
      // Bit 0 of each group's state is the tick; RestoreSelection sets the same bit and
      // SelectionState reads it.
      auto row = std::make_unique<Record>(node.host, entry.address, network, "", 1, sync ? 1u : 0u, 1,
                                          heartbeat ? 1u : 0u, 1, async ? 1u : 0u, locked);
      row->SetTypeCode(node.type);
      bool allowSync = true, allowHeartbeat = true, allowAsync = true;
      AllowedBoxes(node.host, rules, allowSync, allowHeartbeat, allowAsync);
      if (!allowSync) row->Group(Record::kFirstGroupItem).disabled = true;
      if (!allowHeartbeat) row->Group(Record::kSecondGroupItem).disabled = true;
      if (!allowAsync) row->Group(Record::kThirdGroupItem).disabled = true;
      report->AddRecord(std::move(row));
    }
  }
  report->SetSortOrder({{Record::kAddressItem, true}});
  // Rows walks the report's rows and not its records, so the report must be populated before the
  // selection can be restored.
  report->Populate();
  RestoreSelection();
  report->EndUpdate();
  report->RedrawInterfaces();
}

void WizardControlInterfaceList::RestoreSelection() {
  const WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return;
  const std::string state = context->GetParameterValue(ct::kInterfaceListState);
  if (state.empty()) return;
  const std::vector<ct::InterfaceSelection> saved = ct::ParseSelectionState(state);
  for (Record* row : Rows()) {
    for (const ct::InterfaceSelection& entry : saved) {
      // Entries match by host and network, not by address, so a choice still applies when the
      // node's address within that network has changed.
      if (!EqualsIgnoringCase(entry.host, row->GetText(Record::kHostItem)) ||
          !EqualsIgnoringCase(entry.network, row->GetText(Record::kNetworkItem))) {
        continue;
      }
      // Ticks are only added, so those FillRows took from the earlier choices survive.
      if (entry.sync) row->Group(Record::kFirstGroupItem).state |= 1u;
      if (entry.heartbeat) row->Group(Record::kSecondGroupItem).state |= 1u;
      if (entry.async) row->Group(Record::kThirdGroupItem).state |= 1u;
    }
  }
}

// Rows without a tick are left out, so with nothing chosen no entries are formatted.
std::string WizardControlInterfaceList::SelectionState() const {
  std::vector<ct::InterfaceSelection> entries;
  for (const Record* row : Rows()) {
    ct::InterfaceSelection entry{row->GetText(Record::kHostItem), row->GetText(Record::kNetworkItem),
                                 row->Group(Record::kFirstGroupItem).IsChecked(0),
                                 row->Group(Record::kSecondGroupItem).IsChecked(0),
                                 row->Group(Record::kThirdGroupItem).IsChecked(0)};
    if (entry.sync || entry.heartbeat || entry.async) entries.push_back(entry);
  }
  return ct::FormatSelectionState(entries);
}

void WizardControlInterfaceList::OnCustomEvent(const std::string& text) {
  CInterfacesListReportControl* report = GetReport();
  if (text != "DoUpdateAllowAll" || nodes_.empty() || report == nullptr) return;
  const RowRules rules = CurrentRules();
  const WizardExecutionContext* context = GetExecutionContext();
  allowAll_ = context != nullptr && EqualsIgnoringCase(context->GetParameterValue(ct::kAllowAllInterfaces), "yes");
  report->SetAllowAll(allowAll_);
  for (Record* row : Rows()) {
    const std::string& host = row->GetText(Record::kHostItem);
    bool sync = true, heartbeat = true, async = true;
    AllowedBoxes(host, rules, sync, heartbeat, async);
    if (allowAll_) {
      // Existing synchronous or witness nodes keep these two boxes closed even in allow-all mode
      // if either had a non-zero initial state, so channels already in place are not reopened.
      const bool existing = !EqualsIgnoringCase(host, nodes_.At(0).host);
      if (existing && IsSynchronousType(nodes_.Find(host).type) &&
          (row->Group(Record::kFirstGroupItem).initial != 0 || row->Group(Record::kSecondGroupItem).initial != 0)) {
        sync = heartbeat = false;
      }
      row->Unlock(sync, heartbeat, async);
      continue;
    }
    bool earlierSync = false, earlierHeartbeat = false, earlierAsync = false;
    // Only the result counts here; the three marks are filled in and ignored. Rows that are
    // neither isolated nor chosen earlier are left as they are.
    const bool locked = IsIsolated(host, row->GetText(Record::kNetworkItem)) ||
                        (rules.earlierChoices && ChosenEarlier(host, row->GetText(Record::kAddressItem), earlierSync,
                                                               earlierHeartbeat, earlierAsync));
    if (locked) row->Lock(sync, heartbeat, async);
  }
  report->RedrawInterfaces();
}

// Accepts any choice, an empty one too, and clears the text so that nothing the caller left in it
// is taken for an error.
bool WizardControlInterfaceList::Validate(std::string& errorText) {
  errorText.clear();
  return true;
}

// Called for its effects; the returned object is not needed.
void WizardControlInterfaceList::StoreWindowValue() { GetValueObject(); }
