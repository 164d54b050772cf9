#include "console/dialogs/network_boot/message_font.h"

#include "platform/ui/window/message_font.h"

const ui::Window::TextFont& GetMessageFont() { return ui::MessageFont(); }
