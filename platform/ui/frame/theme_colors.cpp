/*
 * Holds one process-wide theme number in an atomic and turns it, together with an entry's number,
 * into a colour. A lookup loads the number once, so a change on another thread cannot mix two
 * themes within one call.
 */
#include "platform/ui/frame/theme_colors.h"

#include <atomic>

namespace ui {
namespace {

std::atomic<int> current_theme{bar_theme::kConsole};

// The entries that change with the theme: the inner frame line and the raised edges.
struct ThemeEdges {
  Color inner_frame;
  Color shadow;
  Color highlight;
};

ThemeEdges EdgesOf(int theme) {
  switch (theme) {
    case bar_theme::kClassic: return {{0xD4, 0xD0, 0xC8}, {0xA0, 0xA0, 0xA0}, {0xFF, 0xFF, 0xFF}};
    case bar_theme::kBlue: return {{0xC4, 0xDA, 0xF7}, {0x65, 0x93, 0xCF}, {0xF7, 0xFA, 0xFF}};
    case bar_theme::kDark: return {{0x3F, 0x3F, 0x46}, {0x2D, 0x2D, 0x30}, {0x68, 0x68, 0x70}};
    default: return {{0xF0, 0xF0, 0xF0}, {0xA0, 0xA0, 0xA0}, {0xFF, 0xFF, 0xFF}};
  }
}

}  // namespace

void SetCommandBarsTheme(int theme) { current_theme.store(theme); }

int GetCommandBarsTheme() { return current_theme.load(); }

// The numbered frame entries ignore the theme: 54 is the same blue even in the dark theme, while
// 16 follows it.
Color GetThemeColor(int index) {
  const ThemeEdges edges = EdgesOf(GetCommandBarsTheme());
  switch (index) {
    case theme_color::kInnerFrame: return edges.inner_frame;
    case theme_color::kShadow: return edges.shadow;
    case theme_color::kHighlight: return edges.highlight;
    case theme_color::kBlueFrame: return {0x00, 0x2D, 0x96};
    case theme_color::kDarkFrame: return {0x3B, 0x5A, 0x82};
    // kPlainFrame has no case of its own and ends here.
    default: return {0x6D, 0x6D, 0x6D};
  }
}

}  // namespace ui
