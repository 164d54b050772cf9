// The two kinds of rows of a target's markup lists.
#include "console/model/initiator.h"
#include "console/model/permission.h"
#include "console/pages/storage/initiators_list_record.h"
#include "console/pages/storage/permissions_list_record.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/markup/escape.h"

namespace {

using ui::markup::EscapeText;

// A collapsed element also gives up its space in the layout, so hidden links leave no gap.
std::string Visibility(bool shown) { return shown ? "Visible" : "Collapsed"; }

// Builds the picture and link that both kinds of rows append. Tag and caption are escaped here, so
// callers pass them raw. The caption is looked up at each call, so markup built again after a
// language change shows the new language.
std::string Link(const std::string& tag, uint32_t icon, const char* key, bool shown) {
  return "<StackPanel Orientation='Horizontal' Visibility='" + Visibility(shown) + "' Margin='10, 0, 0, 0'>"
         "<Image Source='res://#" + std::to_string(icon) + "'/><TextBlock FontSize='14' Margin='5, 0, 0, 0'>"
         "<Hyperlink Foreground='#0045AA' Tag='" + EscapeText(tag) + "'>" +
         EscapeText(GetLocalizationManager().GetText(key)) + "</Hyperlink></TextBlock></StackPanel>";
}

}  // namespace

// The cell holds the plain local name, or an empty text for a null permission; RowMarkup reads the
// permission itself, not this cell.
PermissionsListRecord::PermissionsListRecord(const SharedPtr<Permission>& permission, int number)
    : permission_(permission), number_(number) {
  AddItem(permission_.Get() != nullptr ? permission_->GetData().GetLocalName() : std::string());
}

std::string PermissionsListRecord::RowMarkup(bool linksShown) const {
  // Must stay ahead of the lines below, which dereference the permission; a row without one has
  // empty markup.
  if (permission_.Get() == nullptr) return {};
  // Used three times: as the grid's Tag, as its Name and as the text of column 1. The attributes
  // stand in single quotes, so an unescaped quote in the name would end them early.
  const std::string name = EscapeText(permission_->GetData().GetLocalName());
  const std::string& peer = permission_->GetData().GetPeerName();
  const std::string id = permission_->GetPermissionID();
  std::string markup = "<StackPanel MinHeight='19'><Grid Tag='" + name + "' Name='" + name +
                       "'><Grid.ColumnDefinitions><ColumnDefinition Width='26'/><ColumnDefinition Width='200'/>"
                       "<ColumnDefinition Width='200'/><ColumnDefinition Width='Auto'/><ColumnDefinition Width='Auto'/>"
                       "</Grid.ColumnDefinitions>";
  markup += "<Image Grid.Column='0' Source='res://#265'/>";
  markup += "<TextBlock Grid.Column='1' FontSize='14'>" + name + "</TextBlock>";
  // A permission without a peer name shows a localized placeholder in grey italics, which sets it
  // apart from a real name.
  markup += peer.empty() ? "<TextBlock Grid.Column='2' FontSize='14' Foreground='#a1a1a1' FontStyle='Italic'>" +
                               EscapeText(GetLocalizationManager().GetText("IDS_TARGET_PANE_PERMISSION_ITEM_NOT_SPECIFIED")) +
                               "</TextBlock>"
                         : "<TextBlock Grid.Column='2' FontSize='14'>" + EscapeText(peer) + "</TextBlock>";
  // The tag joins the command number and the permission's id with a colon, so a click identifies
  // both the action and the permission. Hidden links stay in the markup, so the grid has the same
  // columns either way.
  markup += "<Border Grid.Column='3'>" + Link(std::to_string(kEditTag) + ":" + id, 357, "IDS_CTX_MENU_EDIT_PERMISSION", linksShown) +
            "</Border>";
  markup += "<Border Grid.Column='4'>" +
            Link(std::to_string(kDeleteTag) + ":" + id, 356, "IDS_CTX_MENU_DEL_PERMISSION", linksShown) + "</Border>";
  markup += "</Grid></StackPanel>";
  return markup;
}

InitiatorsListRecord::InitiatorsListRecord(const SharedPtr<Initiator>& initiator, int rowId, uint32_t icon)
    : initiator_(initiator), rowId_(rowId) {
  AddItem(initiator_.Get() != nullptr ? initiator_->GetName() : std::string()).icon = icon;
}

std::string InitiatorsListRecord::RowMarkup(bool linksShown) const {
  if (initiator_.Get() == nullptr) return {};
  // The row id, not the initiator's name, identifies the row: id 12 gives the grid's Tag and Name
  // "12" and the link tag "7000:12".
  const std::string id = std::to_string(rowId_);
  // The name column is fixed at 480 and wraps, so a long name makes the row taller than its
  // minimum of 19 instead of pushing the link aside.
  return "<StackPanel MinHeight='19'><Grid Width='752' Tag='" + id + "' Name='" + id +
         "'><Grid.ColumnDefinitions><ColumnDefinition Width='480'/><ColumnDefinition Width='Auto'/>"
         "</Grid.ColumnDefinitions><TextBlock Grid.Column='0' Width='480' TextWrapping='Wrap' FontSize='14'>" +
         EscapeText(initiator_->GetName()) + "</TextBlock><Border Grid.Column='1'>" +
         Link(std::to_string(kDisconnectTag) + ":" + id, 33935, "IDS_CTX_MENU_DISCONNECT_INITIATOR", linksShown) +
         "</Border></Grid></StackPanel>";
}
