#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace ui {
class CommandUpdate;
class ImageManager;
class ToolBar;
class Window;
}

// The tool bar across the top of a manager dialog: 32-pixel icons with their translated captions
// below, one button per entry. UI thread.
struct DialogToolBarButton {
  int command;
  uint32_t icon;
  const char* caption;  // message key
};
inline constexpr int kDialogToolBarHeight = 58;

// Creates the bar as the child `id` of `dialog`, its icons put into `images` (which the caller
// keeps for the bar's life).
std::unique_ptr<ui::ToolBar> CreateDialogToolBar(ui::Window& dialog, int id, std::span<const DialogToolBarButton> buttons,
                                                 ui::ImageManager& images);
// Asks `decide` for each button's state and applies it to the bar.
void UpdateDialogToolBar(ui::ToolBar& bar, std::span<const DialogToolBarButton> buttons,
                         const std::function<void(ui::CommandUpdate&)>& decide);
