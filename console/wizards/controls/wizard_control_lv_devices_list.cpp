#include "console/wizards/controls/wizard_control_lv_devices_list.h"

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/device.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/device_creation_from_list.h"
#include "console/wizards/controls/devices_list_ex_rows.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "console/wizards/controls/wizard_control_refresh_combo.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/window/geometry.h"

namespace {

enum Column { kNameColumn = 0, kSizeColumn = 1, kBytesColumn = 2, kFileColumn = 3 };

// The add-device wizard of the Add button: straight on the pages of the three kinds an
// unassigned device is made of, no group, target or device pages.
SharedPtr<WizardAddDeviceSettings> AddButtonSettings() {
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
  settings->AddDevice("REZ", "", "stepCreateIBVID");
  settings->AddDevice("DDDiskEx", "", "stepCreateDDDiskID");
  settings->AddDevice("Quillmont", "", "stepCreateDiskBrige");
  settings->showDeviceGroupPage = false;
  settings->showTargetNamePage = false;
  settings->showDevicePages = false;
  settings->showSelectTargetPage = false;
  settings->wizardRulesOnly = false;
  return settings;
}

}  // namespace

WizardControlLumivaneDevicesList::WizardControlLumivaneDevicesList() : deviceIcons_(new ui::ImageManager()) {}
WizardControlLumivaneDevicesList::WizardControlLumivaneDevicesList(const WizardControlLumivaneDevicesList& other)
    : WizardControlList(other),
      deviceIcons_(new ui::ImageManager()),
      hostParameters_(other.hostParameters_),
      filters_(other.filters_),
      showAddButton_(other.showAddButton_),
      deviceFile_(other.deviceFile_),
      deviceName_(other.deviceName_),
      deviceDiskSize_(other.deviceDiskSize_) {}
WizardControlLumivaneDevicesList::~WizardControlLumivaneDevicesList() = default;

bool WizardControlLumivaneDevicesList::Load(const xml::XmlElement& element) {
  if (!WizardControlList::Load(element)) return false;
  showAddButton_ = element.GetAttributeBool("showAddButton", false);
  if (const xml::XmlElement host = FirstChildNamed(element, "host", false); host.IsValid()) {
    hostParameters_ = SharedPtr<OperationRemoteHostParameters>(new OperationRemoteHostParameters());
    hostParameters_->Load(host);
  }
  ForEachChildNamed(FirstChildNamed(element, "filters", false), "filtersItem", false,
                    [this](const xml::XmlElement& item) {
                      filters_[item.GetAttribute("deviceModuleID", "")] = item.GetAttribute("runWizardName", "");
                    });
  ForEachChildNamed(FirstChildNamed(element, "ReturnValues", false), "ReturnValue", false,
                    [this](const xml::XmlElement& item) {
                      deviceFile_ = item.GetAttribute("deviceFile", "");
                      deviceDiskSize_ = item.GetAttribute("deviceDiskSize", "");
                      deviceName_ = item.GetAttribute("deviceName", "");
                    });
  return true;
}

void WizardControlLumivaneDevicesList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  const int half = list.GetClientSize().width / 2;
  LocalizationManager& texts = GetLocalizationManager();
  list.InsertColumn(kNameColumn, texts.GetText("IDS_COL_DEVICE_NAME"), half);
  list.InsertColumn(kSizeColumn, texts.GetText("IDS_COL_DEVICE_DISK_SIZE"), half);
  list.InsertColumn(kBytesColumn, "", 0);
  list.InsertColumn(kFileColumn, "", 0);
  // The two columns hold what the creation reads, not what the user reads: never dragged open.
  list.SetColumnFixedWidth(kBytesColumn, true);
  list.SetColumnFixedWidth(kFileColumn, true);
}

bool WizardControlLumivaneDevicesList::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardControlList::PlaceOnPage(context);
  const ui::ListView* list = GetListWindow();
  if (!showAddButton_ || list == nullptr || !list->IsCreated()) return true;
  auto button = std::make_unique<ui::Button>();
  const int id = AllocateRoutedWindowId(*this, kRefreshButtonBaseId, kLastRefreshButtonId, button.get());
  if (id == WizardPageTemplate::kNoIdLeft) return true;
  // Under the list's right end; the button metric is a side button's, too narrow for a word.
  const int width = 75;
  const int height = LayoutMetric(*context, WizardMetric::kComboBoxHeight);
  const ui::Rect rect = list->GetRect();
  button->Create(context->GetParent(), id, kAddButtonText,
                 ui::Rect::FromSize(rect.right - width, context->y(), width, height),
                 ControlWindowStyle(GetDescriptor(), !GetDescriptor().enabled));
  addButtonId_ = id;
  addButton_ = button.get();
  OwnWindow(std::move(button));
  AdvancePastControl(*context, GetPosition(), rect.Width(), height);
  return true;
}

void WizardControlLumivaneDevicesList::SetEnabled(bool enable, const std::string& item) {
  WizardControlList::SetEnabled(enable, item);
  if (addButton_ != nullptr && addButton_->IsCreated()) addButton_->Enable(enable);
}

void WizardControlLumivaneDevicesList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  const HostID server = CurrentServerOf(*context);
  if (server.IsEmpty()) return;
  server_ = server;
  LoadItems(server);
  LoadFromContext();
  StoreWindowValue();
}

bool WizardControlLumivaneDevicesList::MatchesFilter(const std::string& moduleId) const {
  WizardExecutionContext* context = GetExecutionContext();
  for (const auto& [key, wizard] : filters_) {
    if (Expression(key).Evaluate(context) == moduleId) return true;
  }
  return false;
}

void WizardControlLumivaneDevicesList::LoadItems(const HostID& server) {
  WizardExecutionContext* context = GetExecutionContext();
  ui::ListView* list = GetListWindow();
  if (context == nullptr || list == nullptr || !list->IsCreated()) return;
  list->DeleteAllItems();
  deviceIcons_->RemoveAll();
  list->SetImageList(deviceIcons_.get());
  const std::vector<DevicesListExRow> rows =
      ListFreeDevices(ListServerDevices(hostParameters_.Get(), *context, server),
                      [this](const std::string& moduleId) { return MatchesFilter(moduleId); });
  for (const DevicesListExRow& row : rows) {
    const int image = list->GetItemCount();
    deviceIcons_->SetIcon(static_cast<uint32_t>(image), row.device->GetSmallIcon());
    const int item = list->InsertItem(image, row.device->GetDeviceName(), image);
    list->SetItemText(item, kSizeColumn, row.sizeText);
    list->SetItemText(item, kBytesColumn, row.sizeBytes);
    list->SetItemText(item, kFileColumn, row.device->GetParameter("file"));
  }
}

void WizardControlLumivaneDevicesList::ReturnRow(int row) {
  WizardExecutionContext* context = GetExecutionContext();
  const ui::ListView* list = GetListWindow();
  if (context == nullptr || list == nullptr) return;
  context->SetParameterValue(deviceFile_, list->GetItemText(row, kFileColumn));
  context->SetParameterValue(deviceDiskSize_, list->GetItemText(row, kBytesColumn));
  context->SetParameterValue(deviceName_, list->GetItemText(row, kNameColumn));
}

void WizardControlLumivaneDevicesList::StoreWindowValue() {
  const ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  const int row = list->GetSelectionMark();
  if (row >= 0 && row < list->GetItemCount()) {
    ReturnRow(row);
    value_.SetValue(list->GetItemText(row, GetFromColumn()));
  } else {
    value_.SetValue("");
  }
  ExportColumns();
}

ZIZType* WizardControlLumivaneDevicesList::GetValueObject() {
  const ui::ListView* list = GetListWindow();
  if (GetPage() != nullptr && list != nullptr && list->IsCreated()) {
    const int selected = list->GetNextSelectedItem(-1);
    if (selected >= 0) ReturnRow(selected);
  }
  return &value_;
}

bool WizardControlLumivaneDevicesList::HandleCommand(int code, int windowId) {
  if (code == kWizardEventValueChanged) {
    if (ui::ListView* list = GetListWindow(); list != nullptr && list->IsCreated()) list->SetSelectionMark(-1);
    StoreWindowValue();
    return true;
  }
  if (code != kWizardEventButtonClicked || addButtonId_ == 0 || windowId != addButtonId_) return false;
  AddDevice();
  return true;
}

void WizardControlLumivaneDevicesList::AddDevice() {
  std::string name;
  if (!CreateDeviceFromList(*this, hostParameters_.Get(), AddButtonSettings(), name)) return;
  LoadItems(server_);
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    if (list->GetItemText(row, kNameColumn) != name) continue;
    list->SetItemState(row, ui::lvis::kSelected | ui::lvis::kFocused, ui::lvis::kSelected | ui::lvis::kFocused);
    list->SetSelectionMark(row);
    StoreWindowValue();
    return;
  }
}
