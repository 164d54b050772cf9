#include "console/wizards/pages/described_layout.h"

#include <algorithm>

#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/services/log_manager.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "platform/ui/window/geometry.h"
#include "platform/ui/window/window.h"

namespace {

// One caption alignment group: the widest caption seen and its members.
struct GrpDescr {
  int width = 0;
  std::vector<SharedPtr<WizardPageControl>> controls;
};

void JustifyCaptionsInGroups(const WizardPageTemplate::Controls& controls) {
  std::map<int, GrpDescr> groups;
  for (const auto& control : controls) {
    const WizardPageControlCaption& caption = control->GetDescriptor().caption;
    if (caption.groupId == 0 || caption.position != WizardPageControlCaption::kLeft) continue;
    GrpDescr& group = groups[caption.groupId];
    ui::Size size;
    control->GetCaptionSize(size);
    if (size.width == 0) continue;
    group.width = std::max(group.width, size.width);
    group.controls.push_back(control);
  }
  for (auto& [id, group] : groups) {
    if (group.width == 0) continue;
    for (const auto& control : group.controls) control->AlignCaption(group.width);
  }
}

}  // namespace

void LayOutDescribedControls(WizardPageTemplate& page) {
  const SharedPtr<WizardPageTemplate::Controls> controls = page.GetControls();
  if (!controls->empty()) {
    ControlRenderContext layout(new MicrosoftWizardRenderMetrix(), &page);
    for (const auto& control : *controls) {
      if (control->IsRendered() || !control->GetParentControlId().empty()) continue;
      if (!layout.IsSameLine()) layout.PushBounds();
      control->PlaceOnPage(&layout);
      if (!layout.IsSameLine()) layout.PopBounds(ControlRenderContext::kRestoreX);
    }
  }
  JustifyCaptionsInGroups(*controls);
}

int AllocateDescribedWindowId(std::map<uint16_t, std::vector<ui::Window*>>& windowsByBaseId,
                              uint16_t baseId, int firstId, ui::Window* window) {
  std::vector<ui::Window*>& windows = windowsByBaseId[baseId];
  const int id = windows.empty() ? firstId : windows.back()->id() + 1;
  windows.push_back(window);
  return id;
}

int AllocateDescribedCaptionId(std::map<uint16_t, std::vector<ui::Window*>>& windowsByBaseId,
                               ui::Window* window) {
  const std::vector<ui::Window*>& captions = windowsByBaseId[kDescribedCaptionBaseId];
  if (!captions.empty() && captions.back()->id() >= kLastDescribedCaptionId) {
    GetLogManager().LogError(0, "Wizard page has no caption id left from %d to %d; the caption gets none",
                             kDescribedCaptionBaseId, kLastDescribedCaptionId);
    return 0;
  }
  return AllocateDescribedWindowId(windowsByBaseId, kDescribedCaptionBaseId, kDescribedCaptionBaseId, window);
}
