#pragma once

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_control.h"

class IConsoleContextMenuController;
class Initiator;
class SnapinItem;

// The iSCSI initiators logged in to one target, one row each with the initiator's name and an
// icon from its name (InitiatorIconId: a mirror partner of one of the target's devices has its
// own). Each row keeps its initiator, so a sort by the header leaves the selected initiator the
// one its row shows. A right click on a row offers "Disconnect and ban Initiator" (33790) and
// hands the choice to the context-menu controller; a mirror partner's row offers nothing, as a
// ban would cut the mirror's link. UI thread; its page owns it.
class InitiatorsListCtrl : public ui::ReportControl, public ILocalizable {
 public:
  static constexpr int kContextMenu = 33787;
  static constexpr int kBanCommand = 33790;

  InitiatorsListCtrl();
  ~InitiatorsListCtrl() override;

  // Creates the list and takes its right clicks from the parent's notifications.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);

  // Keeps `item` and lists the initiators of its target (none without an item or a target).
  void LoadInitiators(const SharedPtr<SnapinItem>& item);
  // The initiator of the first selected row; empty without a selection.
  SharedPtr<Initiator> GetSelectedInitiator() const;
  // The number of initiators the item's target lists (the model's, not the rows'); 0 without
  // an item or a target.
  int GetInitiatorCount() const;

  void SetContextMenuController(IConsoleContextMenuController* controller) { menuController_ = controller; }
  // The command to the context-menu controller; nothing without one.
  void NotifyContextMenuCommand(int command) const;

  // The column's caption in the current language.
  void Localize() override;

  // The initiator of a shown row; empty for none.
  SharedPtr<Initiator> InitiatorOfRow(int row) const;
  // Whether the row's initiator may be offered the menu: false for no row or a mirror partner.
  bool OffersMenu(int row) const;

 private:
  intptr_t OnRightClick(const ui::NotifyReport& notice);

  SharedPtr<SnapinItem> item_;
  ui::ImageManager icons_;
  IConsoleContextMenuController* menuController_ = nullptr;
};
