/*
 * Fills the splash pop-up while its window is being made: the creation message brings in the
 * background picture and then the progress animation, and other messages go straight to the pop-up
 * base.
 */
#include "console/shell/console_splash_dialog.h"

#include <optional>
#include <span>
#include <string_view>

#include "console/pages/controls/picture_ex.h"
#include "platform/os/resources.h"

ConsoleSplashDialog::ConsoleSplashDialog() = default;

ConsoleSplashDialog::~ConsoleSplashDialog() = default;

intptr_t ConsoleSplashDialog::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message != ui::msg::kCreate) return PopupControl::WindowProc(message, wparam, lparam);
  const std::optional<std::string_view> picture = os::FindProgramResource("PNG", kImageName);
  // The test of `picture` comes first, so a resource that is not found leaves hasPicture_ false
  // and the empty optional is not read.
  hasPicture_ = picture && SetBackgroundImage(std::span(reinterpret_cast<const uint8_t*>(picture->data()), picture->size()));
  SetShowDelay(kShowDelayMs);
  SetAnimation(ui::PopupAnimation::kSlide);
  const intptr_t created = PopupControl::WindowProc(message, wparam, lparam);
  // The animation is created as a child of this window, so it waits until the base has handled the
  // creation message.
  StartAnimation();
  return created;
}

void ConsoleSplashDialog::StartAnimation() {
  // The progress strip keeps its own size from the rectangle's corner.
  auto animation = std::make_unique<PictureEx>();
  // On failure the local object is dropped and animation_ stays null; a strip that cannot be
  // loaded is still kept, only not drawn.
  if (!animation->Create(this, kAnimationId, "", kAnimationRect)) return;
  if (animation->LoadFromResource(PictureEx::kProgressStrip, PictureEx::kGifResourceType)) animation->Draw();
  animation_ = std::move(animation);
}
