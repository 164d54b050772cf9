#pragma once

#include <cstdint>

class ControlRenderContext;
class WizardPageControl;
namespace ui {
class Button;
class ComboBox;
}  // namespace ui

// The layout the server selectors share: a combo box with a small refresh button on its right.
struct RefreshComboWindows {
  ui::ComboBox* combo = nullptr;
  ui::Button* button = nullptr;
  int comboId = 0;
  int buttonId = 0;
  int comboWidth = 0;
  int height = 0;
};

// The refresh button ids the page turns into OnButtonClicked commands.
inline constexpr uint16_t kRefreshButtonBaseId = 3081;
inline constexpr int kLastRefreshButtonId = 3100;

// Places the caption, the combo box (ids from `comboBaseId` up to `lastComboId`, the main
// window of `control`) and the refresh button at the cursor as the description of `control`
// gives them (the caller moves the cursor past them); the combo box is a drop-down list unless the
// description is editable, disabled when not enabled or read-only. Nothing is made when either
// kind has no id left (the control is then left out). User-interface thread.
RefreshComboWindows PlaceRefreshCombo(WizardPageControl& control, ControlRenderContext& context,
                                      uint16_t comboBaseId, int lastComboId);
