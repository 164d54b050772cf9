/*
 * Shows partner hosts as report rows and turns them into wizard parameters on request. Load fills
 * the shared description, PlaceOnPage creates the list and its buttons, and LoadFromContext fills
 * the rows. Beside the list, hostParameters_ maps each record's pointer to its host parameters,
 * and a row without a set stands for the wizard's own server; whatever adds or removes a record
 * has to keep both in step. Button clicks arrive in HandleCommand, which changes the records,
 * repopulates the list and refreshes the buttons. GetValueObject reads the rows in their shown
 * order, so a row's position becomes its priority.
 */
#include "console/wizards/controls/partners/wizard_control_hosts_list.h"

#include <algorithm>

#include "console/controller/console_front_controller.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/network_interface.h"
#include "console/model/network_interface_address.h"
#include "console/model/server_authentication.h"
#include "console/model/server_network_interfaces.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/options/options_view.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/partners/control_hosts_list_record.h"
#include "console/wizards/controls/partners/hosts_parameters_dialog.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/network/name_resolution.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_rows.h"

namespace {

namespace hp = host_parameters;

// The host parameter keys a "HostItem" binds, each its attribute's name.
constexpr const char* kBoundKeys[] = {hp::kHostName,   hp::kPort,       hp::kAuthenticationType,
                                      hp::kChapName,   hp::kChapSecret, hp::kPeerName,
                                      hp::kPeerSecret, hp::kMutualChap, hp::kSecureChannel,
                                      hp::kUserName,   hp::kPassword};
// The key of the priority that names the row without a host set (the local host).
constexpr char kNoHost[] = "none";
// Fills the authentication place in the row of an existing host, of which the wizard gives just a
// name.
constexpr char kNoAuthentication[] = "-";
// The markup rows need room for the title and two lines under it.
constexpr int kRowHeight = 58;
// How far the buttons stand below the list.
constexpr int kButtonGap = 7;

// Indexed by the Button enum, so the order must stay Add, Edit, Delete.
const char* const kButtonCaptions[] = {"IDS_HA_HOSTS_PAGE_ADD_BUTTON_CAPTION",
                                       "IDS_HA_HOSTS_PAGE_EDIT_BUTTON_CAPTION",
                                       "IDS_HA_HOSTS_PAGE_DEL_BUTTON_CAPTION"};

// The rows' list: a report whose single column shows each row's markup.
class HostsReport : public ui::ReportControl {};

}  // namespace

// The description containers exist from the start, so Load and the readers dereference them
// without a null check.
WizardControlHostsList::WizardControlHostsList()
    : columnCaptions_(new std::vector<std::string>()),
      hostBindings_(new std::vector<Binding>()),
      priorities_(new std::map<std::string, std::string>()),
      existingHosts_(new std::map<std::string, bool>()) {}

// The row sets are left out because their keys point at records of the other control's list. The
// value, list width, buttons and button ids also start at their defaults, to be set when the copy
// is placed and evaluated.
WizardControlHostsList::WizardControlHostsList(const WizardControlHostsList& other)
    : PartnerPageControl(other),
      columnCaptions_(other.columnCaptions_),
      hostBindings_(other.hostBindings_),
      priorities_(other.priorities_),
      existingHosts_(other.existingHosts_),
      hostItemCount_(other.hostItemCount_),
      defaultLocalHost_(other.defaultLocalHost_) {}

WizardControlHostsList::~WizardControlHostsList() = default;

bool WizardControlHostsList::Load(const xml::XmlElement& element) {
  if (!element.IsValid() || !WizardPageControl::Load(element)) return false;
  defaultLocalHost_ = element.GetAttributeBool("defaultLocalHost", false);
  ForEachChildElement(FirstChildNamed(element, "listColumnItems", false),
                      [this](const xml::XmlElement& column) {
    if (column.GetName() == "itemColumn") columnCaptions_->push_back(column.GetText());
  });
  hostBindings_->clear();
  ForEachChildElement(FirstChildNamed(element, "HostsItems", false),
                      [this](const xml::XmlElement& item) {
    if (item.GetName() != "HostItem") return;
    Binding binding;
    // An attribute that is missing binds its key to an empty name, which SetParameter later skips.
    for (const char* key : kBoundKeys) binding[key] = item.GetAttribute(key, "");
    hostBindings_->push_back(binding);
  });
  hostItemCount_ = static_cast<int>(hostBindings_->size());
  ForEachChildElement(FirstChildNamed(element, "Priorities", false),
                      [this](const xml::XmlElement& priority) {
    if (priority.GetName() != "Priority") return;
    (*priorities_)[priority.GetAttribute("hostName", "")] = priority.GetAttribute("priority", "");
  });
  ForEachChildElement(FirstChildNamed(element, "ExistHostsItems", false),
                      [this](const xml::XmlElement& host) {
    if (host.GetName() != "ExistHostItem") return;
    (*existingHosts_)[host.GetAttribute("hostName", "")] = host.GetAttributeBool("enable", false);
  });
  return true;
}

bool WizardControlHostsList::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild(GetElementName()).IsValid();
}

// The cast holds because PlaceOnPage sets a HostsReport as the control window. Before that there
// may be no list, so callers test for null.
ui::ReportControl* WizardControlHostsList::GetListWindow() const {
  return static_cast<ui::ReportControl*>(GetControlWindow());
}

// Without a context or a text provider the key itself is shown, so a caption is not lost silently.
std::string WizardControlHostsList::Text(const std::string& key) const {
  const WizardExecutionContext* context = GetExecutionContext();
  const ILanguageDataProvider* texts =
      context != nullptr ? context->GetLanguageDataProvider() : nullptr;
  return texts != nullptr ? texts->GetText(key) : key;
}

HostID WizardControlHostsList::ServerHostID() const {
  const WizardExecutionContext* context = GetExecutionContext();
  return context != nullptr ? context->GetHostID() : HostID();
}

// Placing happens once: a second call, or one without a parent window, returns true and changes
// nothing.
bool WizardControlHostsList::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  const WizardPageControlPosition& position = GetPosition();
  const ui::Rect box = BoxAtCursor(*context, LayoutMetric(*context, WizardMetric::kListHeight));
  const int width = box.Width(), height = box.Height(), left = box.left;
  auto list = std::make_unique<HostsReport>();
  // The id is taken before the window is created, because both the caption and the list need it.
  // When the range is used up the control counts as rendered but has no list, which is why other
  // methods check GetListWindow.
  const int id = AllocateRoutedWindowId(*this, kListBaseId, kLastListId, list.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  const int captionHeight = PlaceCaption(*context, id, left, box.top, width);
  const int top = box.top + captionHeight;
  const OptionsView& view = GetConfigurationManager().GetViewOptions();
  list->SetBackgroundColor(FromColorRef(view.GetListBackgroundColor()));
  list->SetHeaderStyle(view.GetReportHeaderStyle());
  list->SetRowHeight(kRowHeight);
  list->Create(context->GetParent(), id, "", ui::Rect::FromSize(left, top, width, height),
               ui::cs::kTabStop | ui::cs::kBorder);
  // Must be set before rows are made, since BuildMarkup lays each row out for this width.
  listWidth_ = width;
  // The second caption heads the single column; with fewer than two captions the list gets no
  // column.
  if (columnCaptions_->size() >= 2) {
    ui::ReportColumn column;
    column.item_index = ControlHostsListRecord::kShownItem;
    column.caption = Text((*columnCaptions_)[1]);
    column.width = width - 3;
    // The rows' markup follows the list's width, less its scroll bar when it shows one.
    column.fills_width = true;
    // The order of the rows is written out as the hosts' priorities, so a click on the header must
    // not change it.
    column.sortable = false;
    list->AddColumn(column);
  }
  SetControlWindow(std::move(list), id);

  const int buttonWidth = LayoutMetric(*context, WizardMetric::kButtonWidth);
  const int buttonHeight = LayoutMetric(*context, WizardMetric::kButtonHeight);
  const int buttonTop = top + height + kButtonGap;
  for (int button = kAdd; button <= kDelete; ++button) {
    auto window = std::make_unique<ui::Button>();
    const int buttonId = AllocateRoutedWindowId(*this, kButtonBaseId, kLastButtonId, window.get());
    // The buttons not reached keep a null pointer and id 0, which UpdateButtons and HandleCommand
    // allow for.
    if (buttonId == WizardPageTemplate::kNoIdLeft) break;
    // Counts back from the right edge. With left 10, width 500 and buttons 80 wide, Add starts at
    // 270, Edit at 350 and Delete at 430, ending at 510.
    const int buttonLeft = left + width - (3 - button) * buttonWidth;
    window->Create(context->GetParent(), buttonId, Text(kButtonCaptions[button]),
                   ui::Rect::FromSize(buttonLeft, buttonTop, buttonWidth, buttonHeight),
                   ui::cs::kTabStop | (button == kAdd ? 0 : ui::cs::kDisabled));
    // A plain pointer for later enabling; ownership goes to OwnWindow below.
    buttons_[button] = window.get();
    buttonIds_[button] = buttonId;
    OwnWindow(std::move(window));
  }
  AdvancePastControl(*context, position, width,
                     captionHeight + height + kButtonGap + buttonHeight);
  SetRendered();
  return true;
}

// Any type other than anonymous and CHAP, an empty one included, reads as basic.
std::string WizardControlHostsList::AuthenticationText(const std::string& type) const {
  if (type == hp::kAnonymous) return Text("IDS_PARTNER_HOST_AUTH_ANONYMUS");
  if (type == hp::kChap) return Text("IDS_PARTNER_HOST_AUTH_CHAP");
  return Text("IDS_PARTNER_HOST_AUTH_BASIC");
}

void WizardControlHostsList::BuildMarkup(ControlHostsListRecord& row) const {
  row.BuildMarkup(listWidth_, HostRowCaptions{Text("IDS_PARTNER_HOST_ADRESS_CAPTION"),
                                              Text("IDS_PARTNER_PORT_NUMBER_CAPTION"),
                                              Text("IDS_PARTNER_HOST_AUTH_TYPE_LABEL")});
}

std::unique_ptr<ControlHostsListRecord> WizardControlHostsList::AddedRow(
    const HostParameters& parameters, const std::string& rowNumber) const {
  auto row = std::make_unique<ControlHostsListRecord>(
      hp::ValueOf(parameters, hp::kHostName), hp::ValueOf(parameters, hp::kHostIP),
      hp::ValueOf(parameters, hp::kPort),
      AuthenticationText(hp::ValueOf(parameters, hp::kAuthenticationType)), rowNumber, false, true);
  BuildMarkup(*row);
  return row;
}

// Rebuilds the list from nothing: first the wizard's server if the description asks for it, then
// the existing hosts. Does nothing until the list is created and a context is present.
void WizardControlHostsList::LoadData() {
  ui::ReportControl* list = GetListWindow();
  WizardExecutionContext* context = GetExecutionContext();
  if (list == nullptr || !list->IsCreated() || context == nullptr) return;
  list->BeginUpdate();
  list->records().RemoveAll();
  // The keys point at the records just removed. A stale entry could be picked up by a new record
  // allocated at the same address.
  hostParameters_.clear();
  if (defaultLocalHost_) {
    const HostID server = context->GetHostID();
    std::string authentication = hp::kBasic;
    // The saved connection tells the authentication: type 0 is anonymous, type 2 is CHAP, and any
    // other type, or no saved connection, leaves basic.
    if (const SharedPtr<Connection> saved = GetConnectionsStorage().FindConnection(server);
        saved.Get() != nullptr && saved->GetAuthentication().Get() != nullptr) {
      const int type = saved->GetAuthentication()->GetType();
      if (type == 0) authentication = hp::kAnonymous;
      if (type == 2) authentication = hp::kChap;
    }
    auto row = std::make_unique<ControlHostsListRecord>(
        server.GetValueText(), server.GetIPAddressText(), server.GetPort().GetText(),
        AuthenticationText(authentication), "1", true, false);
    BuildMarkup(*row);
    // No set is stored for this row. That absence is how UpdateButtons and GetValueObject tell the
    // server from a partner.
    list->AddRecord(std::move(row));
  }
  // The map is sorted by parameter name, so the rows follow that order and not the order of the
  // description. A parameter with no value gives no row.
  for (const auto& [parameter, enable] : *existingHosts_) {
    const std::string name = context->GetParameterValue(parameter);
    if (name.empty()) continue;
    SharedHostParameters set(new HostParameters());
    (*set)[hp::kHostName] = name;
    (*set)[hp::kHostIP] = ResolveHostAddress(name);
    // The number is one more than the records so far: with the server's row present, the first
    // existing host gets "2".
    auto row = std::make_unique<ControlHostsListRecord>(
        name, (*set)[hp::kHostIP], hp::kDefaultPort, kNoAuthentication,
        std::to_string(list->records().GetCount() + 1), true, enable);
    BuildMarkup(*row);
    // The list owns the record; the pointer AddRecord returns is the key that ties the set to it.
    hostParameters_[list->AddRecord(std::move(row))] = set;
  }
  list->Populate();
  list->EndUpdate();
}

void WizardControlHostsList::LoadFromContext() {
  LoadData();
  UpdateButtons();
}

// Looking up an unknown row inserts an empty entry for it. HasHost relies on this: it walks the
// map, and the server's row gets in there through the lookups made by UpdateButtons.
SharedHostParameters WizardControlHostsList::GetHostParameters(const ui::ReportRecord* row) {
  return hostParameters_[row];
}

bool WizardControlHostsList::Validate(std::string& errorText) {
  errorText.clear();
  return true;
}

void WizardControlHostsList::StoreWindowValue() { UpdateButtons(); }

// Decides from the first selected row, the one EditHost opens. Called after each load, command and
// selection change, as all three can alter the answer.
void WizardControlHostsList::UpdateButtons() {
  const ui::ReportControl* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  const std::vector<int> selected = list->GetSelectedRows();
  bool editable = false;
  if (!selected.empty()) {
    const ui::ReportRow* row = list->GetRow(selected.front());
    const auto* record = row != nullptr ? dynamic_cast<const ControlHostsListRecord*>(row->record)
                                        : nullptr;
    const SharedHostParameters set = record != nullptr ? GetHostParameters(record)
                                                       : SharedHostParameters();
    // The set is tested first, so the dereferences after it are valid. A row with the address of
    // the wizard's own server stays locked even if its record is editable.
    editable = set.Get() != nullptr && record->IsEditable() &&
               !EqualsIgnoringCase(hp::ValueOf(*set, hp::kHostIP),
                                   ServerHostID().GetIPAddressText());
  }
  for (int button : {kEdit, kDelete}) {
    if (buttons_[button] != nullptr) buttons_[button]->Enable(editable);
  }
  if (buttons_[kAdd] != nullptr) {
    // Each row with a host set takes one host item's parameters: a host added beyond them
    // would be written nowhere (the local host's row takes none).
    int boundRows = 0;
    for (const auto& record : list->records().all()) {
      boundRows += GetHostParameters(record.get()).Get() != nullptr ? 1 : 0;
    }
    // With two host items, the server's row and one partner give 1 < 2 and Add stays enabled; a
    // second partner makes it 2 < 2 and disables it.
    buttons_[kAdd]->Enable(boundRows < hostItemCount_);
  }
}

bool WizardControlHostsList::HandleCommand(int code, int windowId) {
  if (WizardPageControl::HandleCommand(code, windowId)) return true;
  ui::ReportControl* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return false;
  list->BeginUpdate();
  const ui::ReportRecord* focus = nullptr;
  // Id 0 is excluded because a button that was never created keeps 0 as its id and would match.
  if (code == kWizardEventButtonClicked && windowId != 0) {
    if (windowId == buttonIds_[kAdd]) AddHost();
    if (windowId == buttonIds_[kEdit]) focus = EditHost();
    if (windowId == buttonIds_[kDelete]) focus = DeleteHosts();
  }
  list->Populate();
  list->EndUpdate();
  // The focus is kept as a record, since row numbers may change when the list is repopulated; its
  // new row is looked up only now.
  if (focus != nullptr) list->SetFocusedRow(list->FindRow(focus));
  UpdateButtons();
  return false;
}

// On Cancel the caller's set handle is left as it was. True also means the set is not null, so
// callers dereference it without a check.
bool WizardControlHostsList::RunHostDialog(SharedHostParameters& parameters) {
  WizardPageTemplate* page = GetPage();
  if (page == nullptr) return false;
  HostsParametersDialog dialog(page, *this, parameters);
  if (dialog.DoModal() != ui::id::kOk) return false;
  parameters = dialog.GetParameters();
  return parameters.Get() != nullptr;
}

// Relies on HandleCommand having checked the list, as EditHost and DeleteHosts do.
void WizardControlHostsList::AddHost() {
  SharedHostParameters parameters;
  if (!RunHostDialog(parameters)) return;
  ui::ReportControl& list = *GetListWindow();
  auto row = AddedRow(*parameters, std::to_string(list.records().GetCount() + 1));
  hostParameters_[list.AddRecord(std::move(row))] = parameters;
}

// Replaces the record instead of changing it, because the markup is built when a row is made.
// Returns null, with nothing changed, when no row is selected, the row has no set, or the dialog
// is cancelled.
const ui::ReportRecord* WizardControlHostsList::EditHost() {
  ui::ReportControl& list = *GetListWindow();
  const std::vector<int> selected = list.GetSelectedRows();
  const ui::ReportRow* row = selected.empty() ? nullptr : list.GetRow(selected.front());
  if (row == nullptr || row->record == nullptr) return nullptr;
  ui::ReportRecord* record = row->record;
  SharedHostParameters parameters = GetHostParameters(record);
  if (parameters.Get() == nullptr || !RunHostDialog(parameters)) return nullptr;
  const auto& records = list.records().all();
  // Found before the removal, so the new record takes the same place and the host keeps its
  // priority. Editing B in A, B, C gives position 1 and again A, B, C.
  const int position = static_cast<int>(
      std::find_if(records.begin(), records.end(),
                   [record](const auto& each) { return each.get() == record; }) -
      records.begin());
  // The entry goes before the record is destroyed, and the set survives through the local handle.
  hostParameters_.erase(record);
  list.records().Remove(record);
  ui::ReportRecord* remade = list.records().Insert(position, AddedRow(*parameters, "1"));
  hostParameters_[remade] = parameters;
  return remade;
}

const ui::ReportRecord* WizardControlHostsList::DeleteHosts() {
  ui::ReportControl& list = *GetListWindow();
  std::vector<int> selected = list.GetSelectedRows();
  if (selected.empty()) return nullptr;
  std::sort(selected.begin(), selected.end());
  // Focus moves to the row after the last selected one: with rows 1 and 3 selected it is row 4. It
  // is remembered as a record because its number shifts once the others are gone.
  const ui::ReportRow* following = list.GetRow(selected.back() + 1);
  const ui::ReportRecord* focus = following != nullptr ? following->record : nullptr;
  std::vector<const ui::ReportRecord*> removed;
  // Gathers all records before removing any, so each selected number is read against the unchanged
  // list.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (const ui::ReportRow* row = list.GetRow(*it); row != nullptr && row->record != nullptr) {
      removed.push_back(row->record);
    }
  }
  for (const ui::ReportRecord* record : removed) {
    hostParameters_.erase(record);
    list.records().Remove(record);
  }
  return focus;
}

// An empty name means the description binds nothing there, and the value is dropped. The secret
// flag picks the setter that keeps the value out of the trace.
void WizardControlHostsList::SetParameter(const std::string& name, const std::string& value,
                                          bool secret) const {
  WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr || name.empty()) return;
  if (secret) {
    context->SetSecretParameterValue(name, value);
  } else {
    context->SetParameterValue(name, value);
  }
}

// Clears the bound parameters, writes one host item per row with a set, then writes the server's
// position. Asking for the value therefore changes the context and not just this control.
ZIZType* WizardControlHostsList::GetValueObject() {
  value_.Clear();
  const ui::ReportControl* list = GetListWindow();
  // With a single row or none there is no partner to write: the value stays empty and the
  // parameters are not touched.
  if (list == nullptr || !list->IsCreated() || list->GetRowCount() <= 1) return &value_;
  // Empties the parameters of every host item first, so a host deleted since the last call leaves
  // nothing behind in an item no row fills now.
  for (const Binding& binding : *hostBindings_) {
    for (const auto& [key, parameter] : binding) SetParameter(parameter, "", false);
  }
  const auto noHost = priorities_->find(kNoHost);
  const std::string serverAddress = ServerHostID().GetIPAddressText();
  std::size_t binding = 0;
  bool anyAdded = false;
  for (int k = 0; k < list->GetRowCount(); ++k) {
    const auto* row = dynamic_cast<const ControlHostsListRecord*>(list->GetRow(k)->record);
    if (row == nullptr) continue;
    anyAdded = anyAdded || !row->IsPreset();
    const SharedHostParameters set = GetHostParameters(row);
    if (set.Get() == nullptr) {
      // A row without a set is the server's, and its position goes to the priority listed under
      // "none". It uses up no host item.
      if (noHost != priorities_->end()) SetParameter(noHost->second, std::to_string(k), false);
      continue;
    }
    // More partners than host items: the extra rows are skipped, but the loop goes on for a server
    // row that may follow.
    if (binding >= hostBindings_->size()) continue;
    for (const auto& [key, parameter] : (*hostBindings_)[binding]) {
      if (key.empty() || parameter.empty()) continue;
      SetParameter(parameter, hp::ValueOf(*set, key), hp::IsSecretKey(key));
      // Priorities are looked up by the name of the bound wizard parameter, not by the host key.
      // For the rows server, A, B, host A fills the first item and gets priority "1", host B the
      // second item and "2".
      const auto priority = priorities_->find(parameter);
      if (priority != priorities_->end()) SetParameter(priority->second, std::to_string(k), false);
    }
    ++binding;
  }
  // Runs after the main loop so that it wins: a partner row with the server's address replaces the
  // position written under "none", and the last match counts.
  for (int k = 0; k < list->GetRowCount() && noHost != priorities_->end(); ++k) {
    const auto* row = dynamic_cast<const ControlHostsListRecord*>(list->GetRow(k)->record);
    if (row != nullptr && EqualsIgnoringCase(row->GetAddress(), serverAddress)) {
      SetParameter(noHost->second, std::to_string(k), false);
    }
  }
  // Counts all rows, the server's included: the server and one added host give "2". With preset
  // rows alone the value stays empty.
  if (anyAdded) value_.SetValue(std::to_string(list->GetRowCount()));
  return &value_;
}

// Compares the stored names and addresses first, because the second pass may have to ask partners
// over the network.
bool WizardControlHostsList::HasHost(const std::string& text) {
  if (text.empty()) return false;
  // Only names and addresses are compared: a port, a login or a secret equal to the typed text
  // says nothing about the host.
  for (const auto& [row, set] : hostParameters_) {
    if (set.Get() == nullptr) continue;
    if (EqualsIgnoringCase(hp::ValueOf(*set, hp::kHostName), text) ||
        EqualsIgnoringCase(hp::ValueOf(*set, hp::kHostIP), text)) {
      return true;
    }
  }
  ConsoleFrontController* controller = GetFrontController();
  const WizardExecutionContext* context = GetExecutionContext();
  for (const auto& [record, set] : hostParameters_) {
    const auto* row = dynamic_cast<const ControlHostsListRecord*>(record);
    if (row == nullptr) continue;
    if (row->IsPreset()) {
      const SharedPtr<Connection> connection =
          context != nullptr ? context->GetConnection() : SharedPtr<Connection>();
      // Interfaces are read just from a connection in state 0; otherwise the handle stays empty
      // and the loop below does not run.
      const SharedPtr<LumivaneServerNetworkInterfaces> interfaces =
          connection.Get() != nullptr && connection->GetState() == 0
              ? connection->GetNetworkInterfaces()
              : SharedPtr<LumivaneServerNetworkInterfaces>();
      for (int i = 0; interfaces.Get() != nullptr && i < interfaces->GetInterfaceCount(); ++i) {
        if (EqualsIgnoringCase(interfaces->GetInterface(i)->GetAddress().GetValueText(), text)) {
          return true;
        }
      }
      continue;
    }
    // An added host is asked for its interfaces with the login from its own set; without a
    // controller there is no way to ask, and the row is passed over.
    if (set.Get() == nullptr || controller == nullptr) continue;
    const HostID host(hp::ValueOf(*set, hp::kHostName), hp::ValueOf(*set, hp::kHostIP),
                      hp::ValueOf(*set, hp::kPort));
    const HostLoginData login = hp::LoginOf(*set);
    NetworkInterfaceAddresses interfaces;
    controller->GetHostNetworkInterfaces(host, &login, interfaces);
    if (interfaces.count(text) != 0) return true;
  }
  return false;
}
