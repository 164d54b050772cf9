/*
 * Edits one DHCP node's attributes through a property page, working directly on the element of the
 * command it shares with the dialog. OnInitDialog loads the element, fills the interface and
 * target lists and then sets the boot path's state, which in turn fills the device list for the
 * target shown. Leaving the page runs the same exchange in the saving direction. A target is shown
 * by its alias but stored by its name, and `targetText_` carries the shown text between the
 * exchange and the list filling. A template serves every kind of node, and its instances are made
 * at the end.
 */
#include "console/dialogs/network_boot/dhcp_page.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "console/controller/snapin_item.h"
#include "console/dialogs/network_boot/address_text.h"
#include "console/dialogs/network_boot/attribute_binders.h"
#include "console/dialogs/network_boot/boot_path_text.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "console/dialogs/network_boot/network_boot_templates.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/network_interface.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/wizard/property_sheet.h"
#include "platform/ui/window/tab_order.h"

namespace {

using namespace node_control;

// The IP protocol number of TCP, written as decimal text into `proto`.
constexpr std::uint32_t kTcp = 6;

SharedPtr<Connection> ConnectionOf(const SharedPtr<SnapinItem>& server) {
  return server.Get() != nullptr ? server->GetConnection() : SharedPtr<Connection>();
}

// Returns the list by value, empty when there is no server, connection or target list, so callers
// can loop over it without a null test.
Connection::Targets TargetsOf(const SharedPtr<SnapinItem>& server) {
  const SharedPtr<Connection> connection = ConnectionOf(server);
  const SharedPtr<Connection::Targets> targets =
      connection.Get() != nullptr ? connection->GetTargets() : SharedPtr<Connection::Targets>();
  return targets.Get() != nullptr ? *targets : Connection::Targets();
}

// The first target whose alias is `alias` (ignoring case): two targets of one alias resolve to
// the first.
SharedPtr<Target> TargetByAlias(const Connection::Targets& targets, const std::string& alias) {
  for (const SharedPtr<Target>& target : targets) {
    if (target.Get() != nullptr && EqualsIgnoringCase(target->GetAlias(), alias)) return target;
  }
  return {};
}

bool IsLoopback(const WWTIPAddress& address) {
  const std::optional<std::uint32_t> number = ParseAddressText(address.GetValueText());
  return number && (*number >> 24) == 127;
}

// How an interface of the server's list is offered: with its own port when it has one, else
// with the port the server serves iSCSI on by default.
LumivaneNetworkInterface Offered(const NetworkInterface& nic, const LumivaneServerNetworkInterfaces& list) {
  if (const auto* withPort = dynamic_cast<const LumivaneNetworkInterface*>(&nic)) return *withPort;
  ZIZPortNumber port = list.GetDefaultListenPort();
  // The constant stands in when the list's own default port is out of range.
  if (!port.IsInRange()) port.SetValue(LumivaneServerNetworkInterfaces::kDefaultListenPort);
  return LumivaneNetworkInterface(nic.GetAddress(), port);
}

// The device list's number of a LUN text: its leading decimal number, 0 when it has none.
std::uintptr_t LunNumber(const std::string& lun) { return static_cast<std::uintptr_t>(std::strtoul(lun.c_str(), nullptr, 10)); }

std::string DeviceItemText(const std::string& name, const std::string& lun) {
  return GetLocalizationManager().FormatText("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_LV_DEVICE_NAME_TEMPLATE", name, lun);
}

}  // namespace

template <NodeKind Kind>
CDHCPPage<Kind>::CDHCPPage(SharedPtr<CDhcpCommand> command, SharedPtr<SnapinItem> server)
    : ui::PropertyPage(kTemplateId, NetworkBootTemplateCaption(kTemplateId)),
      command_(std::move(command)),
      server_(std::move(server)) {}

template <NodeKind Kind>
CDHCPPage<Kind>::~CDHCPPage() {
  // The run-time controls go before the page's window, which would take them along.
  nameControl_ = {};
  firstControl_ = {};
  secondControl_ = {};
}

template <NodeKind Kind>
void CDHCPPage<Kind>::DoDataExchange(AttributeExchange& exchange) {
  if (command_.Get() == nullptr) return;
  xml::XmlElement element = command_->GetElement();
  if (!element.IsValid()) return;
  DDX_AddressPortAttributes(exchange, kInterfaceCombo, "interface", "port", element);
  auto* targets = GetControl<ui::ComboBox>(kTargetCombo);
  // The two directions need opposite orders. Saving reads the combo box into `targetText_` before
  // ExchangeBootTarget uses it; loading lets ExchangeBootTarget set `targetText_` before the box
  // selects by it. When the page opens, the lists are filled only after this load, so there the
  // selection comes from FillTargets.
  if (exchange.saving) {
    if (targets != nullptr) targetText_ = targets->GetText();
    ExchangeBootTarget(true);
  } else {
    ExchangeBootTarget(false);
    // As a combo box's text exchange: the item that begins with the text is selected.
    if (targets != nullptr) targets->SelectString(-1, targetText_);
  }
  // The LUN travels as the selected item's data, which OnTargetChanged sets for each device it
  // adds.
  DDX_ComboItemDataAttribute(exchange, kDeviceCombo, "lun", element);
  ExchangeNodeProperties(Kind, exchange, element);
}

template <NodeKind Kind>
bool CDHCPPage<Kind>::ExchangeBootTarget(bool save) {
  // The result has a different use in each direction. FillTargets relies on the loading result to
  // tell a resolved target from a bare name. When saving, false means that the text matched no
  // alias and was stored unchanged; DoDataExchange ignores it.
  xml::XmlElement element = command_.Get() != nullptr ? command_->GetElement() : xml::XmlElement();
  if (!element.IsValid()) return false;
  if (save) {
    if (targetText_.empty() || IsDlgButtonChecked(kEnableBootCheck) == 0) {
      // Only the target goes: the interface, port, protocol and LUN stay, and no longer make a
      // boot path of the node's own.
      element.RemoveAttribute("target");
      return true;
    }
    element.SetAttribute("proto", std::to_string(kTcp));
    const SharedPtr<Target> target = TargetByAlias(TargetsOf(server_), targetText_);
    // Reverses the translation made when loading: a known alias becomes the target's name again. A
    // stored name that the server does not list passes through unchanged, so opening and leaving
    // the page does not lose it.
    element.SetAttribute("target", target.Get() != nullptr ? target->GetName() : targetText_);
    return target.Get() != nullptr;
  }
  const std::string stored = element.GetAttribute("target", "");
  // `targetText_` is left as it is, which is empty when the page opens, so FillTargets adds no
  // item for a node without a target.
  if (stored.empty()) return false;
  const SharedPtr<Connection> connection = ConnectionOf(server_);
  const SharedPtr<Target> target = connection.Get() != nullptr ? connection->FindTarget(stored) : SharedPtr<Target>();
  if (target.Get() != nullptr && HasOwnBootPath(element)) {
    targetText_ = target->GetAlias();
    return true;
  }
  // False together with a text that is not empty tells FillTargets to offer the stored name as an
  // item of its own.
  targetText_ = stored;
  return false;
}

template <NodeKind Kind>
os::ErrorCode CDHCPPage<Kind>::FillInterfaces() {
  auto* list = GetControl<ui::ComboBox>(kInterfaceCombo);
  const xml::XmlElement element = command_.Get() != nullptr ? command_->GetElement() : xml::XmlElement();
  if (list == nullptr || !element.IsValid()) return 0;
  const std::uint32_t address = element.GetAttributeUInt("interface", kNoAddress);
  const std::uint32_t port = element.GetAttributeUInt("port", kNoAddress);
  list->ResetContent();
  // The node names an interface only with a usable address and a `port` attribute that is present.
  // `own` below is built in either case but used only when this holds.
  const bool named = !IsNoAddress(address) && port != kNoAddress;
  // The mask keeps the port within 16 bits: 3260 stays 3260, while 68796 would become 3260.
  const LumivaneNetworkInterface own(AddressText(address), std::to_string(port & 0xFFFFu));
  bool matched = false;
  const SharedPtr<Connection> connection = ConnectionOf(server_);
  const SharedPtr<LumivaneServerNetworkInterfaces> interfaces =
      connection.Get() != nullptr ? connection->GetNetworkInterfaces() : SharedPtr<LumivaneServerNetworkInterfaces>();
  for (int i = 0; interfaces.Get() != nullptr && i < interfaces->GetInterfaceCount(); ++i) {
    const SharedPtr<NetworkInterface> nic = interfaces->GetInterface(i);
    if (nic.Get() == nullptr || IsLoopback(nic->GetAddress())) continue;
    const int item = list->AddString(Offered(*nic, *interfaces).GetText());
    // The port is not compared: the server's own is the one written back.
    if (named && item >= 0 && nic->GetAddress().IsEqual(own.GetAddress())) {
      list->SetCurSel(item);
      matched = true;
    }
  }
  // `matched` prevents a second entry for an address the server already lists. Only an interface
  // missing from the server's list is added from the element.
  if (named && !matched) list->SetCurSel(list->AddString(own.GetText()));
  return 0;
}

template <NodeKind Kind>
os::ErrorCode CDHCPPage<Kind>::FillTargets() {
  auto* list = GetControl<ui::ComboBox>(kTargetCombo);
  const xml::XmlElement element = command_.Get() != nullptr ? command_->GetElement() : xml::XmlElement();
  if (list == nullptr || !element.IsValid()) return 0;
  // Sets `targetText_` again from the element. An unresolved stored target goes in first and is
  // selected, before the server's own targets are added.
  if (!ExchangeBootTarget(false) && !targetText_.empty()) {
    const int item = list->AddString(targetText_);
    if (item < 0) return os::kErrorOutOfMemory;
    list->SetCurSel(item);
  }
  const bool own = HasOwnBootPath(element);
  for (const SharedPtr<Target>& target : TargetsOf(server_)) {
    // A target without devices has no LUN to boot from, so it is not offered.
    if (target.Get() == nullptr || target->GetDevices().Get() == nullptr || target->GetDevices()->empty()) continue;
    const int item = list->AddString(target->GetAlias());
    if (item < 0) return os::kErrorOutOfMemory;
    // For a node without a boot path of its own no listed target is selected, so the item added
    // above, if there is one, stays selected.
    if (own && EqualsIgnoringCase(target->GetAlias(), targetText_)) list->SetCurSel(item);
  }
  return 0;
}

template <NodeKind Kind>
void CDHCPPage<Kind>::EnableBootPath(bool on) {
  CheckDlgButton(kEnableBootCheck, on ? 1 : 0);
  for (int id : {kInterfaceLabel, kTargetLabel, kDeviceLabel, kBootPathGroup, kInterfaceCombo, kDeviceCombo, kTargetCombo}) {
    EnableDlgItem(id, on);
  }
  // This must follow the loop above: OnTargetChanged may disable the interface and device lists
  // again when the target shown cannot be used. Clearing the box changes no attribute here;
  // `target` is removed when the page saves.
  if (on) OnTargetChanged();
}

template <NodeKind Kind>
void CDHCPPage<Kind>::OnTargetChanged() {
  auto* targets = GetControl<ui::ComboBox>(kTargetCombo);
  auto* devices = GetControl<ui::ComboBox>(kDeviceCombo);
  auto* interfaces = GetControl<ui::ComboBox>(kInterfaceCombo);
  const xml::XmlElement element = command_.Get() != nullptr ? command_->GetElement() : xml::XmlElement();
  if (targets == nullptr || devices == nullptr || interfaces == nullptr || !element.IsValid()) return;
  const std::string alias = targets->GetText();
  // With no target shown there are no devices to list, so the rows are just left open for a
  // choice.
  if (alias.empty()) {
    for (int id : {kInterfaceCombo, kTargetCombo, kDeviceCombo}) EnableDlgItem(id, true);
    return;
  }
  const SharedPtr<Target> chosen = TargetByAlias(TargetsOf(server_), alias);
  devices->ResetContent();
  // A target the server does not list still leaves both lists usable when the node has its own
  // boot path, so its stored interface and LUN can be seen and kept.
  const bool usable = chosen.Get() != nullptr || HasOwnBootPath(element);
  devices->Enable(usable);
  interfaces->Enable(usable);
  if (!usable) interfaces->SetCurSel(-1);
  std::string storedLun = element.GetAttribute("lun", "");
  if (chosen.Get() != nullptr) {
    // A LUN belongs to its target: another target starts from its first device.
    if (!EqualsIgnoringCase(element.GetAttribute("target", ""), chosen->GetName())) storedLun.clear();
    // Taken before the loop because a match clears `storedLun`. With LUNs 0, 1 and 2 and a stored
    // "2", the third device is selected and the first is not picked as a default. With no stored
    // LUN, the first item is selected.
    const bool remembered = !storedLun.empty();
    for (const SharedPtr<Device>& device : *chosen->GetDevices()) {
      if (device.Get() == nullptr) continue;
      const int item = devices->AddString(DeviceItemText(device->GetDeviceName(), device->GetLun()));
      if (item < 0) continue;
      devices->SetItemData(item, LunNumber(device->GetLun()));
      if (!storedLun.empty() && device->GetLun() == storedLun) {
        devices->SetCurSel(item);
        // Clearing it marks the LUN as found, so the block after the loop adds no unknown device.
        storedLun.clear();
      } else if (!remembered && item == 0) {
        devices->SetCurSel(item);
      }
    }
  }
  // Still set when no listed device has the stored LUN or the target is unknown. A stored "5"
  // against LUNs 0 and 1 gets an extra item with data 5, so saving writes the same LUN back.
  if (!storedLun.empty()) {
    const int item = devices->AddString(
        DeviceItemText(GetLocalizationManager().GetText("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_UNKNOWN_DEVICE_NAME"), storedLun));
    if (item >= 0) {
      devices->SetItemData(item, LunNumber(storedLun));
      devices->SetCurSel(item);
    }
  }
}

template <NodeKind Kind>
bool CDHCPPage<Kind>::OnInitDialog() {
  // The three property rows are created first because the load below moves the element's values
  // into them.
  CreateNodeControl(Kind, this, kNameProperty, command_, &nameControl_);
  CreateNodeControl(Kind, this, kFirstProperty, command_, &firstControl_);
  CreateNodeControl(Kind, this, kSecondProperty, command_, &secondControl_);
  ui::PropertyPage::OnInitDialog();
  AttributeExchange load{*this, false};
  DoDataExchange(load);
  for (int id : {kEnableBootCheck, kInterfaceCombo, kTargetCombo, kDeviceCombo}) {
    CreateNodeControl(Kind, this, id, command_, nullptr);
  }
  // The node's own properties come first for Tab, though made after the page's controls.
  ui::PutFirstInTabOrder({nameControl_.Get(), firstControl_.Get(), secondControl_.Get()});
  for (int id : {kNameLabel, kPropertiesGroup, kFirstLabel, kSecondLabel, kEnableBootCheck, kBootPathGroup,
                 kInterfaceLabel, kTargetLabel, kDeviceLabel}) {
    SetDlgItemText(id, GetNodeText(Kind, id, false));
  }
  // Must come before EnableBootPath, which reads the target list's text to fill the device list.
  // On failure the sheet is closed with the error as its result, and the boot path is not set up.
  if (FillInterfaces() != 0 || FillTargets() != 0) {
    if (ui::PropertySheet* sheet = GetSheet()) sheet->EndDialog(static_cast<int>(os::kErrorOutOfMemory));
    return true;
  }
  const xml::XmlElement element = command_.Get() != nullptr ? command_->GetElement() : xml::XmlElement();
  // The presence of the attribute decides, not its value. This matches saving, which removes
  // `target` to switch the node's own boot path off.
  EnableBootPath(element.IsValid() && element.HasAttribute("target"));
  return true;
}

template <NodeKind Kind>
bool CDHCPPage<Kind>::OnKillActive() {
  // The element is written before the base class answers, so the values are stored whatever it
  // returns.
  AttributeExchange save{*this, true};
  DoDataExchange(save);
  return ui::PropertyPage::OnKillActive();
}

template <NodeKind Kind>
bool CDHCPPage<Kind>::OnCommand(int id, int code, ui::Window* control) {
  // The box's new state is read back from the control, and EnableBootPath then applies it to the
  // rows.
  if (id == kEnableBootCheck && code == ui::cmd::kButtonClicked) {
    EnableBootPath(IsDlgButtonChecked(kEnableBootCheck) != 0);
    return true;
  }
  if (id == kTargetCombo && code == ui::cmd::kComboSelChange) {
    OnTargetChanged();
    return true;
  }
  return ui::PropertyPage::OnCommand(id, code, control);
}

// The member bodies exist only in this source, and the header declares these instances extern. A
// new kind of node needs a line in both places, or its page will not link.
template class CDHCPPage<NodeKind::kGlobal>;
template class CDHCPPage<NodeKind::kSubnetwork>;
template class CDHCPPage<NodeKind::kIpRange>;
template class CDHCPPage<NodeKind::kStaticHost>;
