#pragma once

#include <map>
#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_control.h"

class IConsoleContextMenuController;
class IConsoleControlsViewController;
class SnapinItem;
namespace ui {
struct NotifyReport;
}

// The devices of a tree item (a target's) in the columns of a target's children: one row per
// device without a parent device and, below it, a row for the device of the server that serves
// as its storage. It tells its host when the selection changes or a row is double-clicked
// (code 1 with the selected device item), shows the selected device item's context menu and
// hands the host the commands the item does not carry out. Its parent routes the report's
// notifications to it (Route). UI thread; the devices view page owns it.
class DevicesListCtrl : public ui::ReportControl, public ILocalizable {
 public:
  static constexpr int kId = 59648;

  DevicesListCtrl();
  ~DevicesListCtrl() override;

  bool Create(ui::Window* parent);
  // Registers the list's notifications on `parent` (its window parent).
  void Route(ui::Window& parent);
  // Keeps `item` and fills the rows from its children, selecting the row of the index selected
  // before (the first row when none was) and taking the keyboard focus.
  void SetItem(const SharedPtr<SnapinItem>& item);
  SharedPtr<SnapinItem> GetSelectedDevice() const;
  std::vector<SharedPtr<SnapinItem>> GetSelectedDevices() const;
  void SetControlsViewController(IConsoleControlsViewController* controller) { controlsController_ = controller; }
  void SetContextMenuController(IConsoleContextMenuController* controller) { menuController_ = controller; }
  // The columns' captions in the current language, then the rows again.
  void Localize() override;

 private:
  void CreateColumns();
  void NotifySelection();
  intptr_t OnRightClick(const ui::NotifyReport& notice);
  uint32_t IconNumber(const ui::Image& icon);

  std::map<unsigned, SharedPtr<SnapinItem>> rowItems_;
  IConsoleControlsViewController* controlsController_ = nullptr;
  IConsoleContextMenuController* menuController_ = nullptr;
  SharedPtr<SnapinItem> item_;
  ui::ImageManager images_;
  uint32_t nextIcon_ = 1;
};
