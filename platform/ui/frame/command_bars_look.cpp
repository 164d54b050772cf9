/*
 * Lays the loaded skin's colours over a look passed by value: the table pairs skin colour names
 * with fields of that local copy, and a name for which SkinColorOf gives nothing leaves its field
 * as the caller set it.
 */
#include "platform/ui/frame/command_bars_look.h"

#include <utility>

#include "platform/ui/app/skin.h"

namespace ui {

CommandBarsLook SkinnedCommandBarsLook(CommandBarsLook look) {
  const std::pair<const char*, Color*> kSkinned[] = {{"Bars", &look.bar_fill},
                                                      {"BarText", &look.text},
                                                      {"BarFrame", &look.bar_frame},
                                                      {"Popup", &look.popup_fill},
                                                      {"PopupFrame", &look.popup_frame}};
  for (const auto& [name, color] : kSkinned) {
    if (const std::optional<Color> skinned = SkinColorOf(name)) *color = *skinned;
  }
  return look;
}

}  // namespace ui
