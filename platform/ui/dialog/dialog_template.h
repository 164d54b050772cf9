#pragma once

// Dialog templates: the layout of a dialog (its size, font and caption, and each control's
// type, id, text, geometry in dialog units and style), kept by template id.

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// A rectangle in dialog units: horizontal units are a quarter of the dialog font's average
// character width, vertical units an eighth of its height.
struct DluRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DluRect&) const = default;
};

// One control of a template. `type` names a standard control ("static", "picture",
// "groupbox", "button", "checkbox", "radiobutton", "edit", "combobox", "listbox", "listview",
// "progress", "slider", "spin", "ipaddress", "datetime", "animation", "tree") or a class registered with
// RegisterControlClass (dialog.h); `style` holds bits of ui::cs.
struct ControlTemplate {
  std::string type;
  int id = 0;
  std::string text;
  DluRect rect;
  uint32_t style = 0;
};

// Style bits of a dialog as a whole.
namespace ds {
inline constexpr uint32_t kNoCaption = 1u << 0;    // no title bar (wait and progress windows)
inline constexpr uint32_t kThinBorder = 1u << 1;   // no title bar; a one-pixel frame in the
                                                   // dialog's frame colour (Dialog::SetFrameColor)
inline constexpr uint32_t kNoCloseBox = 1u << 2;
}  // namespace ds

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int width = 0;   // dialog units
  int height = 0;  // dialog units
  std::string font_name = "MS Shell Dlg";
  int font_size = 8;  // points
  uint32_t style = 0;
  std::vector<ControlTemplate> controls;

  // The control with this id, or null.
  const ControlTemplate* FindControl(int control_id) const;
};

}  // namespace ui
