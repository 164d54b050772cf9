// The two window functions that set up the file browser dialog's toolbar: its image list of
// icons from the library's icon table, and its buttons laid out from a table. UI thread.
#pragma once

#include <cstdint>
#include <span>

namespace ui {
class ImageManager;
class ToolBar;
}  // namespace ui

namespace lumivanex {

// One button of a toolbar table.
struct ToolBarButton {
  int32_t textId;     // the string of the button's text; 0: no text
  int32_t commandId;  // the command the button sends; 0 makes the entry a separator
  int32_t image;      // the button's image in the bar's image list; a separator's width in pixels
};

// Empties `images` and puts icon `icons[i]` of the library into image i, at `width` by `height`
// pixels (-1: the system's default icon size, 32). An icon the library does not have leaves its
// image empty; the others keep their places.
void FillImageList(ui::ImageManager& images, std::span<const uint32_t> icons, int width, int height);

// Gives `toolbar` exactly the entries of `buttons`, in order (every button it had goes first):
// a separator for a command id of 0, else a plain button with that command, its image and the
// text of its string (none for a text id of 0 or a string the library lacks).
void SetUpToolBarButtons(ui::ToolBar& toolbar, std::span<const ToolBarButton> buttons);

}  // namespace lumivanex
