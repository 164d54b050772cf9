#include "console/wizards/controls/wizard_control_devices_list_ex.h"

#include <algorithm>
#include <memory>

#include "console/controller/console_front_controller.h"
#include "console/controller/host_login_data.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/device_creation_from_list.h"
#include "console/wizards/controls/wizard_control_host_interface_selector.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/window/geometry.h"

WizardControlDevicesListEx::WizardControlDevicesListEx() : listItems_(new ListItems()) {}
WizardControlDevicesListEx::WizardControlDevicesListEx(const WizardControlDevicesListEx& other)
    : WizardPageControl(other),
      listItems_(other.listItems_),
      createCaption_(other.createCaption_),
      createPosition_(other.createPosition_),
      createShown_(other.createShown_),
      createText_(other.createText_),
      remoteHost_(other.remoteHost_),
      filters_(other.filters_),
      returnValues_(other.returnValues_) {}
WizardControlDevicesListEx::~WizardControlDevicesListEx() = default;

std::string WizardControlDevicesListEx::CreateEntryText() {
  return GetLocalizationManager().GetText("IDS_DEVICES_COMBOBOX_EX_CREATE_NEW_ITEM");
}

bool WizardControlDevicesListEx::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  listItems_ = SharedPtr<ListItems>(new ListItems());
  const xml::XmlElement items = FirstChildNamed(element, "listItems", false);
  ForEachChildNamed(items, "item", false, [this](const xml::XmlElement& item) {
    SharedPtr<ListItemDescriptor> entry(new ListItemDescriptor());
    entry->value = item.GetAttribute("value", "");
    const std::string fromContext = item.GetAttribute("valueFromContext", "");
    if (!fromContext.empty()) {
      entry->text = fromContext;
      entry->localizable = false;
      entry->fromContext = true;
    } else {
      entry->text = item.GetText();
      entry->localizable = ParseBool(item.GetAttribute("localizable", ""), true);
    }
    listItems_->push_back(entry);
  });
  if (const xml::XmlElement button = FirstChildNamed(element, "createButton", false); button.IsValid()) {
    createShown_ = ParseBool(button.GetAttribute("visible", ""), true);
    createPosition_.Load(FirstChildNamed(button, "position", false));
    createCaption_.Load(FirstChildNamed(button, "caption", false));
    createText_ = createCaption_.text;
  }
  if (const xml::XmlElement host = FirstChildNamed(element, "host", false); host.IsValid()) {
    remoteHost_ = SharedPtr<OperationRemoteHostParameters>(new OperationRemoteHostParameters());
    remoteHost_->Load(host);
  }
  ForEachChildNamed(FirstChildNamed(element, "filters", false), "filtersItem", false,
                    [this](const xml::XmlElement& item) {
                      filters_[item.GetAttribute("deviceModuleID", "")] = item.GetAttribute("runWizardName", "");
                    });
  ForEachChildNamed(FirstChildNamed(element, "ReturnValues", false), "ReturnValue", false,
                    [this](const xml::XmlElement& item) {
                      returnValues_[item.GetAttribute("deviceName", "")] = item.GetAttribute("deviceDiskSize", "");
                    });
  return true;
}

void WizardControlDevicesListEx::Localize(const ILanguageDataProvider* provider) {
  WizardPageControl::Localize(provider);
  const ILanguageDataProvider& console = GetLocalizationManager();
  const ILanguageDataProvider& texts = provider != nullptr ? *provider : console;
  for (const auto& item : *listItems_) item->caption = item->localizable ? texts.GetText(item->text) : item->text;
  if (!createCaption_.localizable) {
    createText_ = createCaption_.text;
  } else if (!createCaption_.text.empty()) {
    createText_ = texts.GetText(createCaption_.text);
  }
}

bool WizardControlDevicesListEx::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  windows_ = PlaceRefreshCombo(*this, *context, kComboBaseId, kLastComboId);
  if (windows_.combo != nullptr) {
    if (createShown_) PlaceCreateButton(*context);
    AdvancePastControl(*context, GetPosition(), windows_.comboWidth, windows_.height);
  }
  SetRendered();
  return true;
}

void WizardControlDevicesListEx::PlaceCreateButton(ControlRenderContext& context) {
  auto button = std::make_unique<ui::Button>();
  const int id = AllocateRoutedWindowId(*this, kRefreshButtonBaseId, kLastRefreshButtonId, button.get());
  if (id == WizardPageTemplate::kNoIdLeft) return;
  const int gap = LayoutMetric(context, WizardMetric::kSideButtonSpacing);
  const int width = createPosition_.width > 0 ? createPosition_.width
                                              : LayoutMetric(context, WizardMetric::kButtonWidth);
  // The three share the list's row: the list gives up the button's room.
  const int shift = AddHeld(width, gap);
  windows_.comboWidth = std::max(0, windows_.comboWidth - shift);
  ui::Rect list = windows_.combo->GetRect();
  list.right = list.left + windows_.comboWidth;
  windows_.combo->Move(list);
  ui::Rect refresh = windows_.button->GetRect();
  refresh.left -= shift;
  refresh.right -= shift;
  windows_.button->Move(refresh);
  const WizardControlDescriptor& description = GetDescriptor();
  button->Create(context.GetParent(), id, createText_,
                 ui::Rect::FromSize(AddHeld(refresh.right, gap), refresh.top, width, windows_.height),
                 ControlWindowStyle(description, false));
  createButton_ = button.get();
  createButtonId_ = id;
  OwnWindow(std::move(button));
}

void WizardControlDevicesListEx::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  const HostID server(context->GetParameterValue("CurrentHostName"), context->GetParameterValue("CurrentHostIP"),
                      context->GetParameterValue("CurrentHostPort"));
  if (server.IsEmpty()) {
    GetLogManager().LogError(0, "FAILED! host restored from context is wrong");
    return;
  }
  host_ = server;
  FillList(host_);
  StoreWindowValue();
}

void WizardControlDevicesListEx::SetEnabled(bool enable, const std::string& item) {
  WizardPageControl::SetEnabled(enable, item);
  if (windows_.button != nullptr && windows_.button->IsCreated()) windows_.button->Enable(enable);
  if (createButton_ != nullptr && createButton_->IsCreated()) createButton_->Enable(enable);
}

void WizardControlDevicesListEx::SetValue(const std::string& text) {
  value_.SetValue(text);
  ShowValue();
}

bool WizardControlDevicesListEx::SetActual(bool actual) {
  WizardPageControl::SetActual(actual);
  return actual ? FireEvent(kWizardEventValueChanged) : actual;
}

bool WizardControlDevicesListEx::CheckChange(int code) {
  WizardPageControl::CheckChange(code);
  if (code == kWizardEventValueChanged && ListText() == CreateEntryText()) {
    std::string name;
    const bool created = CreateDevice(name);
    FillList(host_);
    if (created) SelectDevice(name);
  }
  StoreWindowValue();
  return true;
}

bool WizardControlDevicesListEx::HandleCommand(int code, int windowId) {
  if (code != kWizardEventButtonClicked || windowId == 0) return false;
  if (windowId == windows_.buttonId) {
    FillList(host_);
    StoreWindowValue();
    return true;
  }
  if (windowId != createButtonId_) return false;
  if (std::string name; CreateDevice(name)) {
    FillList(host_);
    SelectDevice(name);
    StoreWindowValue();
  }
  return true;
}

const DevicesListExRow* WizardControlDevicesListEx::SelectedRow() const {
  if (windows_.combo == nullptr || !windows_.combo->IsCreated()) return nullptr;
  const int selected = windows_.combo->GetCurSel();
  if (selected < 0 || static_cast<size_t>(selected) >= rows_.size()) return nullptr;
  return &rows_[static_cast<size_t>(selected)];
}

ZIZType* WizardControlDevicesListEx::GetValueObject() {
  const DevicesListExRow* row = SelectedRow();
  WizardExecutionContext* context = GetExecutionContext();
  if (row != nullptr && context != nullptr && !returnValues_.empty()) {
    const auto& [nameParameter, sizeParameter] = *returnValues_.begin();
    if (!nameParameter.empty() && !sizeParameter.empty()) {
      context->SetParameterValue(nameParameter, row->device->GetDeviceName());
      context->SetParameterValue(sizeParameter, row->sizeBytes);
    }
  }
  return &value_;
}

void WizardControlDevicesListEx::GetDisplayText(std::string& text) const {
  if (!GetDescriptor().editable) {
    for (const auto& item : *listItems_) {
      if (EqualsIgnoringCase(item->value, value_.GetText())) {
        text = item->caption;
        return;
      }
    }
  }
  text = value_.GetText();
}

std::string WizardControlDevicesListEx::ListText() const {
  return windows_.combo != nullptr && windows_.combo->IsCreated() ? windows_.combo->GetText() : std::string();
}

void WizardControlDevicesListEx::StoreWindowValue() { value_.SetValue(ListText()); }

void WizardControlDevicesListEx::ShowValue() {
  ui::ComboBox* combo = windows_.combo;
  if (combo == nullptr || !combo->IsCreated()) return;
  if (GetDescriptor().editable) {
    combo->SetText(value_.GetText());
    return;
  }
  combo->SetCurSel(combo->FindStringExact(-1, value_.GetText()));
}

void WizardControlDevicesListEx::FillList(const HostID& server) {
  rows_.clear();
  ui::ComboBox* combo = windows_.combo;
  const bool shown = combo != nullptr && combo->IsCreated();
  if (shown) combo->ResetContent();
  if (WizardExecutionContext* context = GetExecutionContext()) {
    rows_ = ListFreeDevices(ListServerDevices(remoteHost_.Get(), *context, server), KindsOf(filters_));
  }
  if (!shown) return;
  for (const DevicesListExRow& row : rows_) combo->AddString(DevicesListExRowText(row));
  combo->AddString(CreateEntryText());
}

void WizardControlDevicesListEx::SelectDevice(const std::string& name) {
  if (windows_.combo == nullptr || !windows_.combo->IsCreated()) return;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].device->GetDeviceName() == name) windows_.combo->SetCurSel(static_cast<int>(i));
  }
}
