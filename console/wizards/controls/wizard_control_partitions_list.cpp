#include <cstdint>
#include <memory>
#include <vector>

#include "console/pages/controls/control_render_context.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_check_box.h"
#include "console/wizards/controls/wizard_control_server_object_lists.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/window/geometry.h"
#include "console/wizards/controls/wizard_control_descriptor.h"

namespace {

constexpr int kLumivaneVolume = 1;

// A byte count of the record as whole GB; a text that is no number counts as 0.
std::string Gigabytes(const std::string& text) {
  return std::to_string(StrToUInt64(text) / 1024 / 1024 / 1024);
}

}  // namespace

const char* VolumeTypeCaptionKey(int type) {
  switch (type) {
    case 0: return "IDS_VOLUME_TYPE_LOCAL_CAPTION";
    case 1: return "IDS_VOLUME_TYPE_LV_CAPTION";
    case 2: return "IDS_VOLUME_TYPE_CSV_CAPTION";
    case 3: return "IDS_VOLUME_TYPE_NETWORK_CAPTION";
    default: return "IDS_VOLUME_TYPE_UNDEFINED_CAPTION";
  }
}

void WizardControlPartitionsList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetClientSize().width;
  LocalizationManager& texts = GetLocalizationManager();
  list.InsertColumn(0, texts.GetText("IDS_VOLUMES_LIST_COL_VOLUME"), width / 4);
  list.InsertColumn(1, texts.GetText("IDS_VOLUMES_LIST_COL_SIZE"), width / 5, ui::ListView::Align::kRight);
  list.InsertColumn(2, texts.GetText("IDS_VOLUMES_LIST_COL_USED"), width / 5, ui::ListView::Align::kRight);
  list.InsertColumn(3, texts.GetText("IDS_VOLUMES_LIST_COL_TYPE"), width / 3, ui::ListView::Align::kRight);
}

bool WizardControlPartitionsList::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardControlList::PlaceOnPage(context);
  showAllCheckBox_ = PlaceCheckBox(*context, GetLocalizationManager().GetText("IDS_WIZARD_CHECKBOX_SHOW_ALL_VOLUMES"),
                                   showAllCheckBoxId_);
  return true;
}

void WizardControlPartitionsList::SetShowAllTicked(bool ticked) {
  if (auto* box = showAllCheckBox_; box != nullptr && box->IsCreated()) {
    box->SetCheck(ticked ? 1 : 0);
  }
}

void WizardControlPartitionsList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  volumesInfo_ = context->GetParameterValue("VolumesInfo");
  currentVolume_ = context->GetParameterValue("SPCurrentVolume");
  currentTypeFound_ = false;
  LoadItems(volumesInfo_);
  if (!currentTypeFound_) {
    SetShowAllTicked(true);
    showAllVolumes_ = true;
    LoadItems(volumesInfo_);
  }
  LoadFromContext();
  StoreWindowValue();
}

void WizardControlPartitionsList::LoadItems(const std::string& volumesInfo) {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  list->DeleteAllItems();
  std::vector<std::string> records;
  SplitString(volumesInfo, records, "#");
  LocalizationManager& texts = GetLocalizationManager();
  for (const std::string& record : records) {
    std::vector<std::string> fields;
    SplitString(record, fields, "|");
    if (fields.size() < 4) continue;
    const int type = StrToInt(fields[3], 0);
    if (!showAllVolumes_ && type != kLumivaneVolume) continue;
    const int row = list->InsertItem(0, fields[0]);
    list->SetItemText(row, 1, Gigabytes(fields[1]));
    list->SetItemText(row, 2, Gigabytes(fields[2]));
    list->SetItemText(row, 3, texts.GetText(VolumeTypeCaptionKey(type)));
    if (type == kLumivaneVolume) currentTypeFound_ = true;
  }
}

bool WizardControlPartitionsList::HandleCommand(int code, int windowId) {
  if (WizardControlList::HandleCommand(code, windowId)) return true;
  if (code != kWizardEventValueChanged || showAllCheckBoxId_ == 0 || windowId != showAllCheckBoxId_) return false;
  const auto* box = showAllCheckBox_;
  showAllVolumes_ = box != nullptr && box->IsCreated() && box->GetCheck() == 1;
  LoadItems(volumesInfo_);
  LoadFromContext();
  return false;
}

void WizardControlPartitionsList::LoadFromContext() {
  ui::ListView* list = GetListWindow();
  if (!currentVolume_.empty() && list != nullptr && list->IsCreated()) {
    for (int row = 0; row < list->GetItemCount(); ++row) {
      if (list->GetItemText(row, 0) != currentVolume_) continue;
      list->SetCheck(row, true);
      list->SetItemState(row, ui::lvis::kSelected, ui::lvis::kSelected);
      list->SetSelectionMark(row);
      StoreWindowValue();
      return;
    }
  }
  WizardControlList::LoadFromContext();
}

void WizardControlPartitionsList::StoreWindowValue() {
  if (StoreMarkedRow(GetFromColumn(), "StoragePoolRoot")) ExportColumns();
}
