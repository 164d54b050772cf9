/*
 * Turns the key of a Qt key event into the virtual-key code that key handlers receive. Letters,
 * digits and F1 to F12 are computed by their offset in a range, other keys are matched one by one,
 * and a key without a match gives 0.
 */
#include <QKeyEvent>

#include "platform/ui/window/native.h"
#include "platform/ui/window/virtual_keys.h"

namespace ui::native {

uint32_t VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint32_t>('0' + (key - Qt::Key_0));
  // Qt::Key_F5 gives 0x70 + 4 = 0x74; F13 and above end in the default case.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return vk::kF1 + static_cast<uint32_t>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return vk::kBack;
    case Qt::Key_Tab: return vk::kTab;
    // Qt tells the main Return key from the keypad's Enter; handlers get one code for both.
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::kReturn;
    case Qt::Key_Escape: return vk::kEscape;
    case Qt::Key_Space: return vk::kSpace;
    case Qt::Key_PageUp: return vk::kPageUp;
    case Qt::Key_PageDown: return vk::kPageDown;
    case Qt::Key_End: return vk::kEnd;
    case Qt::Key_Home: return vk::kHome;
    case Qt::Key_Left: return vk::kLeft;
    case Qt::Key_Up: return vk::kUp;
    case Qt::Key_Right: return vk::kRight;
    case Qt::Key_Down: return vk::kDown;
    case Qt::Key_Insert: return vk::kInsert;
    case Qt::Key_Delete: return vk::kDelete;
    case Qt::Key_Menu: return vk::kApps;
    default: return 0;
  }
}

}  // namespace ui::native
