#pragma once

#include <string>
#include <string_view>

#include "platform/ui/window/color.h"

namespace ui {
class AnimatedPicture;
class Dialog;
}  // namespace ui

// The one look of the console's wait and progress dialogs (templates 170, 215, 275, 335 and 420):
// the busy animation (GIF 402), markup texts in which only the template's own "~" becomes a
// line break while everything else (server and user texts) shows as text, a one-pixel frame in
// the command bars' theme colour and a white ground. UI thread, except the pure text functions.
namespace wait_look {

// The busy animation among the program's resources.
inline constexpr unsigned kBusyAnimation = 402;
inline constexpr const char* kGifResourceType = "GIF";

// `text` as markup: each "~" a <LineBreak/>, the rest escaped.
std::string MarkupLines(std::string_view text);
// The markup of a wait dialog's text line around `body` (markup): a text block 10 pixels in, in
// the console's font at 12 points (bold when asked), centred vertically.
std::string TextBlock(std::string_view body, bool bold = false);
// The same for `text`, through MarkupLines.
std::string WaitTextMarkup(std::string_view text, bool bold = false);

// Loads the busy animation into `picture` and starts it; false (the picture empty) when the
// program carries no animation.
bool StartBusyAnimation(ui::AnimatedPicture* picture);

// The frame colour of the flat dialogs under the command bars' current theme, from the theme's
// colour table (ui::GetThemeColor): the outer edge, or (`outer` false) the lighter inner edge
// of the first themes.
ui::Color FrameColour(bool outer);
// Gives `dialog` the flat frame's colour and the white ground.
void ApplyFlatLook(ui::Dialog& dialog);

}  // namespace wait_look
