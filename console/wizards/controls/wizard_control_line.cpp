#include "console/wizards/controls/wizard_control_line.h"

#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/window/geometry.h"

bool WizardControlLine::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild("line").IsValid();
}

bool WizardControlLine::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  const WizardPageControlPosition& position = GetPosition();
  const int left = position.x != -1 ? AddHeld(context->x(), position.x) : context->x();
  const int top = position.y != -1 ? AddHeld(context->y(), position.y) : context->y();
  const int width = position.width != -2 ? position.width : context->GetAvailableWidth();
  const int height = position.height != -1 ? position.height : 1;
  auto rule = std::make_unique<ui::StaticText>();
  // Rules are numbered with the captions.
  WizardPageTemplate* page = GetPage();
  const int id = page != nullptr ? page->AllocateCaptionId(0, rule.get()) : 0;
  const WizardControlDescriptor& description = GetDescriptor();
  uint32_t style = ui::cs::kEtchedLine;
  if (!description.visible) style |= ui::cs::kHidden;
  if (!description.enabled || description.readonly) style |= ui::cs::kDisabled;
  rule->Create(context->GetParent(), id, "", ui::Rect::FromSize(left, top, width, height), style);
  SetControlWindow(std::move(rule), id);
  AdvancePastControl(*context, position, width, height);
  SetRendered();
  return true;
}
