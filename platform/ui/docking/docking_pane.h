#pragma once

// Docking panes of a frame window: child areas along the frame's left, right, top or bottom
// edge, with a size, a caption and options, that can be hidden and shown.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/window/window.h"

namespace ui {

class FrameWindow;

enum class DockSide { kLeft, kRight, kTop, kBottom };

// Pane options; the platform's value 15 is all four together.
namespace pane_option {
inline constexpr uint32_t kNoCloseable = 0x1;
inline constexpr uint32_t kNoHideable = 0x2;
inline constexpr uint32_t kNoFloatable = 0x4;
inline constexpr uint32_t kNoCaption = 0x8;
}  // namespace pane_option

// One pane: a window whose children fill it (the first child takes the whole pane). Made and
// owned by a DockingPaneManager. UI thread.
class DockingPane : public Window {
 public:
  DockingPane() = default;
  ~DockingPane() override;

  uint32_t options() const { return options_; }
  DockSide side() const { return side_; }
  // Hides or shows the pane; a pane with kNoHideable cannot be hidden (false then).
  bool Hide();
  void Select();  // shows the pane and brings it forward
  bool IsHidden() const;
  // The pane's extent across its edge: the width of a left or right pane, the height of a top
  // or bottom one.
  int GetExtent() const;
  void SetExtent(int pixels);

 private:
  friend class DockingPaneManager;
  bool Create(FrameWindow& frame, int id, std::string_view caption, DockSide side, int extent, uint32_t options);
  uint32_t options_ = 0;
  DockSide side_ = DockSide::kLeft;
};

// The panes of one frame window. Install it on the frame before creating panes. UI thread.
// Not copyable; destroy it before the frame.
class DockingPaneManager {
 public:
  DockingPaneManager() = default;
  DockingPaneManager(const DockingPaneManager&) = delete;
  DockingPaneManager& operator=(const DockingPaneManager&) = delete;
  ~DockingPaneManager();

  // False when already installed or the frame has no window.
  bool InstallDockingPanes(FrameWindow* frame);
  // A new pane docked at `side` with `extent` pixels across; null without a frame or for an
  // id already taken.
  DockingPane* CreatePane(int id, std::string_view caption, DockSide side, int extent, uint32_t options = 0);
  DockingPane* FindPane(int id) const;
  // ShowPane shows a hidden pane; ClosePane hides one (answering false for kNoCloseable).
  bool ShowPane(int id);
  bool ClosePane(int id);
  // Hides a pane whatever its options: they keep the user from closing or hiding it, while the
  // program may still take back a pane that only some of its modes show. False for no pane.
  bool WithdrawPane(int id);
  int GetPaneCount() const { return static_cast<int>(panes_.size()); }

 private:
  FrameWindow* frame_ = nullptr;
  std::vector<std::unique_ptr<DockingPane>> panes_;
};

}  // namespace ui
