#pragma once

// The version of the platform's common controls that this UI layer stands in for (major in the
// high 16 bits, minor in the low 16 bits): it offers what version 6.10 offers (Aero wizards
// with their caption help button, tracking balloons, markup tool tips). Header only, so that
// code below the UI layer can ask without linking it.

#include <cstdint>

namespace ui {

inline constexpr uint32_t kCommonControlsVersion = (6u << 16) | 10u;

}  // namespace ui
