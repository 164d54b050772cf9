/*
 * Holds what differs between the node kinds: text keys, run-time controls and the attributes
 * behind them. Three control ids, for the name, first and second rows, link these parts: the
 * labels, the creating functions and the exchange table all go by them. CreateNodeControl picks
 * the creating function for a kind, and ExchangeNodeProperties later walks that kind's table to
 * move values. A change to one row therefore has to be made in its label, its control and its
 * table entry together.
 */
#include "console/dialogs/network_boot/node_kinds.h"

#include <array>
#include <utility>

#include "console/dialogs/network_boot/attribute_binders.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/message_font.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/dialog/dialog.h"

namespace {

using namespace node_control;

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

// The rows' places on the DHCP page (dialog units).
constexpr ui::DluRect kNameRect{64, 7, 127, 14};
// Given as left, top, width and height: this row ends at 36 + 14 = 50 and the next starts at 55,
// which leaves a gap of five units.
constexpr ui::DluRect kFirstRect{64, 36, 100, 14};
constexpr ui::DluRect kSecondRect{64, 55, 100, 14};
// An id that is neither the name nor the first row gets the second row's place, so callers sort
// out foreign ids before they ask.
const ui::DluRect& RectOf(int id) { return id == kNameProperty ? kNameRect : id == kFirstProperty ? kFirstRect : kSecondRect; }

// The child, visible, tab-stop style of the page's own controls; the sunken frame of the
// client edge.
constexpr std::uint32_t kChild = ui::cs::kTabStop;
constexpr std::uint32_t kFramed = kChild | ui::cs::kBorder;

// Localization keys, not texts; Text() turns them into the console's language when they are used.
struct Captions {
  const char* create;
  const char* edit;
};
Captions CaptionsOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::kGlobal:
      // The global node has one caption, so isNew makes no difference to it.
      return {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DHCP_SERVER_NAME", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DHCP_SERVER_NAME"};
    case NodeKind::kSubnetwork:
      return {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_TITLE_NEW_SUBNETWORK",
              "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_TITLE_EDIT_SUBNETWORK"};
    case NodeKind::kIpRange:
      return {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_TITLE_NEW_RANGE", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_TITLE_EDIT_RANGE"};
    case NodeKind::kStaticHost:
      return {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_TITLE_NEW_HOST", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_TITLE_EDIT_HOST"};
  }
  return {"", ""};
}

// The label keys of the first and second value rows.
std::pair<const char*, const char*> ValueLabelsOf(NodeKind kind) {
  // Each pair must keep the order of the kind's rows in RowsOf. For a subnet the first label is
  // the gateway's, and kFirstProperty exchanges "gateway"; swapping the pair here alone would put
  // the labels beside the wrong values.
  switch (kind) {
    case NodeKind::kGlobal:
      return {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_VERSION", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_CLIENTS"};
    case NodeKind::kSubnetwork:
      return {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_GATEWAY", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_NETMASK"};
    case NodeKind::kIpRange:
      return {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_LOWER", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_UPPER"};
    case NodeKind::kStaticHost:
      return {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_IPADDR", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_HWADDR"};
  }
  return {"", ""};
}

// One property row: its control, its attribute and how they exchange.
struct PropertyRow {
  // Chooses the DDX function for the row and so has to suit the control made under the id: kIndex
  // needs the combo box, kAddress the IP address control, kMacAddress the masked edit.
  enum Binder { kText, kAddress, kIndex, kMacAddress };
  int id;
  const char* attribute;
  Binder binder;
  // Matters when loading; saving writes the row whether or not the attribute was there before.
  bool loadedOnlyWhenPresent;
};
using PropertyRows = std::array<PropertyRow, 3>;

// The name, first and second rows of a kind, in their exchange order.
const PropertyRows& RowsOf(NodeKind kind) {
  // The tables are built once and returned by reference, so callers may keep the reference. The
  // global name row is loaded unconditionally, as its edit box is created without a starting text
  // that would need keeping.
  static const PropertyRows global = {{{kNameProperty, "name", PropertyRow::kText, false},
                                       {kFirstProperty, "version", PropertyRow::kText, false},
                                       {kSecondProperty, "clients", PropertyRow::kText, false}}};
  static const PropertyRows subnet = {{{kNameProperty, "name", PropertyRow::kText, true},
                                       {kFirstProperty, "gateway", PropertyRow::kAddress, false},
                                       {kSecondProperty, "netmask", PropertyRow::kAddress, false}}};
  // For a range the name row carries the permission, stored as the combo box's index: 0 for an
  // included range, 1 for an excluded one.
  static const PropertyRows range = {{{kNameProperty, "permission", PropertyRow::kIndex, true},
                                      {kFirstProperty, "lower", PropertyRow::kAddress, false},
                                      {kSecondProperty, "upper", PropertyRow::kAddress, false}}};
  static const PropertyRows host = {{{kNameProperty, "name", PropertyRow::kText, true},
                                     {kFirstProperty, "ipaddr", PropertyRow::kAddress, false},
                                     {kSecondProperty, "hwaddr", PropertyRow::kMacAddress, false}}};
  switch (kind) {
    case NodeKind::kGlobal: return global;
    case NodeKind::kSubnetwork: return subnet;
    case NodeKind::kIpRange: return range;
    case NodeKind::kStaticHost: return host;
  }
  return global;
}

template <class ControlType>
bool CreatePageControl(ui::Dialog* parent, std::uint32_t style, const ui::DluRect& rect, int id,
                       SharedPtr<ui::Control>& holder) {
  // The parent's window must exist, because the rectangle is converted from dialog units through
  // it.
  if (parent == nullptr || !parent->IsCreated()) return false;
  SharedPtr<ui::Control> control(new ControlType);
  if (!control->Create(parent, id, "", parent->MapDialogRect(rect), style)) return false;
  control->SetTextFont(GetMessageFont());
  // Assigned last, so a failed creation releases the new control and leaves the holder as it was.
  holder = control;
  return true;
}

void CreateGlobalControl(ui::Dialog* page, int id, SharedPtr<ui::Control>& holder) {
  if (id != kNameProperty && id != kFirstProperty && id != kSecondProperty) return;
  // The global values are for display: each box is disabled as soon as it is made.
  if (CreateDialogEdit(page, kFramed, RectOf(id), id, holder)) holder->Enable(false);
}

// A new subnet or reservation starts with the kind's Create caption as its name.
void CreateNameEdit(NodeKind kind, ui::Dialog* page, const CDhcpCommand& command, SharedPtr<ui::Control>& holder) {
  if (!CreateDialogEdit(page, kFramed, kNameRect, kNameProperty, holder)) return;
  // This text survives the first load because the name row is skipped while the element has no
  // "name"; saving then writes it, or whatever was typed over it. For an edit the box starts empty
  // and the exchange fills it.
  if (command.GetKind() == DhcpCommandKind::kCreate) holder->SetText(Text(CaptionsOf(kind).create));
}

void CreateSubnetControl(ui::Dialog* page, int id, const CDhcpCommand& command, SharedPtr<ui::Control>& holder) {
  if (id == kNameProperty) return CreateNameEdit(NodeKind::kSubnetwork, page, command, holder);
  // RectOf would place an unknown id on the second row, so other ids stop here.
  if (id != kFirstProperty && id != kSecondProperty) return;
  // A subnet is known by its gateway: an edit keeps it.
  if (CreateIPAddressControl(page, kFramed, RectOf(id), id, holder) && id == kFirstProperty &&
      command.GetKind() == DhcpCommandKind::kEdit) {
    holder->Enable(false);
  }
}

void CreateRangeControl(ui::Dialog* page, int id, const CDhcpCommand& command, SharedPtr<ui::Control>* holder) {
  // Handled ahead of the holder test: the check box is already on the page and is just disabled,
  // so it needs no holder.
  if (id == kEnableBootCheck) {
    page->EnableDlgItem(kEnableBootCheck, false);
    return;
  }
  if (holder == nullptr) return;
  if (id == kNameProperty) {
    if (!CreateDialogComboBox(page, kChild | ui::cs::kDropDownList, kNameRect, id, *holder)) return;
    // The cast holds because CreateDialogComboBox puts a ui::ComboBox in the holder.
    auto* types = static_cast<ui::ComboBox*>(holder->Get());
    // The order of the two entries is part of the data: the index is what the "permission"
    // attribute stores, and the query below looks for 0 as the included range.
    types->AddString(Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_INCLUDED_RANGE_NAME"));
    types->AddString(Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_EXCLUDED_RANGE_NAME"));
    // A subnet hands out addresses from one distribution range; every further range excludes.
    const xml::XmlElement element = command.GetElement();
    // The step to the parent element gives the subnet that the range belongs to. Without a valid
    // element or parent the included type is preselected and the choice stays open.
    const xml::XmlElement subnet = element.IsValid() ? element.GetChild("..") : xml::XmlElement();
    // Looks for an included pool at any depth below the subnet. With one present, a new range
    // starts at index 1 and the box is locked; with none, it starts at index 0 and can be changed.
    // When the range being edited is itself that pool, the query matches too, and loading its
    // "permission" is what sets the box back to 0.
    if (subnet.IsValid() && subnet.GetChild(".//pool[@permission = 0]").IsValid()) {
      types->SetCurSel(1);
      types->Enable(false);
    } else {
      types->SetCurSel(0);
    }
    return;
  }
  if (id != kFirstProperty && id != kSecondProperty) return;
  // The lower bound takes the focus.
  if (CreateIPAddressControl(page, kChild, RectOf(id), id, *holder) && id == kFirstProperty) (*holder)->SetFocus();
}

void CreateHostControl(ui::Dialog* page, int id, const CDhcpCommand& command, SharedPtr<ui::Control>& holder) {
  if (id == kNameProperty) return CreateNameEdit(NodeKind::kStaticHost, page, command, holder);
  if (id == kFirstProperty) {
    // A reservation is known by its address: an edit keeps it.
    if (CreateIPAddressControl(page, kChild, kFirstRect, id, holder) && command.GetKind() == DhcpCommandKind::kEdit) {
      holder->Enable(false);
    }
    return;
  }
  // The id is tested first, so no control is made for a foreign id; a failed creation leaves by
  // the same return.
  if (id != kSecondProperty || !CreateDialogMaskEdit(page, kFramed | ui::cs::kUpperCase, kSecondRect, id, holder)) return;
  auto* mac = static_cast<ui::Edit*>(holder.Get());
  // Six pairs of characters split by colons, with '_' marking an empty place. The mask is set
  // before the text so that the text is entered under it.
  mac->SetMask("HH:HH:HH:HH:HH:HH", '_');
  mac->SetText("00:00:00:00:00:00");
}

}  // namespace

// The two combo ids yield the prompt to select an entry, not a label. An id without a case gives
// an empty string.
std::string GetBootPageText(int id) {
  switch (id) {
    case kBootFileLabel: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_BOOTFILE");
    case kTargetCombo: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_SELECT_TARGET_TIP");
    case kPropertiesGroup: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_PROPERTIES");
    case kBootPathGroup: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_BOOT_PATH");
    case kNameLabel: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_NODENAME");
    case kTargetLabel: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_PATH");
    case kEnableBootCheck: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_ENABLE_BOOT_CHECKER");
    case kInterfaceLabel: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_INTERFACE");
    case kDeviceLabel: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_DEVICE");
    case kTftpServerLabel: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_TFTP_ADDRESS");
    case kInterfaceCombo: return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_SELECT_INTERFACE_TIP");
    default: return {};
  }
}

std::string GetNodeText(NodeKind kind, int id, bool isNew) {
  if (id == kCaption) return Text(isNew ? CaptionsOf(kind).create : CaptionsOf(kind).edit);
  if (id == kFirstLabel) return Text(ValueLabelsOf(kind).first);
  if (id == kSecondLabel) return Text(ValueLabelsOf(kind).second);
  // A range's name row is its permission box, so the label changes with it; for the other kinds
  // kNameLabel falls through to the shared node name label.
  if (id == kNameLabel && kind == NodeKind::kIpRange) return Text("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_PERMISSION");
  return GetBootPageText(id);
}

void CreateNodeControl(NodeKind kind, ui::Dialog* page, int id, const SharedPtr<CDhcpCommand>& command,
                       SharedPtr<ui::Control>* holder) {
  if (page == nullptr) return;
  // The global kind is served before the command test, since its controls do not depend on a
  // command.
  if (kind == NodeKind::kGlobal) {
    if (holder != nullptr) CreateGlobalControl(page, id, *holder);
    return;
  }
  if (command.Get() == nullptr) return;
  // Ranges get the holder as a pointer and test it themselves, because their check box is adjusted
  // without one.
  if (kind == NodeKind::kIpRange) return CreateRangeControl(page, id, *command, holder);
  if (holder == nullptr) return;
  if (kind == NodeKind::kSubnetwork) CreateSubnetControl(page, id, *command, *holder);
  if (kind == NodeKind::kStaticHost) CreateHostControl(page, id, *command, *holder);
}

void ExchangeNodeProperties(NodeKind kind, AttributeExchange& exchange, xml::XmlElement& element) {
  for (const PropertyRow& row : RowsOf(kind)) {
    // The name row of a new node keeps what its control started with.
    if (row.loadedOnlyWhenPresent && !exchange.saving && !element.HasAttribute(row.attribute)) continue;
    switch (row.binder) {
      case PropertyRow::kText:
        DDX_TextAttribute(exchange, row.id, row.attribute, element);
        break;
      case PropertyRow::kAddress:
        DDX_IPAddressAttribute(exchange, row.id, row.attribute, element);
        break;
      case PropertyRow::kIndex:
        DDX_ComboIndexAttribute(exchange, row.id, row.attribute, element);
        break;
      case PropertyRow::kMacAddress:
        DDX_MacAddressAttribute(exchange, row.id, row.attribute, element);
        break;
    }
  }
}

bool CreateDialogEdit(ui::Dialog* parent, std::uint32_t style, const ui::DluRect& rect, int id,
                      SharedPtr<ui::Control>& holder) {
  return CreatePageControl<ui::Edit>(parent, style, rect, id, holder);
}

bool CreateDialogComboBox(ui::Dialog* parent, std::uint32_t style, const ui::DluRect& rect, int id,
                          SharedPtr<ui::Control>& holder) {
  return CreatePageControl<ui::ComboBox>(parent, style, rect, id, holder);
}

bool CreateDialogMaskEdit(ui::Dialog* parent, std::uint32_t style, const ui::DluRect& rect, int id,
                          SharedPtr<ui::Control>& holder) {
  // Makes the same control class as CreateDialogEdit; the caller sets the mask afterwards.
  return CreatePageControl<ui::Edit>(parent, style, rect, id, holder);
}

bool CreateIPAddressControl(ui::Dialog* parent, std::uint32_t style, const ui::DluRect& rect, int id,
                            SharedPtr<ui::Control>& holder) {
  return CreatePageControl<ui::IpAddress>(parent, style, rect, id, holder);
}
