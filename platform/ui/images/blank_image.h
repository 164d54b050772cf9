#pragma once

#include "platform/ui/images/image.h"

namespace ui {

// True when nothing of `image` would show: a null picture, or one whose every pixel is fully
// transparent. Any thread.
bool IsBlank(const Image& image);

}  // namespace ui
