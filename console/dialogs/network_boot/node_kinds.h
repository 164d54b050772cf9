#pragma once

// The kinds of node of a DHCP configuration and what differs between them in the node dialog:
// its caption and labels, the three property controls its DHCP page makes at run time (a name
// row and two value rows) and their exchange with the node's attributes. Also the labels all
// pages share and the factories of run-time controls, whose rectangles are in dialog units of
// the page. UI thread.

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/dialog/dialog_template.h"

class CDhcpCommand;
struct AttributeExchange;
namespace ui {
class Control;
class Dialog;
}  // namespace ui
namespace xml {
class XmlElement;
}

enum class NodeKind : int { kGlobal = 0, kSubnetwork = 1, kIpRange = 2, kStaticHost = 3 };

// Control ids of the node dialog's pages that the kinds know.
namespace node_control {
inline constexpr int kCaption = -1;
inline constexpr int kNameProperty = 3350;
inline constexpr int kFirstProperty = 3374;
inline constexpr int kSecondProperty = 3375;
inline constexpr int kFirstLabel = 3351;
inline constexpr int kSecondLabel = 3352;
inline constexpr int kPropertiesGroup = 3356;
inline constexpr int kBootPathGroup = 3357;
inline constexpr int kNameLabel = 3358;
inline constexpr int kTargetLabel = 3359;
inline constexpr int kInterfaceLabel = 3394;
inline constexpr int kDeviceLabel = 3395;
inline constexpr int kEnableBootCheck = 3361;
inline constexpr int kInterfaceCombo = 4032;
inline constexpr int kTargetCombo = 3348;
inline constexpr int kDeviceCombo = 3393;
inline constexpr int kTftpServerLabel = 3407;
inline constexpr int kBootFileLabel = 1072;
}  // namespace node_control

// The shared label of a control id in the console's language; empty for an id it has none for.
std::string GetBootPageText(int id);

// The kind's text of a control id: the caption (kCaption; `isNew` picks the Create caption), the
// value rows' labels and, for ranges, the name row's; any other id as GetBootPageText.
std::string GetNodeText(NodeKind kind, int id, bool isNew);

// Creates (or, for the range kind's check box, adjusts) one control of the DHCP page `page` for
// `command`'s element; a created control lives in `holder` (without a holder none is made).
// Nothing without a page, or without a command (but for the global kind).
void CreateNodeControl(NodeKind kind, ui::Dialog* page, int id, const SharedPtr<CDhcpCommand>& command,
                       SharedPtr<ui::Control>* holder);

// Moves the three property values between the run-time controls and `element`, in the
// exchange's direction: name, first, second. A name row of a subnet, range or reservation is
// loaded only when the element carries it, so a new node keeps what its control started with.
void ExchangeNodeProperties(NodeKind kind, AttributeExchange& exchange, xml::XmlElement& element);

// Run-time controls of a page: an edit box, a combo box, an edit box for a mask, an IP address
// control, with the control style bits of ui::cs (cs::kBorder for the sunken frame) at `rect`
// in dialog units of `parent`. False when the control cannot be made; the control lives in
// `holder` for as long as the holder keeps it.
bool CreateDialogEdit(ui::Dialog* parent, std::uint32_t style, const ui::DluRect& rect, int id,
                      SharedPtr<ui::Control>& holder);
bool CreateDialogComboBox(ui::Dialog* parent, std::uint32_t style, const ui::DluRect& rect, int id,
                          SharedPtr<ui::Control>& holder);
bool CreateDialogMaskEdit(ui::Dialog* parent, std::uint32_t style, const ui::DluRect& rect, int id,
                          SharedPtr<ui::Control>& holder);
bool CreateIPAddressControl(ui::Dialog* parent, std::uint32_t style, const ui::DluRect& rect, int id,
                            SharedPtr<ui::Control>& holder);
