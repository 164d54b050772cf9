#pragma once

// Pictures the program carries under a resource name rather than an icon number.

#include <string_view>

#include "platform/ui/images/image.h"

namespace ui {

// The PNG resource of the program named `name` (quotes around it are taken off), decoded once
// and then shared; a null picture when the program carries no such picture (the miss is
// remembered too). UI thread.
Image NamedPicture(std::string_view name);

}  // namespace ui
