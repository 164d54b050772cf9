#include "console/pages/controls/control_render_context.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "console/wizards/controls/wizard_control_input_box.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/window/geometry.h"

WizardControlManualEntryList::WizardControlManualEntryList(const WizardControlManualEntryList& other)
    : WizardControlList(other), manualEditId_(other.manualEditId_) {}

void WizardControlManualEntryList::PlaceManualEntry(ControlRenderContext& context, bool allowed) {
  const ui::ListView* list = GetListWindow();
  if (!allowed || list == nullptr || !list->IsCreated()) return;
  auto edit = std::make_unique<ui::Edit>();
  const int id = AllocateRoutedWindowId(*this, WizardControlInputBox::kEditBaseId, WizardControlInputBox::kLastEditId,
                                        edit.get());
  if (id == WizardPageTemplate::kNoIdLeft) return;
  // As wide as the list and its border, starting one pixel left of it.
  const int height = LayoutMetric(context, WizardMetric::kEditHeight);
  const ui::Point origin = EditBoxOrigin(context);
  edit->Create(context.GetParent(), id, "", ui::Rect::FromSize(origin.x, origin.y, list->GetRect().Width() + 2, height),
               ControlWindowStyle(GetDescriptor(), !GetDescriptor().enabled));
  context.NextLine(height, 0, true);
  manualEditId_ = id;
  manualEdit_ = edit.get();
  OwnWindow(std::move(edit));
}

void WizardControlManualEntryList::StoreWindowValue() {
  const ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  const int row = list->GetSelectionMark();
  if (row >= 0) {
    value_.SetValue(list->GetItemText(row, GetFromColumn()));
  } else {
    value_.SetValue(manualEdit_ != nullptr && manualEdit_->IsCreated() ? manualEdit_->GetText() : std::string());
  }
}

bool WizardControlManualEntryList::FireEvent(int code) {
  const ui::ListView* list = GetListWindow();
  if (code == kWizardEventValueChanged && manualEdit_ != nullptr && manualEdit_->IsCreated() && list != nullptr &&
      list->GetSelectionMark() >= 0) {
    manualEdit_->SetText(list->GetItemText(list->GetSelectionMark(), EditColumn()));
  }
  return WizardControlList::FireEvent(code);
}

bool WizardControlManualEntryList::HandleCommand(int code, int windowId) {
  if (code != kWizardEventValueChanged || manualEditId_ == 0 || windowId != manualEditId_) return false;
  if (ui::ListView* list = GetListWindow(); list != nullptr && list->IsCreated()) list->SetSelectionMark(-1);
  StoreWindowValue();
  return true;
}
