#pragma once

// What a window shows, as a picture, and the pixels of pictures: for writing a window's look to
// a file and for comparing pictures pixel by pixel.

#include <cstdint>
#include <vector>

#include "platform/ui/images/image.h"
#include "platform/ui/window/geometry.h"

namespace ui {

class Window;

// The part `part` (window client coordinates) of what the window and its children show now;
// the part is cut to the window. A null picture when the window has no widget or the part lies
// outside it. UI thread.
Image CaptureWindow(const Window& window, const Rect& part);

// Row `y` of the picture as 0xAARRGGBB values, left to right; empty for a row outside it. Any
// thread.
std::vector<uint32_t> ImageRowArgb(const Image& image, int y);

// Pixel (x, y) as 0xAARRGGBB; 0 outside the picture. Any thread.
uint32_t ImagePixelArgb(const Image& image, int x, int y);

}  // namespace ui
