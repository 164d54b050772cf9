#pragma once

// Markup in pop-ups: installs the renderer that draws the markup items of pop-ups (see
// platform/ui/popup/popup_markup.h). Bare-number images in pop-up markup are the program's
// icon resources of that number.

namespace ui::markup {

// Installs the renderer; a second call changes nothing. UI thread.
void InstallPopupMarkupRenderer();

}  // namespace ui::markup
