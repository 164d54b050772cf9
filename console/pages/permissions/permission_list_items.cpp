/*
 * Shows a target's CHAP permissions in two name columns, with a link in the caption for adding
 * one. The link only carries a tag; what a click does is up to the handler the host sets. FillRows
 * picks the permissions that name this target, and the selection is read back from the records it
 * added.
 */
#include "console/pages/permissions/permission_list_items.h"

#include <memory>

#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/storage/permissions_list_record.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/format_text.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/markup/escape.h"

namespace {

// The texts go into markup, where a bare "&" or "<" in a translation would be read as syntax.
std::string Translated(const char* key) { return ui::markup::EscapeText(GetLocalizationManager().GetText(key)); }

}  // namespace

// An empty handler is ignored and does not remove one set earlier.
void PermissionListItems::SetHeaderClickHandler(ui::markup::EventHandler handler) {
  if (handler) header().context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick, std::move(handler));
}

void PermissionListItems::SetExpanded(bool expanded) {
  // Set before the rebuild, so that the rebuild works from the new state.
  SetCollapsed(!expanded);
  Rebuild();
}

std::size_t PermissionListItems::EntryCount() const {
  return target().Get() != nullptr ? target()->GetPermissions()->size() : 0;
}

std::string PermissionListItems::CaptionExtras() const {
  return FormatText(
      "<Image Margin='25, 0, 5, 4' Source='res://#%i' ></Image><TextBlock FontSize='14'><Hyperlink "
      "Foreground='#0045AA' Tag='%i'>%s</Hyperlink></TextBlock>",
      355, kAddPermissionTag, Translated("IDS_CTX_MENU_ADD_PERMISSION").c_str());
}

std::string PermissionListItems::ExpandedHeader(int) const {
  std::string markup = FormatText("<Grid Margin='%d, 2, 0, 0'><Grid.ColumnDefinitions>", kRowsLeft);
  // Fixed widths, unlike the automatic column of the sessions panel, and the line below has a
  // fixed width too, so the panel's width is not used.
  markup += "<ColumnDefinition Width='200' /> <ColumnDefinition Width='200' /> </Grid.ColumnDefinitions>";
  markup += "<Grid.RowDefinitions><RowDefinition Height='Auto'/><RowDefinition /> </Grid.RowDefinitions>";
  markup += "<Border  Grid.Column='0'><TextBlock Foreground='#a1a1a1' FontSize='14'>" +
            Translated("IDS_CONSOLE_PAGE_AUTH_COLUMN_TRG_CHAP_NAME") + "</TextBlock></Border >";
  markup += "<Border Grid.Column='1'><TextBlock Foreground='#a1a1a1' FontSize='14'>" +
            Translated("IDS_CONSOLE_PAGE_AUTH_COLUMN_INIT_CHAP_NAME") + "</TextBlock></Border ></Grid>";
  markup += FormatText(
      "<Border Margin='%d,0,0,0' Height='1' Width='%i' Background='#a1a1a1' HorizontalAlignment='Left'></Border>",
      kRowsLeft, kSeparatorWidth);
  return markup;
}

void PermissionListItems::FillRows() {
  const std::string name = target()->GetName();
  for (const SharedPtr<Permission>& permission : *target()->GetPermissions()) {
    // Case does not matter: "iqn.T:one" belongs to the target "iqn.t:one". The empty name is ruled
    // out separately, since it would otherwise match a target without a name.
    if (permission.Get() == nullptr || permission->GetTargetName().empty() ||
        !EqualsIgnoringCase(permission->GetTargetName(), name)) {
      continue;
    }
    // Every record gets the same -1, so rows cannot be told apart by id here;
    // GetSelectedPermissions takes the permission from the record itself.
    auto record = std::make_unique<PermissionsListRecord>(permission, -1);
    record->BuildMarkup(false);
    list().AddRecord(std::move(record));
  }
}

SharedPtr<std::vector<SharedPtr<Permission>>> PermissionListItems::GetSelectedPermissions() const {
  SharedPtr<std::vector<SharedPtr<Permission>>> selected(new std::vector<SharedPtr<Permission>>());
  const TargetListItems& shown = list();
  for (const int row : shown.GetSelectedRows()) {
    const ui::ReportRow* at = shown.GetRow(row);
    if (const auto* record = at != nullptr ? dynamic_cast<const PermissionsListRecord*>(at->record) : nullptr) {
      selected->push_back(record->GetPermission());
    }
  }
  return selected;
}
