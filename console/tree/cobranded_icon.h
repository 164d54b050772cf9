#pragma once

namespace ui {
class Image;
}

// The icons of the servers part of the tree when a co-branding product is active: the product's
// resource library carries them under the console's own icon numbers.
//
// True when a co-branding product is active, with its icon `id` in `icon` (a null picture when
// its library lacks it); false, `icon` untouched, without one. Any thread.
bool LoadCobrandedIcon(int id, ui::Image& icon);
