#include "console/shell/console_splash_dialog.h"

#include <optional>
#include <span>
#include <string_view>

#include "platform/os/resources.h"

intptr_t ConsoleSplashDialog::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == ui::msg::kCreate) {
    const std::optional<std::string_view> picture = os::FindProgramResource("PNG", kImageName);
    hasPicture_ = picture && SetBackgroundImage(std::span(reinterpret_cast<const uint8_t*>(picture->data()), picture->size()));
    SetShowDelay(kShowDelayMs);
    SetAnimation(ui::PopupAnimation::kSlide);
  }
  return PopupControl::WindowProc(message, wparam, lparam);
}
