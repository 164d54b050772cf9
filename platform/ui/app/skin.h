#pragma once

// The skin of the process: the colours of a skin file (skin_file.h) on every window.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/window/color.h"

namespace ui {

// Loads the skin at `path` and puts its colours on the application's palette, which every
// window without colours of its own wears (frames repaint their command bars with
// SkinnedCommandBarsLook). False, and the look as it was (a skin loaded before stays), for a
// file that fails to read (ReadSkinFile). The application must exist; UI thread.
bool LoadSkin(const std::string& path);
// The application's own look again; nothing without a skin.
void UnloadSkin();
// The file of the skin loaded now; empty without one.
const std::string& LoadedSkinPath();
// The colour the loaded skin gives the role `name` (kSkinColorNames); nothing without a skin or
// when the skin leaves it out.
std::optional<Color> SkinColorOf(std::string_view name);

// The colour of a window's contents (the system's window colour, behind an edit box's text):
// the loaded skin's "Base" when it gives one, else the application's palette; white before
// the application exists. UI thread.
Color WindowColor();

}  // namespace ui
