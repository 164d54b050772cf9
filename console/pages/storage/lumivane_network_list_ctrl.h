#pragma once

#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_control.h"

class IConsoleContextMenuController;
class LumivaneNetworkInterface;
class SnapinItem;

// The interfaces (address and port) a storage server listens on or is kept from, from the
// interface model of the shown server's connection: each active one (menu 304, "Disable"), each
// excluded one (menu 342, "Enable"), then each one kept for listening but neither active nor
// excluded (no menu, and read-only in its dialog). A header click sorts by the column's texts;
// every row keeps its own interface whatever the order. The menus' commands go to the page; a
// double click opens the interface's dialog and switches it on or off through the controller.
// UI thread; the page owns it.
class LumivaneNetworkListCtrl : public ui::ReportControl, public ILocalizable {
 public:
  enum ControlInterfaceType { NoInterface = 0, ActiveInterface = 1, ListenInterface = 2, NoListenInterface = 3 };

  static constexpr int kControlId = 2012;
  static constexpr int kActiveMenu = 304;
  static constexpr int kNoListenMenu = 342;
  static constexpr int kDisableCommand = 32862;
  static constexpr int kEnableCommand = 32866;
  static constexpr uint32_t kActiveIcon = 303;
  static constexpr uint32_t kNoListenIcon = 302;
  static constexpr uint32_t kListenIcon = 341;

  LumivaneNetworkListCtrl();
  ~LumivaneNetworkListCtrl() override;

  // Creates the list hidden at `rect` under `parent` with its two columns.
  bool Create(ui::Window* parent, const ui::Rect& rect);
  void SetContextMenuController(IConsoleContextMenuController* controller) { controller_ = controller; }
  // Keeps the item and rebuilds the rows; a server that is not connected gives none.
  void SetServerItem(const SharedPtr<SnapinItem>& item);
  // The selected row's interface; a new empty one without a selection.
  SharedPtr<LumivaneNetworkInterface> GetSelectedInterface() const;
  // The selected row's kind; NoInterface without a selection.
  ControlInterfaceType GetSelectedInterfaceType() const;
  // The row's interface and kind (what its menus and dialog act on).
  ControlInterfaceType GetRowType(int row) const;
  void Localize() override;

  // The double click's dialog on the selected row: when its switch changed, the interface is
  // taken out of the no-listen list (now on) or put into it (now off) and the rows rebuilt.
  void OnLButtonDblClk();

 private:
  intptr_t OnRightClick(const ui::NotifyReport& notice);
  void AddRow(const SharedPtr<LumivaneNetworkInterface>& entry, ControlInterfaceType type);
  int SelectedIndex() const;

  IConsoleContextMenuController* controller_ = nullptr;
  SharedPtr<SnapinItem> item_;
  std::vector<SharedPtr<LumivaneNetworkInterface>> interfaces_;
  std::vector<ControlInterfaceType> kinds_;
  ui::ImageManager images_;
};
