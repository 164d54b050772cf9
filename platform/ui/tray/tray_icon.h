#pragma once

// The tray icon: an icon in the desktop's notification area with a tooltip, a pop-up menu and a
// default command, reporting the user's mouse actions to its owner; and the hiding of a window
// into the tray and its restoring.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/menu/menu.h"
#include "platform/ui/window/window.h"

namespace ui {

class Image;

// The mouse messages the icon reports, by the platform's numbers.
namespace tray_mouse {
inline constexpr uint32_t kContextMenu = 0x007B;
inline constexpr uint32_t kLeftButtonUp = 0x0202;
inline constexpr uint32_t kLeftDoubleClick = 0x0203;
inline constexpr uint32_t kRightButtonUp = 0x0205;
}  // namespace tray_mouse

// The icon has a hidden window of its own (class "TrayIconWindow") whose text the owner may set
// so that other programs find it with Window::Find. The default handling of the mouse: a right
// button release or the context-menu request shows the menu (its first pop-up when the menu is
// a bar of pop-ups) at the pointer, the chosen command going to the owner as msg::kCommand; a
// left double click sends the default command to the owner. A subclass changes this in
// OnMouse. Works without a notification area too (IsInTray answers false then), so the owner's
// logic stays the same. UI thread. Not copyable.
class TrayIcon {
 public:
  TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  virtual ~TrayIcon();

  // False when created already or `owner` has no window.
  bool Create(Window* owner, std::string_view tooltip, const Image& icon, const Menu& menu, int default_command);
  void Remove();
  bool IsCreated() const;
  // Whether the desktop shows the icon (it has a notification area).
  bool IsInTray() const;

  void SetTooltip(std::string_view tooltip);
  std::string GetTooltip() const;
  void SetIcon(const Image& icon);
  Menu& menu() { return menu_; }
  int default_command() const { return default_command_; }
  Window* owner() const { return owner_; }
  Window& hidden_window();

  // Hides `window` into the tray (it leaves the screen and the task bar), and back: shown in
  // its last state, activated and in front. Both do nothing without the icon.
  void MinimizeToTray(Window& window);
  void RestoreFromTray(Window& window);

  // Where the icon's mouse actions arrive (from the desktop, or from a script); runs OnMouse.
  void ReportMouse(uint32_t mouse_message);

 protected:
  virtual void OnMouse(uint32_t mouse_message);
  // The default handling described in the class comment.
  void DefaultMouse(uint32_t mouse_message);

 private:
  struct Native;
  std::unique_ptr<Native> native_;
  Window* owner_ = nullptr;
  Menu menu_;
  int default_command_ = 0;
};

}  // namespace ui
