#include "console/wizards/controls/partners/wizard_control_visual_interfaces_list.h"

#include <memory>

#include "console/controller/operations/wizard_execution_context.h"
#include "console/pages/controls/control_render_context.h"
#include "console/wizards/controls/partners/interfaces_draw_control.h"
#include "console/wizards/controls/partners/interfaces_list_nodes.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"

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
  const ui::Rect box = BoxAtCursor(*context, LayoutMetric(*context, WizardMetric::kListHeight));
  auto drawing = std::make_unique<CInterfacesDrawControl>();
  const int id = AllocateRoutedWindowId(*this, kDrawingBaseId, kLastDrawingId, drawing.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  const int captionHeight = PlaceCaption(*context, id, box.left, box.top, box.Width());
  drawing->Create(context->GetParent(), id,
                  ui::Rect::FromSize(box.left, box.top + captionHeight, box.Width(), box.Height()));
  SetControlWindow(std::move(drawing), id);
  AdvancePastControl(*context, GetPosition(), box.Width(), captionHeight + box.Height());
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
