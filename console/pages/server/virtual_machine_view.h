#pragma once

#include <string>

#include "console/backup/console/views/archives_view_page.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/controls/lv_tab_ctrl_ex.h"
#include "console/pages/controls/markup_static.h"
#include "console/pages/server/machine_properties_view_ctrl.h"
#include "console/shell/panes/console_controls_view_controller.h"
#include "console/shell/panes/custom_page_manager.h"

// One virtual machine in the virtual machines page's bottom pane: a bold line with its name, and
// two tabs, its archives (over the chosen archive's properties) and its own properties. Shows
// what the model holds when its item is given and does not follow the model by itself: the page
// gives the item again. An empty item empties it all. UI thread; the page that places it owns it
// and translates it.
class VirtualMachineView : public CustomPageManager<ui::Window>,
                           public IConsoleContextMenuController,
                           public IConsoleControlsViewController {
 public:
  static constexpr int kViewId = 4004;
  static constexpr int kHeaderId = 4005;
  static constexpr int kTabsId = 4006;
  static constexpr int kHeaderHeight = 30;
  static constexpr uint32_t kArchiveKinds = 15;

  VirtualMachineView();
  ~VirtualMachineView() override;

  // Creates the view visible in `parent` with its header and tabs; false when its window cannot
  // be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem and UpdateItem show the given item (neither reads the others).
  ui::Window* GetPageWindow() override { return this; }
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override { SetItem(item, {}, false); }
  void OnPageActivate() override {}
  void OnPageDeactivate() override {}
  std::string GetPageTitle() const override { return {}; }
  ui::Size GetMinimumSize() const override { return {0, 0}; }
  bool IsPageHidden() const override { return false; }
  ILocalizable* GetLocalizable() override { return nullptr; }
  int GetPageId() const override { return kViewId; }
  SharedPtr<SnapinItem> GetSelectedItem() const override;
  SharedPtr<IConsoleSnapInView> GetChildView() const override { return {}; }
  SharedPtr<ItemList> GetSelectedItems() const override { return {}; }

  // The tabs' captions and both properties in the current language; the header keeps its text.
  void Localize() override;

  void OnContextMenuCommand(int) override {}
  void OnControlEvent(int code, const SharedPtr<SnapinItem>& item) override;

  // The header's markup for a machine's name (escaped here).
  static std::string HeaderMarkup(const std::string& name);

  MarkupStatic& header() { return header_; }
  ui::TabControl& tabs() { return tabs_; }
  ArchivesViewPage& archives() { return archives_; }
  MachinePropertiesViewCtrl& machine() { return machine_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  SharedPtr<SnapinItem> item_;
  MarkupStatic header_;
  CLVTabCtrlEx tabs_;
  ArchivesViewPage archives_;
  MachinePropertiesViewCtrl machine_;
  // The archives frame's two controls, kept from its creation.
  ArchivesListCtrl* archivesList_ = nullptr;
  ArchivePropertiesViewCtrl* archiveProperties_ = nullptr;
};
