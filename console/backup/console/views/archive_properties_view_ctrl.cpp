/*
 * Shows one archive as a two-column list driven by a table of caption keys and value functions.
 * The shown tree item is kept, so a language change can rebuild the rows without the caller
 * passing it again. Showing an item and localizing both end in the same refill, which starts from
 * an empty list.
 */
#include "console/backup/console/views/archive_properties_view_ctrl.h"

#include <functional>
#include <string>

#include "console/backup/console/views/archive_kinds.h"
#include "console/backup/model/archive.h"
#include "console/controller/snapin_item.h"
#include "console/services/localization/localization_manager.h"

namespace {

struct Property {
  const char* captionKey;
  std::function<std::string(const Archive&)> value;
};

// The table order is the row order. Memory is widened to 64 bits before the shift by 20 turns it
// into bytes: 2048 becomes 2147483648, shown as "2.0 GB".
const Property kProperties[] = {
    {"IDS_ARCHIVES_COLUMN_NAME", [](const Archive& a) { return a.GetName(); }},
    {"IDS_ARCHIVES_COLUMN_KIND", [](const Archive& a) { return archive_texts::KindText(a); }},
    {"IDS_ARCHIVES_COLUMN_SIZE", [](const Archive& a) { return archive_texts::SizeText(a.GetSize()); }},
    {"IDS_ARCHIVES_COLUMN_CREATED", [](const Archive& a) { return a.GetCreationTime(); }},
    {"IDS_ARCHIVES_COLUMN_LAST_WRITE", [](const Archive& a) { return a.GetLastWriteTime(); }},
    {"IDS_ARCHIVE_PROPERTY_PATH", [](const Archive& a) { return a.GetPath(); }},
    {"IDS_ARCHIVE_PROPERTY_MACHINE", [](const Archive& a) { return a.GetMachineName(); }},
    {"IDS_ARCHIVE_PROPERTY_ADDRESS", [](const Archive& a) { return a.GetMachineIP(); }},
    {"IDS_ARCHIVE_PROPERTY_SYSTEM", [](const Archive& a) { return a.GetMachineOS(); }},
    {"IDS_ARCHIVE_PROPERTY_MEMORY",
     [](const Archive& a) { return archive_texts::SizeText(uint64_t{a.GetMachineMemory()} << 20); }},
    {"IDS_ARCHIVE_PROPERTY_COMMENT", [](const Archive& a) { return a.GetComment(); }},
};

}  // namespace

// The columns are inserted without captions because Localize writes them; it needs both columns to
// exist already. Its refill adds no rows while no item has been shown.
bool ArchivePropertiesViewCtrl::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!CListViewEx::Create(parent, id, rect)) return false;
  InsertColumn(0, "", 160);
  InsertColumn(1, "", 360);
  Localize();
  return true;
}

void ArchivePropertiesViewCtrl::ShowArchive(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  Fill();
}

void ArchivePropertiesViewCtrl::Localize() {
  SetColumnText(0, GetLocalizationManager().GetText("IDS_ARCHIVE_PROPERTY_CAPTION"));
  SetColumnText(1, GetLocalizationManager().GetText("IDS_ARCHIVE_PROPERTY_VALUE"));
  Fill();
}

void ArchivePropertiesViewCtrl::Fill() {
  DeleteAllItems();
  // A missing item and an item without an archive both end as null here, after the old rows were
  // deleted, so the view is left empty.
  const Archive* archive = item_.Get() != nullptr ? item_->GetArchive().Get() : nullptr;
  if (archive == nullptr) return;
  for (const Property& property : kProperties) {
    const int row = InsertItem(GetItemCount(), GetLocalizationManager().GetText(property.captionKey));
    SetItemText(row, 1, property.value(*archive));
  }
}
