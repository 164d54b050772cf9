/*
 * Assembles the page as one string by appending pieces in order: the frame, a heading, a grid of
 * label and value rows or of one message, and a second grid for the description. Elements opened
 * by one append are closed by a later one, so a branch has to leave the same elements open as its
 * counterpart. Snapshot and localized texts are escaped as they are put in, while the fixed markup
 * is not. The date comes from the helper the tree's rows use, so panel and tree show it alike.
 * Nothing is kept between calls.
 */
#include "console/dialogs/snapshots/snapshot_properties.h"

#include "console/dialogs/snapshots/snapshot_record.h"
#include "console/model/configuration_manager.h"
#include "console/model/snapshot.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "platform/ui/app/text_case.h"
#include "platform/ui/markup/escape.h"

namespace {

// Written into the image's Source attribute as a number; unsigned to match the %u there.
constexpr unsigned kBusyIcon = 398;

// Returns the text unescaped: the heading still has to change case before it is escaped.
std::string PanelText(const char* key) { return GetLocalizationManager().GetText(key); }
// To be applied once to each text; a second pass would escape the entities themselves and show
// them to the user.
std::string PanelEscaped(const std::string& text) { return ui::markup::EscapeText(text); }

// One property row: the label in column 1, the value in column 2, both escaped.
std::string PropertyRow(int row, const char* labelKey, const std::string& value) {
  // A value is passed as an argument and not as part of the format, so a percent sign in a
  // snapshot's name stays a plain character.
  std::string m;
  if (row == 0) {
    m += "<Border Margin = '5,0,0,0' Grid.Column='1' Grid.Row='0'>";
  } else {
    m += FormatText("<Border Margin = '5,8,0,0' Grid.Column='1' Grid.Row='%d'>", row);
  }
  m += FormatText("<TextBlock TextWrapping='Wrap' FontWeight='Normal'>%s</TextBlock></Border>",
                  PanelEscaped(PanelText(labelKey)).c_str());
  // The value's top margin matches its label's, 0 in row 0 and 8 below it; with different margins
  // the two would not stand on one line.
  if (row == 0) {
    m += "<Border Grid.Column='2' Grid.Row='0'>";
  } else {
    m += FormatText("<Border Margin = '0,8,0,0' Grid.Column='2' Grid.Row='%d'>", row);
  }
  m += FormatText("<TextBlock Foreground='Gray' TextWrapping='Wrap' Foreground='#646464'>%s</TextBlock></Border>",
                  PanelEscaped(value).c_str());
  return m;
}

}  // namespace

std::string SnapshotPropertiesMarkup(const SharedPtr<SnapShot>& snapshot, bool busy, int descriptionWidth) {
  // Escaped once here, because the name is set into several quoted attributes below.
  const std::string font = PanelEscaped(GetConfigurationManager().GetViewOptions().GetFontName());
  // Borrowed for the length of the call; the caller's shared pointer keeps the snapshot alive.
  const SnapShot* shown = snapshot.Get();
  // Put in capitals before it is escaped further down: the other way round the entity names would
  // be capitalised too and no longer be read as entities.
  const std::string heading =
      ui::UpperCaseText(PanelText(shown != nullptr ? "IDS_SNAPSHOT_PROPERTIES_CAPTION" : "IDS_SNAPSHOT_NOTE_CAPTION"));
  // With a snapshot the column holds labels beside their values; without one it holds the message,
  // which needs the greater width before it wraps.
  const int labelColumn = shown != nullptr ? 180 : 500;

  std::string m = "<Page><Border Padding='0' BorderThickness='1' BorderBrush='#B4B4B4'>"
                  "<ScrollViewer VerticalScrollBarVisibility ='Auto'><Border><Grid><Grid.ColumnDefinitions>"
                  "<ColumnDefinition/></Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='5'/>"
                  "<RowDefinition/></Grid.RowDefinitions>"
                  "<Border Grid.Column = '0' Grid.Row='0' BorderThickness='0' BorderBrush='#bdcaea'></Border>"
                  "<Border Grid.Column = '0' Grid.Row='1'>";
  m += FormatText("<StackPanel Margin='2,0,0,0' TextBlock.FontFamily='%s' TextBlock.FontSize='12'>", font.c_str());
  m += FormatText("<TextBlock Margin = '0,0,0,5' FontSize='14' FontFamily='%s' Foreground='#000000'>%s</TextBlock>",
                  font.c_str(), PanelEscaped(heading).c_str());
  m += "<Border Margin = '0,0,0,5' Height='1' Background='#B4B4B4'/>"
       "<Grid VerticalAlignment='Center' HorizontalAlignment='Left'><Grid.ColumnDefinitions>"
       "<ColumnDefinition Width='0'/>";
  m += FormatText("<ColumnDefinition Width='%d'/>", labelColumn);
  m += "<ColumnDefinition /></Grid.ColumnDefinitions><Grid.RowDefinitions>";
  // Rows 0 to 8. Their height is automatic, so a row whose property is skipped takes no space and
  // leaves no gap.
  for (int row = 0; row < 9; ++row) m += "<RowDefinition Height='Auto'/>";
  m += "</Grid.RowDefinitions>";

  if (shown == nullptr) {
    // Icon and message share one cell, so the message's left margin grows from 5 to 25 to clear
    // the icon.
    int margin = 5;
    if (busy) {
      margin = 25;
      m += FormatText("<Border Grid.Column='1' Grid.Row='0'><Image HorizontalAlignment='left' "
                      "VerticalAlignment='Bottom' Source ='%u' /></Border>",
                      kBusyIcon);
    }
    // Closes the grid as well, as the other branch does after its last property.
    m += FormatText("<Border Grid.Column='1' Grid.Row='0'><TextBlock Margin = '%i,8,30,0' TextWrapping='Wrap' "
                    "FontWeight='Normal'>%s</TextBlock></Border></Grid>",
                    margin, PanelEscaped(PanelText(busy ? "IDS_SNAPSHOT_MANAGER_IS_BUSY" : "IDS_SNAPSHOT_NAME_EMPTY")).c_str());
  } else {
    // An unnamed snapshot has no name row here, whereas its row in the tree shows a name made from
    // the id.
    if (!shown->GetName().empty()) m += PropertyRow(0, "IDS_SNAPSHOT_NAME", shown->GetName());
    m += PropertyRow(1, "IDS_SNAPSHOT_CREATION_DATE", SnapshotDateText(shown->GetDate()));
    m += PropertyRow(2, "IDS_SNAPSHOT_ID", std::to_string(shown->GetId()));
    if (!shown->GetFileName().empty()) m += PropertyRow(3, "IDS_SNAPSHOT_FILE_NAME", shown->GetFileName());
    // A parent id of 0 marks a top-level snapshot, which has no parent to show.
    if (shown->GetParentId() != 0) {
      m += PropertyRow(4, "IDS_SNAPSHOT_PARENT", std::to_string(shown->GetParentId()));
    }
    if (!shown->GetTypeText().empty()) m += PropertyRow(5, "IDS_SNAPSHOT_TYPE", shown->GetTypeText());
    if (!shown->GetSerialId().empty()) m += PropertyRow(6, "IDS_SNAPSHOT_SERIAL_ID", shown->GetSerialId());
    if (!shown->GetTimestamp().empty()) m += PropertyRow(8, "IDS_SNAPSHOT_TIMESTAMP", shown->GetTimestamp());
    if (!shown->GetMountedAsDevice().empty()) {
      m += PropertyRow(8, "IDS_SNAPSHOT_MOUNTED_DEVICE_CAPTION", shown->GetMountedAsDevice());
    }
    m += "</Grid>";
    // An empty description drops the whole section: heading, rule, grid and the note on remote
    // snapshots.
    if (!shown->GetDescription().empty()) {
      m += FormatText("<TextBlock Margin = '0,10,0,5' FontSize='14' FontFamily='%s' Foreground='#000000'>%s</TextBlock>",
                      font.c_str(), PanelEscaped(PanelText("IDS_SNAPSHOT_DESCRIPTION")).c_str());
      m += "<Border Margin = '0,0,0,5' Height='1' Background='#B4B4B4'/>"
           "<Grid VerticalAlignment='Center' HorizontalAlignment='Left'><Grid.ColumnDefinitions>"
           "<ColumnDefinition Width='0'/>";
      m += FormatText("<ColumnDefinition Width='%d'/>", descriptionWidth);
      m += "<ColumnDefinition /></Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition MinHeight='20'/>"
           "</Grid.RowDefinitions><Border Grid.Column='0' Grid.Row='0'></Border><Border Grid.Column='1' Grid.Row='0'>";
      // The two texts are escaped separately and joined by a line break element, which has to stay
      // markup; escaping the joined string would show it as text.
      std::string description = PanelEscaped(shown->GetDescription());
      if (!shown->IsLocal()) description += "<LineBreak/>" + PanelEscaped(PanelText("IDS_SNAPSHOT_DESCR_REMOTE"));
      m += FormatText("<TextBlock Margin = '5,3,30,0' TextWrapping='Wrap' FontWeight='Normal'>%s</TextBlock>",
                      description.c_str());
      m += "</Border></Grid>";
    }
  }
  // Closes, innermost first, what the opening appends left open, from the stack panel out to the
  // page.
  m += "</StackPanel></Border></Grid></Border></ScrollViewer></Border></Page>";
  return m;
}
