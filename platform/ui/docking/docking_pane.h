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
  // Whether the pane is smaller than it was made or dragged to (its site too small for it and
  // its middle together, or not laid out yet): its extent is then the window's doing. It takes
  // its extent back once the site has room.
  bool IsSqueezed() const;

 private:
  friend class DockingPaneManager;
  class ShowWatch;
  // The free area a pane leaves at least when it takes its extent.
  static constexpr int kFreeAtLeast = 30;
  bool Create(Window& host, QMainWindow* site, int id, std::string_view caption, DockSide side, int extent,
              uint32_t options);
  int LaidOutExtent() const;
  bool HasRoomFor(int extent) const;
  // Lays the wanted extent out when the pane is smaller and the site has room now; false
  // while it cannot.
  bool TakeWantedExtent();
  void ApplyExtent(int pixels);
  // The pane is about to show: it takes its wanted extent and tells its host; the first time,
  // while its site is too small for that extent yet, it waits for the site to grow.
  void OnShowing();
  void OnSiteResized();
  void OnResized();
  void TellHost();
  uint32_t options_ = 0;
  DockSide side_ = DockSide::kLeft;
  Window* host_ = nullptr;
  // The extent the pane is to have (set, or dragged to by the user), and whether it has been
  // laid out since it was set: a page is made at ten pixels and sized by its tab after it
  // shows, and a window made small squeezes its panes.
  int wanted_extent_ = 0;
  bool taken_ = false;
  bool notice_waiting_ = false;
  bool applying_ = false;
  // The manager's: whether the user drags a separator of the site now.
  const bool* dragging_ = nullptr;
  // Lives as long as the pane object: its widget's watch calls it only while it does.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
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
  bool dragging_ = false;
  // Lives as long as the manager: the site's watch calls it only while it does.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<std::unique_ptr<DockingPane>> panes_;
};

}  // namespace ui
