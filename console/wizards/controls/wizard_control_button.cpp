/*
 * Places a push button on a wizard page and turns its click into a run of the value-changed
 * handler. A click can arrive through HandleCommand with a window id or through CheckChange, which
 * supplies the button's own id, so both end in the same code.
 */
#include "console/wizards/controls/wizard_control_button.h"

#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/window/geometry.h"


bool WizardControlButton::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild("button").IsValid();
}

bool WizardControlButton::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto button = std::make_unique<ui::Button>();
  const int id = AllocateRoutedWindowId(*this, kButtonBaseId, kLastButtonId, button.get());
  // With no id left the control counts as rendered but has no window.
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  const WizardPageControlPosition& position = GetPosition();
  // A width of -2 and a height of -1 stand for the layout's metric; other numbers are taken as
  // they are.
  const int width =
      position.width != -2 ? position.width : LayoutMetric(*context, WizardMetric::kButtonWidth);
  const int height =
      position.height != -1 ? position.height : LayoutMetric(*context, WizardMetric::kButtonHeight);
  const WizardControlDescriptor& description = GetDescriptor();
  // A read-only button is created disabled, just like one that is not enabled.
  button->Create(context->GetParent(), id, GetCaption(),
                 ui::Rect::FromSize(context->x(), context->y(), width, height),
                 ControlWindowStyle(description, !description.enabled || description.readonly));
  SetControlWindow(std::move(button), id);
  AdvancePastControl(*context, position, width, height);
  SetRendered();
  return true;
}

bool WizardControlButton::HandleCommand(int code, int windowId) {
  // The test for 0 keeps a button without a window from answering to window id 0.
  if (code != kWizardEventButtonClicked || windowId != GetControlId() || GetControlId() == 0) {
    return false;
  }
  RunEventHandler(kWizardEventValueChanged);
  return true;
}

// True for any code, whether or not a handler ran.
bool WizardControlButton::CheckChange(int code) {
  if (code == kWizardEventButtonClicked) HandleCommand(code, GetControlId());
  return true;
}
