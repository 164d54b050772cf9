#pragma once

// The "DHCP" page of a node's configuration dialog: the node's properties (the three rows of its
// kind) and its own boot path, switched on by "Enable iSCSI Boot": the server's network
// interface that serves it, the iSCSI target and the device (LUN) in that target. The lists
// offer what the console holds of the server: its interfaces but the loopback ones, its
// targets that have a device, the chosen target's devices; a stored interface, target or LUN
// the server does not list is offered as an item of its own and kept on save. The page edits
// the command's element (the edited copy for an Edit command) and sends nothing. Its values
// reach the element when the page is left or OK is pressed. One class per kind of node; UI
// thread.

#include <string>

#include "console/dialogs/network_boot/node_kinds.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/os/error.h"
#include "platform/ui/wizard/property_page.h"

class CDhcpCommand;
class SnapinItem;
struct AttributeExchange;
namespace ui {
class Control;
}

template <NodeKind Kind>
class CDHCPPage : public ui::PropertyPage {
 public:
  static constexpr int kTemplateId = 33806;

  // The page of `command`'s element, which the dialog shares, for the server of `server`.
  CDHCPPage(SharedPtr<CDhcpCommand> command, SharedPtr<SnapinItem> server);
  ~CDHCPPage() override;

  // Moves the boot path and the properties between the controls and the command's element:
  // the interface, the target, the LUN, then the kind's three rows.
  void DoDataExchange(AttributeExchange& exchange);

  // Ticks (or clears) "Enable iSCSI Boot" and enables the boot path's rows accordingly; ticked,
  // it fills the device list for the target shown.
  void EnableBootPath(bool on);
  // Fill the interface and target lists from the server; 0, or 14 when the target list takes
  // no item.
  os::ErrorCode FillInterfaces();
  os::ErrorCode FillTargets();
  // Between the target text and the element's `target`: saving writes `proto` 6 and the chosen
  // target's name (or the text itself when no target has that alias) while the box is ticked
  // and a target is shown, else removes `target`; loading shows a known target's alias when the
  // node has a boot path of its own, else the stored name. True for a known target.
  bool ExchangeBootTarget(bool save);
  // The device list for the target shown: a new target's first device, or the stored LUN's
  // device of the node's own target, or the stored LUN alone as "Unknown Device".
  void OnTargetChanged();

 protected:
  bool OnInitDialog() override;
  bool OnKillActive() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  SharedPtr<CDhcpCommand> command_;
  SharedPtr<SnapinItem> server_;
  SharedPtr<ui::Control> nameControl_;
  SharedPtr<ui::Control> firstControl_;
  SharedPtr<ui::Control> secondControl_;
  // A target's alias, or a stored target name the server's list does not resolve.
  std::string targetText_;
};

extern template class CDHCPPage<NodeKind::kGlobal>;
extern template class CDHCPPage<NodeKind::kSubnetwork>;
extern template class CDHCPPage<NodeKind::kIpRange>;
extern template class CDHCPPage<NodeKind::kStaticHost>;
