#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/ui/images/image.h"

namespace ui {
class ToolBar;
}

// A command-bar button of the main window that switches between several registered icons and
// can show a rich tool tip (a title and a wrapped description). It stands for the button of
// `command_id` on its bar; the bar and its frame must outlive it. UI thread.
class CXTPControlButtonEx {
 public:
  // The height of a markup tip without a description, and what a description adds to the
  // height it measures at kMeasureWidth.
  static constexpr int kEmptyTipHeight = 50;
  static constexpr int kTipPadding = 30;
  static constexpr int kMeasureWidth = 370;
  // The first image id given to a registered icon (far from the program's icon numbers).
  static constexpr uint32_t kFirstVariantImage = 0x00FF0000;

  // `bar` null: a button that belongs to no command bar (its tip is kept by the button alone).
  CXTPControlButtonEx(ui::ToolBar* bar, int command_id);

  // The command the button sends now; a button that changes its face takes another (the
  // control keeps its place on the bar).
  int command_id() const { return command_id_; }
  void SetCommandId(int command_id);

  // Adds `icon` to the frame's image manager under a new image id and records key -> id;
  // nothing when the bar's frame has no image manager (or there is no bar).
  void AddIconVariant(uint32_t key, const ui::Image& icon);
  // The same with the program's icon `key` at its own size.
  void AddIconVariantFromResource(uint32_t key);
  // Shows the icon recorded for `key` (image id 0 when the key was never added).
  void SelectIconVariant(uint32_t key);
  uint32_t icon_id() const { return icon_id_; }

  // The plain tip, or, when the frame shows markup tips, a markup tip without a title. `text`
  // is plain text.
  void SetTooltipText(std::string_view text);
  // A markup tip with `title` and the wrapped `text` (both plain texts, escaped here).
  void SetMarkupTooltip(std::string_view title, std::string_view text);
  // The tip as it was last set.
  const std::string& tooltip() const { return tooltip_; }

 private:
  void ApplyTooltip(std::string tip);

  ui::ToolBar* bar_;
  int command_id_;
  uint32_t icon_id_ = 0;
  std::map<uint32_t, uint32_t> variants_;
  std::string tooltip_;
};
