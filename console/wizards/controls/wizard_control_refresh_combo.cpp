/*
 * Lays out a combo box with a refresh button on its right for a wizard control and hands both
 * windows over to that control. PlaceRefreshCombo takes the two window ids first, then moves the
 * cursor, creates the caption and the windows, and returns plain pointers, ids and sizes.
 * RefreshComboPlacement only opens the control's ownership methods to it.
 */
#include "console/wizards/controls/wizard_control_refresh_combo.h"

#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/wizards/controls/wizard_control_icons.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/images/image.h"
#include "platform/ui/window/geometry.h"

// A friend's door into the control's window list, for the one layout both selectors share.
class RefreshComboPlacement {
 public:
  static void Own(WizardPageControl& control, std::unique_ptr<ui::Window> window) {
    control.OwnWindow(std::move(window));
  }
  static void SetMain(WizardPageControl& control, std::unique_ptr<ui::Window> window, int id) {
    control.SetControlWindow(std::move(window), id);
  }
};

RefreshComboWindows PlaceRefreshCombo(WizardPageControl& control, ControlRenderContext& context,
                                      uint16_t comboBaseId, int lastComboId) {
  RefreshComboWindows placed;
  auto button = std::make_unique<ui::Button>();
  auto combo = std::make_unique<ui::ComboBox>();
  const int buttonId =
      AllocateRoutedWindowId(control, kRefreshButtonBaseId, kLastRefreshButtonId, button.get());
  // Both ids are taken before any window is created, so a shortage of either one returns null
  // pointers and zero ids, which the caller can test.
  if (buttonId == WizardPageTemplate::kNoIdLeft) return placed;
  const int comboId = AllocateRoutedWindowId(control, comboBaseId, lastComboId, combo.get());
  if (comboId == WizardPageTemplate::kNoIdLeft) return placed;
  const WizardPageControlPosition& position = control.GetPosition();
  const WizardControlDescriptor& description = control.GetDescriptor();
  const int height = position.height != -1 ? position.height
                                            : LayoutMetric(context, WizardMetric::kEditHeight);
  OffsetByPosition(context, position);
  ui::Size caption;
  control.CreateCaption(&context, ui::Size{0, height}, caption);
  const int width = position.width != -2 ? position.width : context.GetAvailableWidth();
  const int sideWidth = LayoutMetric(context, WizardMetric::kSideButtonWidth);
  const int sideSpacing = LayoutMetric(context, WizardMetric::kSideButtonSpacing);
  // The button's room comes out of the total: a width of 200 with a side button of 20 and a
  // spacing of 5 leaves 175 for the combo box and puts the button at x + 180.
  const int comboWidth = AddHeld(width, -(sideWidth + sideSpacing));
  // The cursor is read only after the position offset and the caption, so that whatever they moved
  // is counted.
  const int x = context.x();
  const int y = context.y();

  button->Create(context.GetParent(), buttonId, "",
                 ui::Rect::FromSize(AddHeld(x, comboWidth + sideSpacing), y, sideWidth, height),
                 description.visible ? 0 : ui::cs::kHidden);
  button->SetIcon(WizardRefreshIcon());
  uint32_t style = ControlWindowStyle(description, !description.enabled || description.readonly) |
                   ui::cs::kBorder;
  if (!description.editable) style |= ui::cs::kDropDownList;
  combo->Create(context.GetParent(), comboId, "", ui::Rect::FromSize(x, y, comboWidth, height),
                style);
  // The raw pointers are taken before the moves below empty the unique_ptrs; they stay valid only
  // while the control keeps the windows.
  placed.combo = combo.get();
  placed.button = button.get();
  placed.comboId = comboId;
  placed.buttonId = buttonId;
  RefreshComboPlacement::SetMain(control, std::move(combo), comboId);
  RefreshComboPlacement::Own(control, std::move(button));
  placed.comboWidth = comboWidth;
  placed.height = height;
  return placed;
}
