#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window/geometry.h"

// The pieces of a notification pop-up that do not need a window: where it stands among the
// open ones, and the markup of its content. Any thread.

// The look of a pop-up type: 0 error, 1 warning, 2 information; 4, 5, 6 the same looks for
// server events, with the "Configure Notifications" link; any other type has no icon.
struct PopupLook {
  unsigned icon = 0;  // icon resource; 0 none
  const char* borderColor = "#c3d6ff";
  bool optionLink = false;
};
PopupLook PopupLookOfType(int type);

// An open pop-up: its bottom-right corner and its size.
struct PopupFrame {
  ui::Point corner;
  ui::Size size;
};

// The corner of a new pop-up of `size` that would stand at `corner`: moved up above every open
// pop-up it would cover (walking the list again until it covers none), then 5 pixels left and
// 3 up.
ui::Point PlacePopup(ui::Point corner, ui::Size size, const std::vector<PopupFrame>& open);

// The height of the content box: the message's height plus 45, plus 10 with the option link.
int PopupBoxHeight(int messageHeight, bool optionLink);

// The tallest message a pop-up shows whole, in pixels (some twenty lines).
inline constexpr int kMaxPopupMessageHeight = 300;

// The message as a pop-up shows it: `text` itself when its `height` (a measure of a text as the
// pop-up wraps it) is at most `maxHeight`, else the longest start of it that fits with an
// ellipsis added, cut after a word where it has blanks, so that a long message (a server's
// text) keeps the pop-up on the screen. Only the first kLongestPopupMessage bytes are measured.
inline constexpr std::size_t kLongestPopupMessage = 8192;
std::string FitPopupMessage(const std::string& text, int maxHeight,
                            const std::function<int(const std::string&)>& height);

// The markup of the message alone, as it is measured (width 529, text wrapped). `text` is the
// message as plain text: it is escaped here, so that no text of a server becomes markup.
std::string PopupMessageMarkup(std::string_view fontName, std::string_view text);

// The content markup: a bordered box of `boxHeight` with the icon, the application title and
// the message. `title` and `text` are plain texts and are escaped here.
std::string PopupContentMarkup(int boxHeight, const PopupLook& look, std::string_view fontName,
                               std::string_view title, std::string_view text);
