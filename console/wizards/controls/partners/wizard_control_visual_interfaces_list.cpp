#include "console/wizards/controls/partners/wizard_control_visual_interfaces_list.h"

#include <memory>

#include "console/controller/operations/wizard_execution_context.h"
#include "console/pages/controls/control_render_context.h"
#include "console/wizards/controls/partners/interfaces_draw_control.h"
#include "console/wizards/controls/partners/interfaces_list_nodes.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/markup/text_metrics.h"

bool WizardControlVisualInterfacesList::Load(const xml::XmlElement& element) {
  return element.IsValid() && WizardPageControl::Load(element);
}

bool WizardControlVisualInterfacesList::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild(GetElementName()).IsValid();
}

CInterfacesDrawControl* WizardControlVisualInterfacesList::GetDrawing() const {
  return static_cast<CInterfacesDrawControl*>(GetControlWindow());
}

bool WizardControlVisualInterfacesList::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  const WizardPageControlPosition& position = GetPosition();
  const int width = position.width != -2 ? position.width : context->GetAvailableWidth();
  const int height = position.height != -1 ? position.height : LayoutMetric(*context, WizardMetric::kListHeight);
  const int left = context->x();
  int top = context->y();
  auto drawing = std::make_unique<CInterfacesDrawControl>();
  const int id = AllocateRoutedWindowId(*this, kDrawingBaseId, kLastDrawingId, drawing.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  int captionHeight = 0;
  if (!GetCaption().empty()) {
    captionHeight = ui::markup::MeasureText(GetCaption(), ui::markup::FontSpec(), width).height;
    auto caption = std::make_unique<ui::StaticText>();
    const int captionId = GetPage() != nullptr ? GetPage()->AllocateCaptionId(id, caption.get()) : 0;
    caption->Create(context->GetParent(), captionId, GetCaption(), ui::Rect::FromSize(left, top, width, captionHeight), 0);
    SetCaptionWindow(std::move(caption), captionId);
    captionHeight += LayoutMetric(*context, WizardMetric::kSmallVerticalGap);
    top += captionHeight;
  }
  drawing->Create(context->GetParent(), id, ui::Rect::FromSize(left, top, width, height));
  SetControlWindow(std::move(drawing), id);
  AdvancePastControl(*context, position, width, captionHeight + height);
  SetRendered();
  return true;
}

void WizardControlVisualInterfacesList::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  CInterfacesDrawControl* drawing = GetDrawing();
  if (context == nullptr || context->GetParametersCount() == 0 || drawing == nullptr) return;
  const InterfacesListNodes nodes = InterfacesListNodes::Evaluate(context);
  WriteNodeTypeMaps(*context, nodes);
  std::vector<InterfacesDrawNode> drawn;
  for (const InterfacesListNode& node : nodes.all()) drawn.push_back({node.host, node.type, node.id, {}});
  drawing->SetNodes(std::move(drawn));
}

bool WizardControlVisualInterfacesList::Validate(std::string& errorText) {
  errorText.clear();
  return true;
}

ZIZType* WizardControlVisualInterfacesList::GetValueObject() {
  value_.SetValueText("success");
  return &value_;
}
