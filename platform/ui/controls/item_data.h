#pragma once

// The Qt item role under which the list controls keep the data value a caller sets on each item.

#include <Qt>

namespace ui {

inline constexpr int kItemDataRole = Qt::UserRole + 1;

}  // namespace ui
