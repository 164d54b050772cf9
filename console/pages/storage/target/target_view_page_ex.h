#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "console/pages/storage/target_list_items.h"
#include "console/shell/panes/console_header_pane.h"
#include "console/shell/panes/console_properties_pane.h"
#include "console/shell/panes/titled_page.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/window/scroll_view.h"

class Device;
class Initiator;
class Permission;
class Target;
namespace ui {
struct NotifyReport;
namespace markup {
class Element;
}
}  // namespace ui

// The details view's page of a target (page 33925): a header with the target's alias, the
// target's IQN, clustering and group, and three collapsible panels over their lists: the
// target's devices, its iSCSI sessions and its CHAP permissions. Their links add devices and
// permissions, edit and delete permissions, and disconnect and ban an initiator; Delete in the
// devices or permissions list removes the selected entries. Every rebuild reads the shown
// item's model again; the collapsed panels stay collapsed across rebuilds and targets. UI
// thread; the details view owns it.
class TargetViewPageEx : public TitledPage<ui::ScrollView, 33925> {
 public:
  static constexpr int kHeaderId = 33921;
  static constexpr int kPropertiesId = 33924;
  static constexpr int kDevicesPanelId = 33946;
  static constexpr int kInitiatorsPanelId = 33947;
  static constexpr int kPermissionsPanelId = 33948;
  static constexpr int kDevicesListId = 33943;
  static constexpr int kInitiatorsListId = 33944;
  static constexpr int kPermissionsListId = 33945;
  static constexpr int kTargetIcon = 33949;
  static constexpr int kFirstInitiatorRow = 3001;
  static constexpr int kDisconnectLink = 7000;
  static constexpr int kEditPermissionLink = 5000;
  static constexpr int kDeletePermissionLink = 6000;

  // Where the panels and lists stand in the page's scrolled area.
  struct Layout {
    int devicesPanelTop = 0;
    int devicesListTop = 0;
    int devicesListHeight = 24;
    int initiatorsPanelTop = 0;
    int initiatorsListTop = 0;
    int initiatorsListHeight = 24;
    int permissionsPanelTop = 0;
    int permissionsListTop = 0;
    int permissionsListHeight = 24;
  };

  TargetViewPageEx();
  ~TargetViewPageEx() override;

  // Creates the page's window (hidden, id 33925) with its panes, panels and lists as a child of
  // `parent`; false when a window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  SharedPtr<SnapinItem> GetSelectedItem() const override;

  // ILocalizable: the tab caption and the lists' empty texts in the current language; then the
  // shown item again.
  void Localize() override;

  // Takes `item` and rebuilds the page from its target; an item without a target changes only
  // the kept item.
  void ShowItem(const SharedPtr<SnapinItem>& item);
  // The item's target as the server's connection holds it now: a refresh replaces the
  // connection's targets, while the item keeps the one it was made with. The item's own when
  // the connection lists no target of that name.
  SharedPtr<Target> CurrentTarget() const;

  // The links of the panels and rows (their Tag: "300", "4000", "5000:<id>", "6000:<id>",
  // "7000:<row>"); every link but a refused ban ends with a rebuild.
  void OnHyperlinkClick(const ui::markup::Element& link);
  // A deny rule "Ban initiator" for the initiator on this target, then its sessions cut; an
  // initiator that a device of the target names as its mirror partner is never banned.
  void BanInitiator(const SharedPtr<Initiator>& initiator);
  // The Delete key in `list`: true when the page took it (devices or permissions list).
  bool OnDeleteKey(const TargetListItems& list);

  bool devices_collapsed() const { return devicesCollapsed_; }
  bool initiators_collapsed() const { return initiatorsCollapsed_; }
  bool permissions_collapsed() const { return permissionsCollapsed_; }
  bool can_add_devices() const { return canAddDevices_; }
  const Layout& layout() const { return layout_; }
  const ConsoleHeaderPane& header() const { return header_; }
  ConsolePropertiesPane& properties() { return properties_; }
  MarkupStatic& devices_panel() { return devicesPanel_; }
  MarkupStatic& initiators_panel() { return initiatorsPanel_; }
  MarkupStatic& permissions_panel() { return permissionsPanel_; }
  TargetListItems& devices_list() { return devicesList_; }
  TargetListItems& initiators_list() { return initiatorsList_; }
  TargetListItems& permissions_list() { return permissionsList_; }
  // The number of `icon` in the lists' images, the picture added on its first use; 0 for none.
  uint32_t GetIconIndex(const ui::Image& icon);

 private:
  bool CreateList(TargetListItems& list, int id, const char* kind, bool multiple);
  void LayoutPanels();
  void ShowProperties(const Target& target);
  void BuildDevicesPanel(const Target& target);
  void BuildInitiatorsPanel(const Target& target);
  void BuildPermissionsPanel(const Target& target);
  // Moves a panel to its top; shows or hides its list.
  void PlacePanel(MarkupStatic& panel, int top, int height, TargetListItems& list, bool collapsed);
  // The list that has the focus and its first selected row, kept across a rebuild: the row of
  // that index is selected again (when it still exists) and the other lists lose theirs.
  void SaveFocus();
  void RestoreFocus();
  void OnPanelClick(const ui::markup::Element& toggle);
  intptr_t OnListClick(TargetListItems& list, const ui::NotifyReport& notice);
  intptr_t OnListKey(TargetListItems& list, const ui::NotifyReport& notice);
  intptr_t OnDevicesDoubleClick(const ui::NotifyReport& notice);
  // The first selected device's menu (for several rows, the menu of a selection); a chosen
  // command goes to every selected device without a parent, a removal after a question.
  intptr_t OnDevicesRightClick(const ui::NotifyReport& notice);
  std::vector<SharedPtr<Device>> SelectedTopDevices() const;
  void AddDevice();
  void AddPermission();
  void EditPermission(const std::string& id);
  void DeletePermission(const std::string& id, bool force);
  bool AskToBan();
  void RemoveSelectedDevices();
  void RemovePermissionOfList(const SharedPtr<Permission>& permission, bool force);
  SharedPtr<Device> DeviceOfRow(int row) const;
  SharedPtr<Permission> PermissionOfRow(int row) const;

  SharedPtr<SnapinItem> item_;
  ConsoleHeaderPane header_;
  ConsolePropertiesPane properties_;
  MarkupStatic devicesPanel_;
  MarkupStatic initiatorsPanel_;
  MarkupStatic permissionsPanel_;
  TargetListItems devicesList_;
  TargetListItems initiatorsList_;
  ui::ImageManager listImages_;
  // The number each picture shown in the lists has in listImages_, one for every rebuild: the
  // devices of one kind share their kind's picture.
  std::vector<std::pair<ui::Image, uint32_t>> iconNumbers_;
  TargetListItems permissionsList_;
  bool devicesCollapsed_ = false;
  bool initiatorsCollapsed_ = false;
  bool permissionsCollapsed_ = false;
  Layout layout_;
  std::map<int, SharedPtr<Initiator>> initiatorRows_;
  bool canAddDevices_ = true;
  const TargetListItems* focusedList_ = nullptr;
  int focusedRow_ = -1;
};
