#pragma once

#include "console/wizards/controls/wizard_page_control.h"
#include "platform/ui/window/geometry.h"

// What the mirror partner controls share when they place themselves on a page: their box at
// the layout cursor and their caption above it. User-interface thread.
class PartnerPageControl : public WizardPageControl {
 protected:
  PartnerPageControl() = default;
  PartnerPageControl(const PartnerPageControl& other) = default;

  // At the cursor: the description's width (the room left on the line for -2) and height
  // (`defaultHeight` for -1).
  ui::Rect BoxAtCursor(const ControlRenderContext& context, int defaultHeight) const;
  // The caption window at (left, top), `width` wide and as high as its text, for the control
  // window `windowId`; nothing without a caption text. The height it takes with the small gap
  // below it (0 without a caption).
  int PlaceCaption(const ControlRenderContext& context, int windowId, int left, int top, int width);
};
