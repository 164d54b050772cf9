/*
 * Offers the unmounted SPTI disks of the wizard's server in a drop-down list, with a button that
 * queries the server. A click runs LoadDevices, which sends the command behind a modal wait;
 * ParseDevices turns the reply into devices_ and FillWindow writes one row per device. The row
 * number doubles as the index into devices_, so the two must change together. Rows show bus type,
 * address and inquiry text, while the control's value is the device name.
 */
#include "console/wizards/controls/wizard_control_devices_combo_box.h"

#include <algorithm>

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/window/geometry.h"

namespace {

constexpr int kDevicesWaitSeconds = 150;
constexpr char kRowGap[] = "    ";

// A SCSI address part: 255 (unknown) when missing, 0 for a text that is no number.
std::string AddressPart(const xml::XmlElement& device, const char* name) {
  std::string text;
  if (!device.GetChildText(name, text)) return "255";
  return std::to_string(StrToInt(text, 0));
}

}  // namespace

bool WizardControlDevicesComboBox::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  dropDownMode_ = kBoxWidth;
  dropDownWidth_ = 0;
  if (const xml::XmlElement list = FirstChildNamed(element, "dropDownList", false); list.IsValid()) {
    // A width of -1 sizes the list to its widest row, 0 or no attribute keeps the box's width, and
    // another number such as 300 is taken as the width itself.
    const int width = list.GetAttributeInt("width", 0);
    if (width == -1) {
      dropDownMode_ = kWidestRow;
    } else if (width != 0) {
      dropDownMode_ = kGivenWidth;
      dropDownWidth_ = width;
    }
  }
  return true;
}

bool WizardControlDevicesComboBox::PlaceOnPage(ControlRenderContext* context) {
  // A second call returns here, so the windows are not created twice.
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  // The box is a drop-down list whatever "editable" says: that flag only rules the reading.
  const bool editable = GetDescriptor().editable;
  Descriptor().editable = false;
  windows_ = PlaceRefreshCombo(*this, *context, kComboBaseId, kLastComboId);
  // StoreWindowValue consults this flag later, so the described value has to be restored once the
  // windows exist.
  Descriptor().editable = editable;
  if (windows_.combo != nullptr) AdvancePastControl(*context, GetPosition(), windows_.comboWidth, windows_.height);
  SetRendered();
  return true;
}

void WizardControlDevicesComboBox::SetVisible(bool show) {
  WizardPageControl::SetVisible(show);
  if (IsRendered() && windows_.button != nullptr && windows_.button->IsCreated()) windows_.button->Show(show);
}

void WizardControlDevicesComboBox::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  // The result goes to defaultValue_ and leaves value_ alone; LoadFromContext later passes it to
  // ReloadText.
  defaultValue_.SetValue(Expression(GetValueText()).Evaluate(context));
}

bool WizardControlDevicesComboBox::HandleCommand(int code, int windowId) {
  if (WizardPageControl::HandleCommand(code, windowId)) return true;
  // A button id of 0 means there is no button; without that test a command with window id 0 would
  // match it.
  if (code != kWizardEventButtonClicked || windows_.buttonId == 0 || windowId != windows_.buttonId) return false;
  LoadDevices();
  return true;
}

void WizardControlDevicesComboBox::LoadDevices() {
  WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return;
  const HostID server = context->GetHostID();
  if (server.IsEmpty()) return;
  LVCommandBuilder command("GetAllDevices");
  CLVResponse reply;
  CWaitForCompletion2 wait(kDevicesWaitSeconds, nullptr, &LumivaneFacade::SendCommandRaw, server, &reply,
                           command.GetXml(), GetLocalizationManager().GetText("IDS_MSG_GETTING_DEVICES_LIST"), "",
                           false, 0);
  // The reply is examined only after the modal wait ends with result 0. Another result is reported
  // to the front controller as a lost connection, and the present rows stay.
  wait.DoModal();
  if (wait.GetResult() != 0) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server, true, 0);
    return;
  }
  // A refused or unreadable reply skips FillWindow, and devices_ is unchanged too, so rows and
  // devices still match.
  if (reply.IsOK() && ParseDevices(reply.GetXmlText())) FillWindow();
}

bool WizardControlDevicesComboBox::ParseDevices(const std::string& xmlText) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(xmlText)) return false;
  const xml::XmlElement root = document.GetRoot();
  if (!root.IsValid() || root.GetName() != "response") return false;
  // The old devices are dropped only after the document and its root have been checked, so a bad
  // reply does not empty the list.
  devices_.clear();
  ForEachChildNamed(root, "Device", false, [this](const xml::XmlElement& device) {
    std::string type;
    if (!device.GetChildText("DeviceType", type) || !EqualsIgnoringCase(type, "SPTI:Disk")) return;
    // A device without a DeviceMounted element counts as not mounted and is listed.
    if (ParseBool(device.GetChildText("DeviceMounted", "false"), false)) return;
    SharedPtr<ZIZPhysicalDevice> disk(new ZIZPhysicalDevice(
        type, device.GetChildText("ScsiInquiry", ""), device.GetChildText("DeviceName", ""),
        device.GetChildText("DeviceId", ""), false, device.GetChildText("DeviceBusType", "")));
    WWTSCSIAddress address;
    // Each part falls back on its own: adapter "1", bus "0", no target and LUN "0" give 1, 0, 255,
    // 0.
    address.SetFromTexts(AddressPart(device, "ScsiAdapter"), AddressPart(device, "ScsiBus"),
                         AddressPart(device, "ScsiTarget"), AddressPart(device, "ScsiLun"));
    disk->SetScsiAddress(address);
    devices_.push_back(disk);
  });
  return true;
}

std::string WizardControlDevicesComboBox::RowText(const ZIZPhysicalDevice& device) {
  return device.GetDeviceBusType() + kRowGap + device.GetScsiAddress().GetValueText() + kRowGap +
         device.GetScsiInquiry();
}

void WizardControlDevicesComboBox::FillWindow() {
  ui::ComboBox* combo = windows_.combo;
  if (combo == nullptr || !combo->IsCreated()) return;
  combo->ResetContent();
  // Starting from the box's own width keeps the list from being narrower than the box: with a box
  // of 200 and rows needing 180 and 260, the result is 260.
  if (dropDownMode_ == kWidestRow) dropDownWidth_ = combo->GetRect().Width();
  for (const SharedPtr<ZIZPhysicalDevice>& device : devices_) {
    const std::string row = RowText(*device);
    // The row's text and the list's frame and margins.
    const int width = AddHeld(ui::markup::MeasureText(row, ui::markup::FontSpec()).width, 8);
    if (dropDownMode_ == kWidestRow) dropDownWidth_ = std::max(dropDownWidth_, width);
    // GetSelectedDeviceName and ShowValue use the row number as an index into devices_, so no
    // device may be skipped here and the order must hold.
    combo->AddString(row);
  }
  if (dropDownMode_ != kBoxWidth && dropDownWidth_ != 0) combo->SetDroppedWidth(dropDownWidth_);
}

bool WizardControlDevicesComboBox::HandleEvent(int code) {
  if (code != kDropDownEvent) return false;
  ui::ComboBox* combo = windows_.combo;
  if (dropDownMode_ == kBoxWidth || combo == nullptr || !combo->IsCreated()) return true;
  const ui::Rect box = combo->GetScreenRect();
  // The width set earlier is corrected only when the list would be wider than the box, since only
  // then can it run past the monitor's edge.
  if (box.Width() >= dropDownWidth_) return true;
  const ui::Rect monitor = combo->GetMonitorRect();
  const int left = std::max(box.left, monitor.left);
  // The list is cut at the monitor's edge. With a box starting at 1700, a wanted width of 400 and
  // a monitor ending at 1920, right is 1920, the width becomes 220, and horizontal scrolling is
  // switched on because 220 is less than 400.
  const int right = std::min(box.left + dropDownWidth_, monitor.right);
  if (right <= left) return true;
  combo->SetDroppedWidth(right - left);
  combo->SetHorizontalScroll(right - left < dropDownWidth_);
  return true;
}

std::string WizardControlDevicesComboBox::GetSelectedDeviceName() const {
  const ui::ComboBox* combo = windows_.combo;
  if (!IsRendered() || combo == nullptr || !combo->IsCreated()) return {};
  const int row = combo->GetCurSel();
  // No selection gives a negative row, and the upper bound guards the index into devices_; both
  // cases yield an empty name.
  return row >= 0 && static_cast<size_t>(row) < devices_.size() ? devices_[static_cast<size_t>(row)]->GetDeviceName()
                                                                 : std::string();
}

void WizardControlDevicesComboBox::StoreWindowValue() {
  const std::string name = GetSelectedDeviceName();
  // With nothing selected, an editable control stores an empty value, while one that is not
  // editable keeps the value it had.
  if (GetDescriptor().editable || !name.empty()) value_.SetValue(name);
}

bool WizardControlDevicesComboBox::IsValueChanged() const {
  // An empty selection counts as a change whenever a value is stored, because the name is then
  // empty.
  return !EqualsIgnoringCase(GetSelectedDeviceName(), value_.GetText());
}

void WizardControlDevicesComboBox::ShowValue() {
  ui::ComboBox* combo = windows_.combo;
  if (!IsRendered() || combo == nullptr || !combo->IsCreated()) return;
  for (size_t row = 0; row < devices_.size(); ++row) {
    // Names are compared without regard to case and the first match is selected. If none matches,
    // the box keeps its present selection.
    if (!EqualsIgnoringCase(devices_[row]->GetDeviceName(), value_.GetText())) continue;
    combo->SetCurSel(static_cast<int>(row));
    return;
  }
}

void WizardControlDevicesComboBox::SetValue(const std::string& text) {
  value_.SetValue(text);
  ShowValue();
}

void WizardControlDevicesComboBox::LoadFromContext() {
  const bool changed = ReloadText(value_, defaultValue_.GetText());
  // The box is brought up to date before the event fires, so handlers that read the selection see
  // the new value.
  ShowValue();
  if (changed && IsActual()) FireEvent(kWizardEventValueChanged);
}

bool WizardControlDevicesComboBox::SetActual(bool actual) {
  WizardPageControl::SetActual(actual);
  // Turning the control actual fires the event even if the value is the same; LoadFromContext
  // stays silent about changes while the control is not actual, and this announces them.
  if (actual) FireEvent(kWizardEventValueChanged);
  return actual;
}
