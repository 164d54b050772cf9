/*
 * Fills the panel of a target's iSCSI sessions with a row per initiator and tells its host which
 * initiators are selected. FillRows builds the rows and the id map together, so a row id holds
 * good only until the next rebuild. The selection does not use that map: it reads the initiator
 * from the record behind the selected row.
 */
#include "console/pages/permissions/initiator_list_items.h"

#include <memory>

#include "console/model/initiator.h"
#include "console/model/target.h"
#include "console/pages/storage/initiator_icon.h"
#include "console/pages/storage/initiators_list_record.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/format_text.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr int kIconSize = 16;

}  // namespace

// Empty entries are counted too, though FillRows gives them no row; without a target the count is
// 0.
std::size_t InitiatorListItems::EntryCount() const {
  return target().Get() != nullptr ? target()->GetInitiators()->size() : 0;
}

std::string InitiatorListItems::ExpandedHeader(int width) const {
  std::string markup = FormatText("<Grid Margin='%d,1,0,0'><Grid.ColumnDefinitions><ColumnDefinition Width='Auto' />"
                                  "</Grid.ColumnDefinitions>",
                                  kRowsLeft);
  markup += "<Grid.RowDefinitions><RowDefinition Height='Auto' /><RowDefinition /> </Grid.RowDefinitions>";
  markup += "<Border  Grid.Column='0' Grid.Row='0'><TextBlock Foreground='#a1a1a1' FontSize='14'>" +
            ui::markup::EscapeText(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_INITIATORS_COLUMN_NAME")) +
            "</TextBlock></Border ></Grid>";
  // The line below the caption follows the panel's width less the list's inset, while the column
  // above sizes itself to its text.
  markup += FormatText(
      "<Border Margin='%d,0,0,0' Height='1' Width='%i' Background='#a1a1a1' HorizontalAlignment='Left'></Border>",
      kRowsLeft, width - kListInset);
  return markup;
}

uint32_t InitiatorListItems::RowIcon() const {
  const std::string name = target()->GetName();
  return InitiatorIconId(name, IsMirrorPartnerOf(*target(), name));
}

void InitiatorListItems::FillRows() {
  // Cleared first, so that ids of the previous rebuild stop answering for initiators no longer
  // listed.
  rowInitiators_.clear();
  const uint32_t icon = RowIcon();
  // One picture per icon number, however many rows show it.
  if (!images().Contains(icon)) images().SetIcon(icon, ui::ResourceIcons().Get(icon, kIconSize));
  const Target::Initiators initiators = *target()->GetInitiators();
  for (std::size_t i = 0; i < initiators.size(); ++i) {
    if (initiators[i].Get() == nullptr) continue;
    // The id follows the position in the target's list, not the row: for {a, empty, b} the two
    // rows get 3001 and 3003.
    const int id = kFirstRowId + static_cast<int>(i);
    auto record = std::make_unique<InitiatorsListRecord>(initiators[i], id, icon);
    record->BuildMarkup(false);
    list().AddRecord(std::move(record));
    rowInitiators_[id] = initiators[i];
  }
}

SharedPtr<Initiator> InitiatorListItems::GetRowInitiator(int rowId) const {
  const auto found = rowInitiators_.find(rowId);
  return found != rowInitiators_.end() ? found->second : SharedPtr<Initiator>();
}

SharedPtr<std::vector<SharedPtr<Initiator>>> InitiatorListItems::GetSelectedInitiators() const {
  SharedPtr<std::vector<SharedPtr<Initiator>>> selected(new std::vector<SharedPtr<Initiator>>());
  const TargetListItems& shown = list();
  for (const int row : shown.GetSelectedRows()) {
    const ui::ReportRow* at = shown.GetRow(row);
    // A row number without a row, or a record of another type, is passed over.
    if (const auto* record = at != nullptr ? dynamic_cast<const InitiatorsListRecord*>(at->record) : nullptr) {
      selected->push_back(record->GetInitiator());
    }
  }
  return selected;
}
