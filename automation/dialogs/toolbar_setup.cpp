/*
 * Fills a toolbar's image list and its row of buttons from two tables. The tables meet by number:
 * the icon at index i is stored as image i, and a button names that number as its image. Both
 * functions empty their target first, so a repeated call replaces the content and does not add to
 * it.
 */
#include "automation/dialogs/toolbar_setup.h"

#include "automation/dialogs/library_icons.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/theme_icons.h"

namespace lumivanex {
namespace {

constexpr int kDefaultIconSize = 32;

}  // namespace

void FillImageList(ui::ImageManager& images, std::span<const uint32_t> icons, int width, int height) {
  images.RemoveAll();
  const int size = width == -1 || height == -1 ? kDefaultIconSize : width;
  for (size_t i = 0; i < icons.size(); ++i) {
    const std::string_view name = LibraryIconName(icons[i]);
    // Skips without renumbering: with {235, 999, 239} image 1 stays empty and 239 is still image
    // 2.
    if (name.empty()) continue;
    const ui::Image picture = ui::ThemeIcon(name, size);
    if (!picture.IsNull()) images.SetIcon(static_cast<uint32_t>(i), picture);
  }
}

void SetUpToolBarButtons(ui::ToolBar& toolbar, std::span<const ToolBarButton> buttons) {
  toolbar.RemoveAll();
  for (const ToolBarButton& button : buttons) {
    if (button.commandId == 0) {
      toolbar.AddSeparator(button.image);
      continue;
    }
    // The library carries no strings of its own, so a text id gives an empty text.
    toolbar.AddButton(button.commandId, {}, static_cast<uint32_t>(button.image), ui::ButtonStyle::kIcon);
  }
}

}  // namespace lumivanex
