/*
 * Turns a control's described position into a rectangle at the layout cursor, and puts a caption
 * window of measured height above the control.
 */
#include "console/wizards/controls/partners/partner_page_control.h"

#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/markup/text_metrics.h"

ui::Rect PartnerPageControl::BoxAtCursor(const ControlRenderContext& context, int defaultHeight) const {
  const WizardPageControlPosition& position = GetPosition();
  // Only -2 is replaced here, and only -1 for the height below: a width of 560 stays 560, and 0
  // stays 0.
  const int width = position.width != -2 ? position.width : context.GetAvailableWidth();
  const int height = position.height != -1 ? position.height : defaultHeight;
  return ui::Rect::FromSize(context.x(), context.y(), width, height);
}

int PartnerPageControl::PlaceCaption(const ControlRenderContext& context, int windowId, int left, int top, int width) {
  if (GetCaption().empty()) return 0;
  const int height = ui::markup::MeasureText(GetCaption(), ui::markup::FontSpec(), width).height;
  auto caption = std::make_unique<ui::StaticText>();
  // The id is needed before Create, while the pointer is still owned here; a control without a
  // page gives its caption id 0.
  const int captionId = GetPage() != nullptr ? GetPage()->AllocateCaptionId(windowId, caption.get()) : 0;
  caption->Create(context.GetParent(), captionId, GetCaption(), ui::Rect::FromSize(left, top, width, height), 0);
  SetCaptionWindow(std::move(caption), captionId);
  return height + LayoutMetric(context, WizardMetric::kSmallVerticalGap);
}
