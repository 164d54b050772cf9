#pragma once

// The desktop's clipboard, for text.

#include <string>
#include <string_view>

namespace ui {

// UI thread. The text goes in as UTF-8; GetClipboardText is empty when the clipboard holds no
// text.
void SetClipboardText(std::string_view text);
std::string GetClipboardText();
void ClearClipboard();

}  // namespace ui
