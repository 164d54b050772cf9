#pragma once

#include <memory>
#include <vector>

#include "console/model/storage_descriptor.h"
#include "console/pages/controls/console_navigate_button.h"
#include "console/pages/storage/clustered_storage_partners_page_controller.h"
#include "console/pages/storage/storage_tile_item.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/window.h"

class SnapinItem;

// The nodes of one clustered storage as a row of tiles (at most five, in node order), one of
// them selected. When the row does not fit its parent the control is two tiles wide and shows
// a back and a forward arrow that move the selection by one tile. The selected node survives
// rebuilds (a node no longer present gives way to the first); a click on a tile selects it,
// and a click on a tile's task icon reports the task to the page. A click and an arrow both
// scroll the row so that the selected tile is whole in the part the parent leaves in sight.
// The owner calls Rebuild after SetItem. UI thread; the partners page owns it.
class StorageTileCtrl : public ui::Window, public IStorageTileViewController {
 public:
  static constexpr int kBackButtonId = 4093;
  static constexpr int kForwardButtonId = 4094;
  static constexpr int kFirstTileId = 4095;
  static constexpr int kMaxTiles = 5;
  static constexpr int kFirstTileLeft = 39;
  static constexpr int kTileTop = 10;
  static constexpr int kTileGap = 20;
  static constexpr int kSideRoom = 98;

  StorageTileCtrl();
  ~StorageTileCtrl() override;

  // Creates the control with its arrows and its five (hidden) tiles; false, and nothing made,
  // when the control's window cannot be made.
  bool Create(const ui::Rect& rect, ui::Window* parent, int id);

  void SetController(IClusteredStoragePartnersPageController* controller) { controller_ = controller; }
  void SetItem(const SharedPtr<SnapinItem>& item) { item_ = item; }
  // Gives the nodes their tiles, arranges them and draws the selected one.
  void Rebuild();
  // Empty before a rebuild with nodes.
  const SharedPtr<StorageNodeDescriptor>& GetSelectedNode() const { return selectedNode_; }

  void OnTileClicked(StorageTileItem* tile) override;
  // The arrows' commands.
  void OnPrevious();
  void OnNext();

  const std::vector<StorageTileItem*>& visibleTiles() const { return visibleTiles_; }
  StorageTileItem& tile(int index) { return *tiles_[index]; }
  CConsoleNavigateButton& backButton() { return backButton_; }
  CConsoleNavigateButton& forwardButton() { return forwardButton_; }

 private:
  void ArrangeTiles();
  // Places the row so that the selected tile is whole in view: with the arrows, the pair of
  // tiles between them that holds it; without, the whole row slid as far as the parent needs.
  void ScrollTo(int selected);
  // The width of the control that its parent's client area leaves in sight.
  int ViewWidth() const;
  // The visible tile showing the selected node; -1 for none.
  int SelectedIndex() const;
  void Select(const SharedPtr<StorageNodeDescriptor>& node);

  IClusteredStoragePartnersPageController* controller_ = nullptr;
  SharedPtr<SnapinItem> item_;
  SharedPtr<StorageNodeDescriptor> selectedNode_;
  CConsoleNavigateButton backButton_;
  CConsoleNavigateButton forwardButton_;
  std::vector<std::unique_ptr<StorageTileItem>> tiles_;
  std::vector<StorageTileItem*> visibleTiles_;
  bool navigating_ = false;
  // With the arrows: the first of the two tiles shown between them.
  int firstShown_ = 0;
};
