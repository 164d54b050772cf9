#include "console/wizards/controls/wizard_control_containers.h"

#include <algorithm>
#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/controls/wizard_control_factory.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/window/geometry.h"


WizardControlContainer::WizardControlContainer(const WizardControlContainer& other)
    : WizardPageControl(other) {
  for (const auto& child : other.children_) {
    children_.push_back(SharedPtr<WizardPageControl>(child->Clone()));
  }
}

void WizardControlContainer::ReadChildren(const xml::XmlElement& parent) {
  ForEachChildElement(parent, [this](const xml::XmlElement& element) {
    SharedPtr<WizardPageControl> child = CreateWizardControl(element.GetName());
    if (child.Get() == nullptr) return;
    child->Load(element);
    child->SetParentControlId(GetId());
    children_.push_back(child);
  });
}

void WizardControlContainer::SetVisible(bool show) {
  WizardPageControl::SetVisible(show);
  for (const auto& child : children_) child->SetVisible(show);
}

void WizardControlContainer::SetEnabled(bool enable, const std::string&) {
  for (const auto& child : children_) child->SetEnabled(enable, std::string());
}

bool WizardControlContainer::SetActual(bool actual) {
  for (const auto& child : children_) child->SetActual(actual);
  return actual;
}

void WizardControlContainer::AddChildControlsTo(
    std::vector<SharedPtr<WizardPageControl>>& controls) {
  for (const auto& child : children_) {
    controls.push_back(child);
    child->AddChildControlsTo(controls);
  }
}

bool WizardControlStackPanel::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  ReadChildren(element);
  return true;
}

bool WizardControlStackPanel::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  const WizardPageControlPosition& position = GetPosition();
  const int top = position.y > 0 ? position.y : context->y();
  int lowest = top;
  for (const auto& child : GetChildren()) {
    context->PushBounds();
    child->PlaceOnPage(context);
    lowest = std::max(lowest, context->y());
    context->PopBounds(ControlRenderContext::kRestoreAll);
  }
  int height = position.height > 0 ? position.height : 0;
  if (position.height == -1) height = lowest - top;
  context->NextLine(height, 0, false);
  SetRendered();
  return true;
}

bool WizardControlPanel::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  groupBorder_ = element.GetAttributeBool("groupBorder", true);
  ReadChildren(FirstChildNamed(element, "controls", false));
  return true;
}

void WizardControlPanel::Localize(const ILanguageDataProvider* provider) {
  WizardPageControl::Localize(provider);
  for (const auto& child : GetChildren()) child->Localize(provider);
}

void WizardControlPanel::SetEnabled(bool enable, const std::string&) {
  WizardPageControl::SetEnabled(enable, std::string());
  WizardControlContainer::SetEnabled(enable, std::string());
}

bool WizardControlPanel::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  const WizardPageControlPosition& position = GetPosition();
  const WizardControlDescriptor& description = GetDescriptor();
  const std::string& title = GetCaption();
  const int left = AddHeld(context->x(), std::max(position.x, 0));
  int top = AddHeld(context->y(), std::max(position.y, 0));
  if (position.y <= 0 && groupBorder_ && title.empty()) {
    top -= LayoutMetric(*context, WizardMetric::kGroupFrameTopInset) / 2;
  }
  int width = position.width > 0 ? position.width : 0;
  if (position.width == -2) width = context->GetAvailableWidth() - std::max(position.x, 0);
  int height = position.height > 0 ? position.height : 0;
  if (position.height == -1) height = LayoutMetric(*context, WizardMetric::kLineSpacing);

  std::unique_ptr<ui::Control> frame;
  if (groupBorder_) {
    frame = std::make_unique<ui::GroupBox>();
  } else {
    frame = std::make_unique<ui::StaticText>();
  }
  const int id = AllocateRoutedWindowId(*this, kFrameBaseId, kLastFrameId, frame.get());
  ui::Control* framed = nullptr;
  if (id != WizardPageTemplate::kNoIdLeft) {
    // Kept even when it cannot be made: the page numbers the next frame after it.
    if (frame->Create(context->GetParent(), id, groupBorder_ ? title : std::string(),
                      ui::Rect::FromSize(left, top, width, height),
                      ControlWindowStyle(description, !description.enabled) | kFrameStyleBit)) {
      framed = frame.get();
    } else {
      frame->SetId(id);
    }
    SetControlWindow(std::move(frame), id);
  }

  if (groupBorder_) {
    const int side = LayoutMetric(*context, WizardMetric::kGroupFrameSideInset);
    const int allowance =
        title.empty() ? 0 : LayoutMetric(*context, WizardMetric::kGroupFrameCaptionAllowance);
    const int inner =
        AddHeld(top, LayoutMetric(*context, WizardMetric::kGroupFrameTopInset) + allowance);
    context->Offset(left + side - context->x(), inner - context->y());
    context->GrowRightMargin(side);
  }
  context->NextLine(0, 0, false);
  for (const auto& child : GetChildren()) {
    if (!context->IsSameLine()) context->PushBounds();
    if (!description.visible) child->SetVisible(false);
    if (!description.enabled) child->SetEnabled(false);
    child->PlaceOnPage(context);
    if (!context->IsSameLine()) context->PopBounds(ControlRenderContext::kRestoreX);
  }
  if (!groupBorder_ && !GetChildren().empty()) context->RaiseByGap();
  if (position.height == -1) {
    height = AddHeld(context->y() - top, 1);
    if (framed != nullptr) framed->Move(ui::Rect::FromSize(left, top, width, height));
    height = AddHeld(height, 1);
  }
  if (position.keepRenderLine) {
    context->NextColumn(width);
  } else {
    context->Offset(0, top - context->y());
    context->NextLine(height, 0, true);
  }
  SetRendered();
  return true;
}
