#pragma once

// Docking panes of a window: child areas along its left, right, top or bottom edge, with a
// size, a caption and options, that can be hidden and shown. A frame window docks them along
// its own edges; any other window (a page inside a tab) gets a docking site that fills it.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/window/window.h"

class QMainWindow;

namespace ui {

enum class DockSide { kLeft, kRight, kTop, kBottom };

// Pane options; the platform's value 15 is all four together.
namespace pane_option {
inline constexpr uint32_t kNoCloseable = 0x1;
inline constexpr uint32_t kNoHideable = 0x2;
inline constexpr uint32_t kNoFloatable = 0x4;
inline constexpr uint32_t kNoCaption = 0x8;
}  // namespace pane_option

// What a docking host hears of its panes: kMessage with wparam kPaneShowing and lparam the
// DockingPane, sent (never posted) each time the pane is about to come on screen, its size
// already laid out (the first time, once the site has room for the extent asked for); the
// answer is not read.
namespace docking_notify {
inline constexpr uint32_t kMessage = 0x2AAD;
inline constexpr uintptr_t kPaneShowing = 1;
}  // namespace docking_notify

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
  // or bottom one. An extent set while the pane's site is hidden or too small for it is taken
  // once the pane shows in a site large enough, and answered until then.
  int GetExtent() const;
  void SetExtent(int pixels);

 private:
  friend class DockingPaneManager;
  class ShowWatch;
  // The free area a pane leaves at least when it first takes its extent.
  static constexpr int kFreeAtLeast = 30;
  bool HasRoomFor(int extent) const;
  // The pane is about to show: it takes the extent it waits for and tells its host, or, while
  // its site is too small for that extent yet, waits for the site to grow.
  void OnShowing();
  void OnSiteResized();
  void TellHost();
  bool Create(Window& host, QMainWindow* site, int id, std::string_view caption, DockSide side, int extent,
              uint32_t options);
  uint32_t options_ = 0;
  DockSide side_ = DockSide::kLeft;
  Window* host_ = nullptr;
  // The extent asked for before the site had room for it: taken once the pane shows in a site
  // large enough (a page is made at ten pixels and sized by its tab after it shows).
  int pending_extent_ = -1;
  bool notice_waiting_ = false;
};

// The panes of one host window. Install it on the host before creating panes. UI thread.
// Not copyable; destroy it before the host.
class DockingPaneManager {
 public:
  DockingPaneManager() = default;
  DockingPaneManager(const DockingPaneManager&) = delete;
  DockingPaneManager& operator=(const DockingPaneManager&) = delete;
  ~DockingPaneManager();

  // Makes `host` the panes' host: a frame window docks them along its own edges; any other
  // window gets a docking site that fills it, and the windows made in the host afterwards go
  // into the area the panes leave free. False when already installed or the host has no window.
  bool InstallDockingPanes(Window* host);
  Window* host() const { return host_; }
  // Makes `view` (a window of the host) fill the area the panes leave free; it follows the
  // panes and the host's size from then on.
  void SetClientView(Window& view);
  // The area the panes leave free, in the host's pixels; empty before the installation.
  Rect GetFreeRect() const;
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
  class SiteWatch;
  Window* host_ = nullptr;
  QMainWindow* site_ = nullptr;
  std::vector<std::unique_ptr<DockingPane>> panes_;
};

}  // namespace ui
