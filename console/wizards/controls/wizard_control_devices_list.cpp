#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/server_list_reply.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "control_client/command_builder.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"
#include "foundation/text/number_text.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"

namespace {

// The icon of a device type, compared exactly: disks, optical drives and tapes have one.
int IconOf(const std::string& type) {
  if (type == "SPTI:Disk") return WizardListDeviceIcons::kDisk;
  if (type == "SPTI:CD/DVD") return WizardListDeviceIcons::kOptical;
  if (type == "SPTI:Tape") return WizardListDeviceIcons::kTape;
  return ui::ListView::kNoImage;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  if (!text.empty()) SplitString(text, parts, ";");
  return parts;
}

}  // namespace

WizardControlDevicesList::WizardControlDevicesList(const WizardControlDevicesList& other)
    : WizardControlManualEntryList(other),
      filter_(other.filter_),
      addressExpression_(other.addressExpression_),
      allowSpecifyDeviceManually_(other.allowSpecifyDeviceManually_) {}

bool WizardControlDevicesList::Load(const xml::XmlElement& element) {
  if (!WizardControlManualEntryList::Load(element)) return false;
  filter_ = PhysicalDevicesFilter();
  addressExpression_ = SharedPtr<Expression>();
  if (const xml::XmlElement filter = FirstChildNamed(element, "filter", false); filter.IsValid()) {
    filter_.deviceTypes = Split(filter.GetAttribute("deviceTypeInclude", ""));
    filter_.busTypes = Split(filter.GetAttribute("deviceBusTypeInclude", ""));
    addressExpression_ = SharedPtr<Expression>(new Expression(filter.GetAttribute("deviceAddressInclude", "")));
    filter_.addressMode = EqualsIgnoringCase(filter.GetAttribute("deviceAddressMode", "pairedDevice"), "mask")
                              ? PhysicalDevicesFilter::kMask
                              : PhysicalDevicesFilter::kPairedDevice;
  }
  allowSpecifyDeviceManually_ = element.GetAttributeBool("allowSpecifyDeviceManually", false);
  return true;
}

bool WizardControlDevicesList::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardControlList::PlaceOnPage(context);
  PlaceManualEntry(*context, allowSpecifyDeviceManually_);
  return true;
}

void WizardControlDevicesList::SetVisible(bool show) {
  WizardControlList::SetVisible(show);
  if (ui::Edit* edit = GetManualEdit(); edit != nullptr && edit->IsCreated()) edit->Show(show);
}

void WizardControlDevicesList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetClientSize().width / 4;
  const char* keys[] = {"IDS_COL_DEVICE_NAME", "IDS_COL_DEVICE_DESCRIPTION", "IDS_COL_DEVICE_ADDRESS",
                        "IDS_COL_DEVICE_BUS_TYPE"};
  for (int i = 0; i < 4; ++i) list.InsertColumn(i, GetLocalizationManager().GetText(keys[i]), width);
}

void WizardControlDevicesList::EvaluateValue(IWizardExecutionContext* context) {
  WizardControlList::EvaluateValue(context);
  if (addressExpression_.Get() != nullptr) filter_.addressText = addressExpression_->Evaluate(context);
}

void WizardControlDevicesList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  const HostID server = CurrentServerOf(*context);
  if (server.IsEmpty()) return;
  LoadItems(server);
  LoadFromContext();
  StoreWindowValue();
}

void WizardControlDevicesList::Notify(const std::string& name, const std::string& value) {
  if (EqualsIgnoringCase(name, "allowAddressFilterMode")) filter_.addressFilterOn = ParseBool(value, false);
  if (WizardExecutionContext* context = GetExecutionContext()) LoadItems(context->GetHostID());
}

void WizardControlDevicesList::LoadItems(const HostID& server) {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  list->DeleteAllItems();
  icons_.AttachTo(*list);
  const ServerListReply reply(server, LVCommandBuilder("GetAllDevices"));
  const WWTSCSIAddress pattern = filter_.AddressPattern();
  ForEachChildNamed(reply.Response(), "Device", false, [&](const xml::XmlElement& device) {
    if (!filter_.Passes(device, pattern)) return;
    const std::string type = device.GetChildText("DeviceType", "");
    const int row = list->InsertItem(0, device.GetChildText("DeviceName", ""), IconOf(type));
    list->SetItemText(row, 1, device.GetChildText("ScsiInquiry", ""));
    list->SetItemText(row, 2, DeviceRecordAddress(device).GetValueText());
    list->SetItemText(row, 3, device.GetChildText("DeviceBusType", ""));
  });
  if (list->GetItemCount() == 0) return;
  list->SetItemState(0, ui::lvis::kSelected | ui::lvis::kFocused, ui::lvis::kSelected | ui::lvis::kFocused);
  list->SetSelectionMark(0);
}

void WizardControlDevicesList::StoreWindowValue() {
  WizardControlManualEntryList::StoreWindowValue();
  ExportColumns();
}


