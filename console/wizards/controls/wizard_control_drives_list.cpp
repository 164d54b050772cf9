/*
 * Lists the machine's fixed and network drives with their path, total and free megabytes, and can
 * place an edit box below the list for a network device typed by hand. Load turns the
 * description's filter into bits, PlaceOnPage shares the height between list and edit box, and
 * LoadItems later fills drives_ and the rows from the operating system. The list window must exist
 * before LoadItems does anything.
 */
#include <algorithm>
#include <optional>

#include "console/pages/controls/control_render_context.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/os/drive_kind.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"

namespace {

constexpr uint64_t kBytesPerMB = 1048576;

}  // namespace

WizardControlDrivesList::WizardControlDrivesList(const WizardControlDrivesList& other)
    : WizardControlManualEntryList(other),
      drivesFilter_(other.drivesFilter_),
      allowSpecifyNetworkDeviceManually_(other.allowSpecifyNetworkDeviceManually_) {
  // Unlike the devices list, a copy keeps the drive chosen.
  OwnValue().SetValue(other.OwnValueText());
}

int WizardControlDrivesList::ParseDrivesFilter(const std::string& text) {
  // Zero stands for no restriction. Otherwise the words between semicolons add their bits:
  // "network;non_network" sets both kNetworkDrives and kFixedDrives. Unknown words add nothing, so
  // a text made of them alone also ends as 0.
  if (text.empty() || EqualsIgnoringCase(text, "all")) return 0;
  std::vector<std::string> parts;
  SplitString(text, parts, ";");
  int filter = 0;
  for (const std::string& part : parts) {
    if (EqualsIgnoringCase(part, "network")) filter |= kNetworkDrives;
    if (EqualsIgnoringCase(part, "non_network")) filter |= kFixedDrives;
  }
  return filter;
}

bool WizardControlDrivesList::IsListed(int filter, os::DriveKind kind) {
  // Other kinds, such as removable or optical drives, are refused before the filter is looked at,
  // so a filter of 0 does not let them in.
  if (kind != os::DriveKind::kFixed && kind != os::DriveKind::kNetwork) return false;
  return filter == 0 || (filter & (kind == os::DriveKind::kFixed ? kFixedDrives : kNetworkDrives)) != 0;
}

bool WizardControlDrivesList::Load(const xml::XmlElement& element) {
  if (!WizardControlManualEntryList::Load(element)) return false;
  drivesFilter_ = ParseDrivesFilter(element.GetAttribute("filter", ""));
  allowSpecifyNetworkDeviceManually_ = element.GetAttributeBool("allowSpecifyNetworkDeviceManually", false);
  return true;
}

bool WizardControlDrivesList::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  const bool withEdit = allowSpecifyNetworkDeviceManually_;
  // List and edit box together keep the described height.
  const int described = GetPosition().height;
  // The list gives up the edit box's height and a gap of 10: with 200 described and an edit height
  // of 20 it gets 170. The lower bound of 0 keeps a small description from going negative.
  if (withEdit && described > 0) {
    Descriptor().position.height = std::max(0, described - LayoutMetric(*context, WizardMetric::kEditHeight) - 10);
  }
  WizardControlList::PlaceOnPage(context);
  // The descriptor was changed just for the base placement; left reduced, it would report the
  // smaller height to later readers.
  Descriptor().position.height = described;
  PlaceManualEntry(*context, withEdit);
  return true;
}

void WizardControlDrivesList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  LocalizationManager& texts = GetLocalizationManager();
  list.InsertColumn(0, texts.GetText("IDS_CTRL_DRIVES_LIST_COL_LETTER"), 40);
  list.InsertColumn(1, texts.GetText("IDS_CTRL_DRIVES_LIST_COL_ADDRESS"), 236);
  list.InsertColumn(2, texts.GetText("IDS_CTRL_DRIVES_LIST_COL_TOTAL_CAPACITY"), 86);
  list.InsertColumn(3, texts.GetText("IDS_CTRL_DRIVES_LIST_COL_FREE_CAPACITY"), 86);
}

void WizardControlDrivesList::OnPageUpdate(IWizardExecutionContext*, bool returning) {
  // Coming back to the page keeps the rows, and with them the user's selection.
  if (!returning) LoadItems();
}

void WizardControlDrivesList::LoadItems() {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  list->DeleteAllItems();
  drives_.clear();
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const os::DriveKind kind = os::QueryDriveKind(letter);
    if (kind == os::DriveKind::kNone) continue;
    if (!IsListed(drivesFilter_, kind)) continue;
    SharedPtr<DriveInfo> drive(new DriveInfo());
    drive->letter = std::string(1, letter) + ":";
    // Without a host folder, or when the space query fails, the drive is still listed, with the
    // sizes DriveInfo starts with.
    const std::optional<std::string> folder = os::VolumeTable::HostFolder(letter);
    // A fixed drive shows its volume's root, a network one where it leads.
    drive->path = kind == os::DriveKind::kFixed ? drive->letter + "\\" : folder.value_or("");
    os::DiskSpace space;
    if (folder && os::QueryDiskSpace(*folder, &space) == 0) {
      drive->freeMB = space.free_to_caller / kBytesPerMB;
      drive->totalMB = space.total / kBytesPerMB;
    }
    drives_.push_back(drive);
  }
  for (const SharedPtr<DriveInfo>& drive : drives_) {
    // Rows are appended in the order of drives_, that is by letter from C to Z.
    const int row = list->InsertItem(list->GetItemCount(), drive->letter);
    list->SetItemText(row, 1, drive->path);
    list->SetItemText(row, 2, std::to_string(drive->totalMB));
    list->SetItemText(row, 3, std::to_string(drive->freeMB));
  }
}



