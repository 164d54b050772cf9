#include "console/wizards/controls/wizard_control_windows.h"

#include "console/pages/controls/control_render_context.h"
#include "console/services/log_manager.h"
#include "console/wizards/controls/wizard_control_descriptor.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/window/geometry.h"

int AllocateRoutedWindowId(WizardPageControl& control, uint16_t baseId, int lastId,
                           ui::Window* window) {
  WizardPageTemplate* page = control.GetPage();
  if (page == nullptr) return 0;
  const int id = page->AllocateControlIdWithin(baseId, lastId, window);
  if (id == WizardPageTemplate::kNoIdLeft) {
    control.LeaveOut();
    GetLogManager().LogError(0, "Wizard page \"%s\" has no window id left from %d to %d for "
                                "control \"%s\"; the control is not shown",
                             page->GetPageName().c_str(), baseId + 1, lastId,
                             control.GetId().empty() ? control.GetDescriptor().paramName.c_str()
                                                     : control.GetId().c_str());
  }
  return id;
}

uint32_t ControlWindowStyle(const WizardControlDescriptor& descriptor, bool disabled) {
  uint32_t style = ui::cs::kTabStop;
  if (!descriptor.visible) style |= ui::cs::kHidden;
  if (disabled) style |= ui::cs::kDisabled;
  return style;
}

void OffsetByPosition(ControlRenderContext& context, const WizardPageControlPosition& position) {
  if (position.x > 0) context.Offset(position.x, 0);
  if (position.y > 0) context.Offset(0, position.y);
}

void AdvancePastControl(ControlRenderContext& context, const WizardPageControlPosition& position,
                        int width, int height) {
  if (position.keepRenderLine) {
    context.NextColumn(width);
  } else {
    context.NextLine(height, 0, true);
  }
}

int EditBoxHeight(const ControlRenderContext& context, const WizardPageControlPosition& position) {
  return position.height != -1 ? position.height : LayoutMetric(context, WizardMetric::kEditHeight);
}

int EditBoxWidth(const ControlRenderContext& context, const WizardPageControlPosition& position) {
  return AddHeld(position.width != -2 ? position.width : context.GetAvailableWidth(), 2);
}

ui::Point EditBoxOrigin(const ControlRenderContext& context) {
  return ui::Point{AddHeld(context.x(), -1), context.y()};
}

int32_t LayoutMetric(const ControlRenderContext& context, int field) {
  const RenderMetrix* metrics = context.GetMetrics();
  return metrics != nullptr ? metrics->Get(field) : 0;
}

std::string FillTwoTexts(const std::string& templateText, const std::string& first,
                         const std::string& second) {
  std::string filled;
  int used = 0;
  for (std::size_t i = 0; i < templateText.size(); ++i) {
    const char c = templateText[i];
    const char next = i + 1 < templateText.size() ? templateText[i + 1] : '\0';
    if (c == '%' && next == '%') {
      filled += '%';
      ++i;
    } else if (c == '%' && next == 's' && used < 2) {
      filled += used == 0 ? first : second;
      ++used;
      ++i;
    } else {
      filled += c;
    }
  }
  return filled;
}

std::string MaskedBoxValue(const std::string& shown, const std::string& mask) {
  for (const char c : shown) {
    if (c != ' ' && c != '_' && mask.find(c) == std::string::npos) return shown;
  }
  return {};
}
