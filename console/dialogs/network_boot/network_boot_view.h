#pragma once

// The common part of the network-boot page's three panes: a header strip (title and numbered
// action links, 20 pixels high) over a report list, both as wide as the pane. A link click, a
// double click and the Delete key in the list become the pane's action numbers; the registered
// message "ENABLE_ISCSI_BOOT_FUNC" (wparam 1) shows the links, any other value collapses
// them. An action builds a DHCP command and runs the node dialog of its kind on it, then resets
// the command (which takes back an unsucceeded Create) and refreshes the pane. The
// configuration is the page's and is not owned. UI thread; the page owns its panes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/dialogs/network_boot/node_kinds.h"
#include "console/services/localization/localizable.h"
#include "console/shell/panes/console_tasks_pane.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/os/error.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/window/window.h"

class CDhcpCommand;
class DhcpConfiguration;
class SnapinItem;

class NetworkBootView : public ui::Window, public ILocalizable {
 public:
  static constexpr int kHeaderHeight = 20;
  static constexpr int kHeaderId = 2039;

  ~NetworkBootView() override;

  // One column of the list: its caption before the first translation, the caption's key, its
  // width; the first column of a tree list shows the rows below a row.
  struct Column {
    const char* caption;
    const char* key;
    int width;
  };
  // One action link: its caption before the first translation and its key.
  struct Link {
    const char* caption;
    const char* key;
  };

  // The links the panes share.
  static constexpr Link kAddLink{"Add", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_TB_ADD_BUTTON"};
  static constexpr Link kEditLink{"Edit", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_TB_EDIT_BUTTON"};
  static constexpr Link kRemoveLink{"Remove", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_TB_REMOVE_BUTTON"};

  // Creates the pane at `rect` of `parent` with its header (links numbered 0, 1, ...) and its
  // list; false when a window cannot be made.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);

  // Runs one of the pane's actions (its numbers are the links'): 0, or the reason no command
  // could be made (nothing is shown then); nothing without a configuration.
  virtual os::ErrorCode RunAction(int action) = 0;

  // The title, the links' and the columns' captions from their keys.
  void Localize() override;

  ConsolePageConfigurationHeader& header() { return header_; }
  ui::ReportControl& list() { return list_; }
  const ui::ReportControl& list() const { return list_; }
  DhcpConfiguration* configuration() const { return configuration_; }
  // The message that enables or disables the links of the page's panes.
  static uint32_t EnableMessage();

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  NetworkBootView(int listId, const char* titleKey, std::vector<Link> links, std::vector<Column> columns,
                  bool treeList);

  // The list's double click at `hit` and its Delete key; each runs an action or nothing.
  virtual void OnDoubleClick(const ui::ReportHitInfo& hit) = 0;
  virtual void OnDeleteKey() = 0;
  // The selection of the list changed.
  virtual void OnSelectionChanged() {}

  // Runs the node dialog of `Kind` on `command` (none: the last error, nothing shown), then
  // resets the command and refreshes the pane; the run's outcome is in the command's reply.
  template <NodeKind Kind>
  os::ErrorCode RunNodeDialog(const SharedPtr<CDhcpCommand>& command);
  // Rebuilds the rows: `fill` adds the records and answers the one to select again (or none);
  // the selection changes this makes are not the user's.
  void Refill(const std::function<const ui::ReportRecord*(ui::ReportControl&)>& fill);
  // Refreshes the pane from what it holds, after one of its own actions.
  virtual void RefreshSelf() = 0;
  // The dotted address in column `column` of the first selected row as a host-order number;
  // 0 without a selection or an address there.
  std::uint32_t SelectedAddress(int column) const;

  void OnSize(int width, int height) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;

  SharedPtr<SnapinItem> server_;
  DhcpConfiguration* configuration_ = nullptr;

 private:
  bool refilling_ = false;
  int listId_;
  const char* titleKey_;
  std::vector<Link> links_;
  std::vector<Column> columns_;
  bool treeList_;
  ConsolePageConfigurationHeader header_;
  ui::ReportControl list_;
};
