/*
 * Keeps a fixed pool of tiles and shows one for each node of the current storage, up to the pool's
 * size. A tile click or an arrow ends in Select, which stores the node, runs Rebuild and then
 * tells the controller. Rebuild binds nodes to tiles, has ArrangeTiles set the sizes and decide on
 * arrows, and then calls ScrollTo, which depends on both results. The list of visible tiles holds
 * plain pointers into the pool, so the pool must be filled by Create first and stay unchanged.
 */
#include "console/pages/storage/storage_tile_ctrl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/controller/snapin_item.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"

namespace {
constexpr ui::Color kWhite{255, 255, 255};
constexpr int kArrowSize = 24;
}  // namespace

StorageTileCtrl::StorageTileCtrl() : backButton_(0, kWhite), forwardButton_(1, kWhite) {}

// Runs before the members are destroyed, so the buttons and tiles still exist while their parent
// window goes.
StorageTileCtrl::~StorageTileCtrl() { Destroy(); }

bool StorageTileCtrl::Create(const ui::Rect& rect, ui::Window* parent, int id) {
  if (!ui::Window::Create(parent, id, "", "", rect, ui::style::kVisible)) return false;
  const ui::Rect arrow = ui::Rect::FromSize(0, 0, kArrowSize, kArrowSize);
  backButton_.Create(this, kBackButtonId, arrow, ui::cs::kHidden);
  backButton_.SetText("<-");
  forwardButton_.Create(this, kForwardButtonId, arrow, ui::cs::kHidden);
  forwardButton_.SetText("->");
  OnCommandRange(kBackButtonId, kBackButtonId, kAnyCode, [this](int) { OnPrevious(); });
  OnCommandRange(kForwardButtonId, kForwardButtonId, kAnyCode, [this](int) { OnNext(); });
  for (int i = 0; i < kMaxTiles; ++i) {
    auto tile = std::make_unique<StorageTileItem>();
    tile->Create(this, kFirstTileId + i, ui::Rect{}, ui::cs::kHidden);
    tile->SetNode({});
    tile->SetController(this);
    tile->context().SetNamedHandler("OnIconClick", [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
      // The tag stays -1 unless the sender is an image whose whole tag is a number in int range:
      // "33061" gives 33061, "33061x" gives -1. The controller is called either way.
      int tag = -1;
      if (sender.type_name() == "Image") {
        const std::string text = sender.tag();
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (!text.empty() && end != nullptr && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX) {
          tag = static_cast<int>(value);
        }
      }
      // The controller is looked up at the click, so it may be set after Create.
      if (controller_ != nullptr) controller_->OnNodeLinkClicked(tag);
      args.handled = true;
    });
    tiles_.push_back(std::move(tile));
  }
  return true;
}

void StorageTileCtrl::Rebuild() {
  // All tiles are emptied and hidden first, so one whose node has gone does not stay on screen.
  for (const std::unique_ptr<StorageTileItem>& tile : tiles_) {
    tile->SetNode({});
    tile->Show(false);
  }
  visibleTiles_.clear();
  if (item_.Get() == nullptr) return;
  const SharedPtr<StorageDescriptor>& storage = item_->GetStorageDescriptor();
  const unsigned count = storage.Get() != nullptr ? std::min<unsigned>(storage->GetNodeCount(), kMaxTiles) : 0;
  for (unsigned j = 0; j < count && j < tiles_.size(); ++j) {
    tiles_[j]->SetNode(storage->GetNode(j));
    visibleTiles_.push_back(tiles_[j].get());
  }
  ArrangeTiles();
  const int n = static_cast<int>(visibleTiles_.size());
  for (int k = 0; k < n; ++k) {
    // Leaving the loop leads to the fallback below, which makes the first node the selected one.
    if (selectedNode_.Get() == nullptr) {
      visibleTiles_[k]->Render(true);
      break;
    }
    if (visibleTiles_[k]->GetNode()->IsSameNode(selectedNode_)) {
      visibleTiles_[k]->Render(true);
      backButton_.Enable(k > 0);
      forwardButton_.Enable(k < n - 1);
      ScrollTo(k);
      return;
    }
  }
  // Reached when nothing was selected or the selected node is gone. The controller is not told of
  // this choice; only Select notifies it.
  if (n > 0) {
    visibleTiles_[0]->Render(true);
    selectedNode_ = visibleTiles_[0]->GetNode();
    ScrollTo(0);
  }
}

void StorageTileCtrl::ScrollTo(int selected) {
  const int n = static_cast<int>(visibleTiles_.size());
  if (selected < 0 || selected >= n) return;
  const int width = visibleTiles_[0]->GetRect().Width();
  const int pitch = width + kTileGap;
  const int view = ViewWidth();
  if (navigating_) {
    // Between the arrows there is room for two tiles. The pair stays put while the selected
    // tile is one of them (a click must not pull a tile from under the pointer), else it moves
    // by one; when the parent cuts the pair off, the selected tile leads it.
    firstShown_ = std::clamp(firstShown_, 0, std::max(0, n - 2));
    if (selected < firstShown_) firstShown_ = selected;
    // If tiles 1 and 2 are shown and 3 is selected, the pair becomes 2 and 3.
    if (selected > firstShown_ + 1) firstShown_ = selected - 1;
    if (kFirstTileLeft + (selected - firstShown_) * pitch + width > view) firstShown_ = selected;
    int x = kFirstTileLeft;
    for (int k = 0; k < n; ++k) {
      StorageTileItem* tile = visibleTiles_[k];
      const bool shown = k >= firstShown_ && k < firstShown_ + 2;
      tile->Show(shown);
      if (!shown) continue;
      const ui::Rect place = tile->GetRect();
      tile->Move(ui::Rect::FromSize(x, place.top, width, place.Height()));
      x += pitch;
    }
    return;
  }
  // Without arrows every tile is shown; a parent narrower than the row hides its end, so the
  // row slides left just far enough for the selected tile to be whole, and back for the first.
  const int left = kFirstTileLeft + selected * pitch;
  // With tiles 200 wide, tile 2 spans 479 to 679; a view of 600 gives a shift of 79. The upper
  // limit keeps the tile's left edge from passing the first tile's place.
  const int shift = std::clamp(left + width - view, 0, std::max(0, left - kFirstTileLeft));
  for (int k = 0; k < n; ++k) {
    const ui::Rect place = visibleTiles_[k]->GetRect();
    visibleTiles_[k]->Move(ui::Rect::FromSize(kFirstTileLeft + k * pitch - shift, place.top, width, place.Height()));
  }
}

int StorageTileCtrl::ViewWidth() const {
  const int own = GetClientSize().width;
  if (parent() == nullptr) return own;
  // In a parent 500 wide, a control 600 wide placed at 20 has 480 in sight.
  return std::clamp(parent()->GetClientSize().width - GetRect().left, 0, own);
}

void StorageTileCtrl::ArrangeTiles() {
  int height = 0;
  // The tallest tile is found before any is placed, so that all get the same height.
  for (StorageTileItem* tile : visibleTiles_) height = std::max(height, tile->CalcSize().height);
  int x = kFirstTileLeft;
  int width = 0;
  for (StorageTileItem* tile : visibleTiles_) {
    width = tile->CalcSize().width;
    tile->Move(ui::Rect::FromSize(x, kTileTop, width, height));
    // Every tile is drawn unselected here; Rebuild then draws the selected one again.
    tile->Render(false);
    x += width + kTileGap;
    tile->Show(true);
  }
  const int n = static_cast<int>(visibleTiles_.size());
  const int parentWidth = parent() != nullptr ? parent()->GetClientSize().width : 0;
  // Three tiles of 200 need 600 + 40 + 98 = 738. A parent of exactly 738 still gets the narrow
  // form, 498 wide, which holds a pair, its gap and 39 on either side.
  const int full = n * width + (n - 1) * kTileGap + kSideRoom;
  int controlWidth = 2 * width + kSideRoom;
  const int controlHeight = height + 2 * kTileTop;
  bool navigate = n > 2;
  if (parentWidth > full) {
    controlWidth = full;
    navigate = false;
  }
  Resize(controlWidth, controlHeight);
  navigating_ = navigate;
  if (navigate) {
    const int top = controlHeight / 2 - kArrowSize / 2;
    backButton_.Move(ui::Rect::FromSize(5, top, kArrowSize, kArrowSize));
    // 29 is the arrow's 24 plus the same margin of 5 that the back arrow has on the left.
    forwardButton_.Move(ui::Rect::FromSize(controlWidth - 29, top, kArrowSize, kArrowSize));
  }
  backButton_.Show(navigate);
  forwardButton_.Show(navigate);
}

int StorageTileCtrl::SelectedIndex() const {
  for (size_t k = 0; k < visibleTiles_.size(); ++k) {
    if (visibleTiles_[k]->GetNode()->IsSameNode(selectedNode_)) return static_cast<int>(k);
  }
  return -1;
}

void StorageTileCtrl::Select(const SharedPtr<StorageNodeDescriptor>& node) {
  // Stored before the rebuild because the argument may refer to a tile's own node pointer, which
  // Rebuild clears.
  selectedNode_ = node;
  Rebuild();
  if (controller_ != nullptr) controller_->OnSelectedNodeChanged();
}

void StorageTileCtrl::OnTileClicked(StorageTileItem* tile) {
  if (tile == nullptr || tile->GetNode().Get() == nullptr || tile->GetNode()->IsSameNode(selectedNode_)) return;
  Select(tile->GetNode());
}

void StorageTileCtrl::OnPrevious() {
  const int k = SelectedIndex();
  if (k > 0) Select(visibleTiles_[k - 1]->GetNode());
}

void StorageTileCtrl::OnNext() {
  const int k = SelectedIndex();
  // The test for k >= 0 matters: with nothing found, -1 + 1 would pass the upper bound and select
  // the first tile.
  if (k >= 0 && k + 1 < static_cast<int>(visibleTiles_.size())) Select(visibleTiles_[k + 1]->GetNode());
}
